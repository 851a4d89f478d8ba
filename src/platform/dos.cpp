#include "platform/dos.h"

#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "platform/hosting/host.h"
#include "platform/testing/platform_state.h"

namespace {

// Everything the run-time keeps; ResetDos puts all of it back at once.
struct RunTimeState {
  uint32_t randSeed = 0;
  ExitProcedure exitProc = nullptr;
  size_t heapLimitBytes = static_cast<size_t>(-1);
  // Blocks stand for themselves in this table; a far pointer's segment is its index here.
  std::vector<const void*> farBlocks;
};

RunTimeState RunTime;
// Bytes in live blocks: each block gives back its own size, so this follows the blocks, not a reset.
size_t HeapInUseBytes = 0;

constexpr uint16_t FirstFarSegment = 0x1000;

}  // namespace

// ---- Delay and clock -------------------------------------------------------------------

// Delay: waits the given milliseconds (CRT unit Delay).
void Delay(int delay_ms) {
  if (delay_ms > 0) CurrentHost().Delay(delay_ms);
}

namespace {
// Day of the week for a civil date, 0 = Sunday (Sakamoto's method).
int DayOfWeek(int y, int m, int d) {
  static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}
}  // namespace

// GetDate: int 21h function 2Ah, the current date.
void GetDate(int& year, int& month, int& day, int& dayOfWeek) {
  const HostDateTime now = CurrentHost().Now();
  year = now.year;
  month = now.month;
  day = now.day;
  dayOfWeek = DayOfWeek(now.year, now.month, now.day);
}

// GetTime: int 21h function 2Ch, the current time of day.
void GetTime(int& hour, int& minute, int& second, int& hundredths) {
  const HostDateTime now = CurrentHost().Now();
  hour = now.hour;
  minute = now.minute;
  second = now.second;
  hundredths = now.hundredths;
}

// ---- Random numbers --------------------------------------------------------------------

uint32_t& RandSeed = RunTime.randSeed;

double RandomReal() {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<double>(RandSeed) / 4294967296.0;
}

long Round(double value) {
  return static_cast<long>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// ---- Halt and run-time errors ----------------------------------------------------------

ExitProcedure& ExitProc = RunTime.exitProc;

void Halt(int exitCode) { throw ProgramHalt{exitCode, ""}; }

namespace {

std::string RunErrorText(int errorNumber) {
  switch (errorNumber) {
    case FileNotFoundError: return "File not found";
    case PathNotFoundError: return "Path not found";
    case 4: return "Too many open files";
    case AccessDeniedError: return "File access denied";
    case 6: return "Invalid file handle";
    case 12: return "Invalid file access code";
    case 15: return "Invalid drive number";
    case 18: return "No more files";
    case DiskReadError: return "Disk read error";
    case DiskWriteError: return "Disk write error";
    case 102: return "File not assigned";
    case 103: return "File not open";
    case 104: return "File not open for input";
    case 105: return "File not open for output";
    case InvalidNumericFormatError: return "Invalid numeric format";
    case HeapOverflowError: return "Heap overflow error";
    default: return "Error";
  }
}

}  // namespace

void RunError(int errorNumber, const std::string& what, const std::string& fileName) {
  std::string report = "Runtime error " + std::to_string(errorNumber) + ": " + RunErrorText(errorNumber);
  if (!what.empty()) report += " (" + what + (fileName.empty() ? "" : " " + fileName) + ")";
  throw ProgramHalt{errorNumber, report};
}

void RunExitProcedures() {
  while (ExitProc != nullptr) {
    ExitProcedure next = ExitProc;
    ExitProc = nullptr;
    next();
  }
}

// ---- Heap ------------------------------------------------------------------------------

void SetHeapLimit(size_t limit_bytes) { RunTime.heapLimitBytes = limit_bytes; }
size_t HeapInUse() { return HeapInUseBytes; }

// GetMem: takes a block, or stops with the heap-overflow report when none is left.
HeapBlock::HeapBlock(size_t size_bytes) : size_bytes_(size_bytes) {
  if (HeapInUseBytes > RunTime.heapLimitBytes || size_bytes > RunTime.heapLimitBytes - HeapInUseBytes)
    RunError(HeapOverflowError, "GetMem");
  try {
    bytes_ = std::make_unique<uint8_t[]>(size_bytes == 0 ? 1 : size_bytes);
  } catch (const std::bad_alloc&) {
    RunError(HeapOverflowError, "GetMem");
  }
  HeapInUseBytes += size_bytes;
}

// FreeMem: gives the block back with the size it was taken with.
HeapBlock::~HeapBlock() { HeapInUseBytes -= size_bytes_; }

// ---- Far pointers ----------------------------------------------------------------------

FarPointer FarPointerTo(const void* block) {
  for (size_t i = 0; i < RunTime.farBlocks.size(); ++i)
    if (RunTime.farBlocks[i] == block) return {static_cast<uint16_t>(FirstFarSegment + i), 0};
  RunTime.farBlocks.push_back(block);
  return {static_cast<uint16_t>(FirstFarSegment + RunTime.farBlocks.size() - 1), 0};
}

const void* ResolveFarPointer(FarPointer pointer) {
  const size_t index = static_cast<size_t>(pointer.segment) - FirstFarSegment;
  if (pointer.segment < FirstFarSegment || index >= RunTime.farBlocks.size()) return nullptr;
  return static_cast<const uint8_t*>(RunTime.farBlocks[index]) + pointer.offset;
}

void ResetDos() { RunTime = RunTimeState{}; }
