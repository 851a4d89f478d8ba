#pragma once
// The run-time services of DOS that the game relies on: delay, clock, random numbers,
// halt with its exit procedures, run-time errors and the heap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// ---- Delay and clock -------------------------------------------------------------------

void Delay(int delay_ms);
void GetDate(int& year, int& month, int& day, int& dayOfWeek);
void GetTime(int& hour, int& minute, int& second, int& hundredths);

// ---- Random numbers --------------------------------------------------------------------

// The generator's seed: 0 at start-up, never taken from the clock.
extern uint32_t& RandSeed;
// Advances the seed (seed * 134775813 + 1, modulo 2^32) and returns seed / 2^32.
double RandomReal();
// Nearest integer, halves away from zero.
long Round(double value);

// ---- Halt, exit procedures and run-time errors -----------------------------------------

using ExitProcedure = void (*)();
// The exit procedure in force. Halt calls it after clearing it; a procedure may install the
// one it replaced, which is then called in turn.
extern ExitProcedure& ExitProc;

// Thrown by Halt and by run-time stops; unwinds to the program's entry, which runs the exit
// procedures once and writes the report.
struct ProgramHalt {
  int exitCode = 0;
  std::string report;  // empty for a plain halt
};

[[noreturn]] void Halt(int exitCode);
// Stops the program as the run-time does: exit procedures, then the report on standard error.
[[noreturn]] void RunError(int errorNumber, const std::string& what, const std::string& fileName = "");

// The run-time's error numbers that the program can meet.
inline constexpr int FileNotFoundError = 2;
inline constexpr int PathNotFoundError = 3;
inline constexpr int AccessDeniedError = 5;
inline constexpr int FileExistsError = 80;
inline constexpr int DiskReadError = 100;
inline constexpr int DiskWriteError = 101;
inline constexpr int InvalidNumericFormatError = 106;
inline constexpr int HeapOverflowError = 203;

// ---- Heap ------------------------------------------------------------------------------

// A block taken from the heap and given back, with the same size, when it goes out of scope.
// A request the heap cannot meet stops the program with the heap-overflow report.
class HeapBlock {
 public:
  explicit HeapBlock(size_t size_bytes);
  ~HeapBlock();
  HeapBlock(const HeapBlock&) = delete;
  HeapBlock& operator=(const HeapBlock&) = delete;
  uint8_t* Bytes() { return bytes_.get(); }
  const uint8_t* Bytes() const { return bytes_.get(); }
  size_t Size() const { return size_bytes_; }

 private:
  size_t size_bytes_ = 0;
  std::unique_ptr<uint8_t[]> bytes_;
};

// ---- Far pointers ----------------------------------------------------------------------

// A segment:offset pair standing for a block of the program's memory, so that a register
// record can carry a pointer the way ES:DX does.
struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
};
FarPointer FarPointerTo(const void* block);
const void* ResolveFarPointer(FarPointer pointer);
