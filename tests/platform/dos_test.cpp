/*
 * Exercises the runtime layer: random numbers, rounding, the exit chain, the heap limit, the key
 * queue and far pointers. Much of this is global state, such as RandSeed and ExitProc, so the
 * tests that need a known start call ResetDos first or use a fixture derived from PlatformTest.
 */
#include "platform/dos.h"

#include "platform/hosting/input.h"
#include "platform/keyboard.h"
#include "platform/testing/platform_state.h"
#include "support/test_host.h"

namespace {

TEST(RandomReal, FirstValuesFromSeedZero) {
  ResetDos();
  // seed 1, then 1 * 134775813 + 1, then 134775814 * 134775813 + 1 modulo 2^32.
  const uint32_t seeds[] = {1u, 134775814u, 3698175007u, 870078620u};
  for (uint32_t seed : seeds) {
    // The seed steps before it is used, so the first value from seed 0 is 1 / 2^32 and not 0.
    EXPECT_DOUBLE_EQ(RandomReal(), seed / 4294967296.0);
    EXPECT_EQ(RandSeed, seed);
  }
}

TEST(RoundHalvesAwayFromZero, Table) {
  struct Case {
    double value;
    long rounded;
  } cases[] = {{0.0, 0},    {0.49, 0},  {0.5, 1},   {1.5, 2},  {2.5, 3},
               {3.9999, 4}, {-0.5, -1}, {-2.5, -3}, {-1.4, -1}};
  // Halves move away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where rounding to
  // even would give 2 and -2.
  for (const Case& c : cases) EXPECT_EQ(Round(c.value), c.rounded) << c.value;
}

TEST(ExitProcedures, RunOnceInChainOrder) {
  ResetDos();
  static std::string trace;
  static ExitProcedure saved = nullptr;
  trace.clear();
  ExitProc = [] { trace += "first;"; };
  saved = ExitProc;
  ExitProc = [] {
    trace += "second;";
    // Puts the earlier procedure back in the chain; the last one installed runs first.
    ExitProc = saved;
  };
  RunExitProcedures();
  RunExitProcedures();
  EXPECT_EQ(trace, "second;first;");
}

class HeapTest : public PlatformTest {};

TEST_F(HeapTest, ExhaustedHeapStopsWithHeapOverflow) {
  SetHeapLimit(1000);
  // Takes 600 of the 1000 bytes and stays alive to the end, so a second 600 would need 1200.
  HeapBlock fits(600);
  try {
    HeapBlock tooMuch(600);
    FAIL() << "the heap gave more than it has";
  } catch (const ProgramHalt& halt) {
    EXPECT_EQ(halt.exitCode, 203);
    EXPECT_NE(halt.report.find("203"), std::string::npos);
  }
  EXPECT_EQ(HeapInUse(), 600u);
}

class KeyboardTest : public PlatformTest {};

TEST_F(KeyboardTest, CodesComeOutInOrderAndTheTestDoesNotBlock) {
  EXPECT_FALSE(KeyPressed());
  for (uint8_t code : {uint8_t('a'), uint8_t(13), uint8_t(0), ScanLeft}) KeyboardPush(code);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 75);
  EXPECT_FALSE(KeyPressed());
}

}  // namespace

TEST(FarPointers, ResetDosForgetsEveryBlock) {
  ResetDos();
  const int a = 1, b = 2;
  const FarPointer pa = FarPointerTo(&a);
  const FarPointer pb = FarPointerTo(&b);
  EXPECT_EQ(FarPointerTo(&a).segment, pa.segment) << "a block keeps its segment";
  EXPECT_NE(pa.segment, pb.segment);
  EXPECT_EQ(ResolveFarPointer(pb), &b);
  ResetDos();
  EXPECT_EQ(ResolveFarPointer(pa), nullptr) << "the table is empty after the reset";
  EXPECT_EQ(ResolveFarPointer(pb), nullptr);
  EXPECT_EQ(FarPointerTo(&b).segment, pa.segment)
      << "the first block after the reset takes the first segment";
}
