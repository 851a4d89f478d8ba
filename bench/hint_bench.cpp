// The hint's solver over 1,000 random solvable boards of each kind: the time of one hint (the
// next slide planned from the board as it stands), median and worst; and the length of the
// whole plan from each board, median and worst.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>

#include "puzzle/build.h"
#include "puzzle/solver.h"

namespace {

constexpr int Boards = 1000;

// Random arrangements of 1 to N*N; one that cannot be solved gets the pieces of its last two
// cells without the hole exchanged, which flips its parity.
std::vector<std::vector<int16_t>> RandomBoards(int N) {
  std::mt19937 random(static_cast<uint32_t>(20240 + N));
  std::vector<std::vector<int16_t>> boards;
  for (int i = 0; i < Boards; ++i) {
    std::vector<int16_t> b(N * N);
    std::iota(b.begin(), b.end(), int16_t{1});
    std::shuffle(b.begin(), b.end(), random);
    if (!CanBeSolved(N, b)) {
      int last = N * N - 1;
      if (b[last] == 1) --last;
      int before = last - 1;
      if (b[before] == 1) --before;
      std::swap(b[last], b[before]);
    }
    boards.push_back(std::move(b));
  }
  return boards;
}

template <typename T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// One iteration per board: the time of its hint.
void Hint(benchmark::State& state, int N) {
  const std::vector<std::vector<int16_t>> boards = RandomBoards(N);
  std::vector<double> ms;
  size_t i = 0;
  for (auto _ : state) {
    const std::vector<int16_t>& board = boards[i++ % boards.size()];
    const auto start = std::chrono::steady_clock::now();
    const NextSlide next = PlanNextSlide(N, board);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    benchmark::DoNotOptimize(next);
    if (next.plan != SlidePlan::Move) state.SkipWithError("a random board got no hint");
    state.SetIterationTime(took.count());
    ms.push_back(took.count() * 1000.0);
  }
  state.counters["median_ms"] = Median(ms);
  state.counters["worst_ms"] = *std::max_element(ms.begin(), ms.end());
}
void Hint25(benchmark::State& state) { Hint(state, 5); }
void Hint100(benchmark::State& state) { Hint(state, 10); }
BENCHMARK(Hint25)->Iterations(Boards)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Hint100)->Iterations(Boards)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole plan of every board, checked to solve it. The boards are shared out among a few
// threads, so the lengths come in seconds even for the 100-piece boards; the time of one
// plan is measured inside its thread.
void Plan(benchmark::State& state, int N) {
  const std::vector<std::vector<int16_t>> boards = RandomBoards(N);
  std::vector<size_t> slides(boards.size());
  std::vector<double> ms(boards.size());
  std::vector<uint8_t> solved(boards.size());
  for (auto _ : state) {
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        for (size_t i = t; i < boards.size(); i += threads) {
          const auto start = std::chrono::steady_clock::now();
          const auto plan = PlanSlides(N, boards[i]);
          ms[i] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
          if (!plan) continue;
          slides[i] = plan->size();
          std::vector<int16_t> b = boards[i];
          int hole = static_cast<int>(std::find(b.begin(), b.end(), 1) - b.begin());
          bool beside = true;
          for (int cell : *plan) {
            beside = beside && std::abs(cell % N - hole % N) + std::abs(cell / N - hole / N) == 1;
            std::swap(b[hole], b[cell]);
            hole = cell;
          }
          solved[i] = beside && std::is_sorted(b.begin(), b.end());
        }
      });
    for (std::thread& w : workers) w.join();
  }
  if (std::count(solved.begin(), solved.end(), 0) > 0) state.SkipWithError("a plan did not solve its board");
  state.counters["median_slides"] = static_cast<double>(Median(slides));
  state.counters["worst_slides"] = static_cast<double>(*std::max_element(slides.begin(), slides.end()));
  state.counters["median_plan_ms"] = Median(ms);
  state.counters["worst_plan_ms"] = *std::max_element(ms.begin(), ms.end());
}
void Plan25(benchmark::State& state) { Plan(state, 5); }
void Plan100(benchmark::State& state) { Plan(state, 10); }
BENCHMARK(Plan25)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Plan100)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
