#include "platform/dos.h"

#include <cmath>
#include <exception>
#include <iostream>
#include <new>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/graph.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

// ---- Host ------------------------------------------------------------------------------

namespace {
Host* InstalledHost = nullptr;
}

void InstallHost(Host* host) { InstalledHost = host; }
bool HostInstalled() { return InstalledHost != nullptr; }
Host& CurrentHost() {
  if (InstalledHost == nullptr) {
    std::cerr << "no host installed\n";
    std::terminate();
  }
  return *InstalledHost;
}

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

uint32_t RandSeed = 0;

double RandomReal() {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<double>(RandSeed) / 4294967296.0;
}

long Round(double value) {
  return static_cast<long>(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// ---- Halt and run-time errors ----------------------------------------------------------

ExitProcedure ExitProc = nullptr;

void Halt(int exitCode) { throw ProgramHalt{exitCode, ""}; }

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

namespace {
std::ostream* OutStream = nullptr;
std::ostream* ErrStream = nullptr;
}  // namespace

std::ostream& StandardOutput() { return OutStream ? *OutStream : std::cout; }
std::ostream& StandardError() { return ErrStream ? *ErrStream : std::cerr; }
void SetStandardStreams(std::ostream* out, std::ostream* err) {
  OutStream = out;
  ErrStream = err;
}

// ---- Heap ------------------------------------------------------------------------------

namespace {
size_t HeapLimitBytes = static_cast<size_t>(-1);
size_t HeapInUseBytes = 0;
}  // namespace

void SetHeapLimit(size_t limit_bytes) { HeapLimitBytes = limit_bytes; }
size_t HeapInUse() { return HeapInUseBytes; }

// GetMem: takes a block, or stops with the heap-overflow report when none is left.
HeapBlock::HeapBlock(size_t size_bytes) : size_bytes_(size_bytes) {
  if (size_bytes > HeapLimitBytes - HeapInUseBytes) RunError(HeapOverflowError, "GetMem");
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

namespace {
std::vector<const void*> FarBlocks;
constexpr uint16_t FirstFarSegment = 0x1000;
}  // namespace

FarPointer FarPointerTo(const void* block) {
  for (size_t i = 0; i < FarBlocks.size(); ++i)
    if (FarBlocks[i] == block) return {static_cast<uint16_t>(FirstFarSegment + i), 0};
  FarBlocks.push_back(block);
  return {static_cast<uint16_t>(FirstFarSegment + FarBlocks.size() - 1), 0};
}

const void* ResolveFarPointer(FarPointer pointer) {
  const size_t index = static_cast<size_t>(pointer.segment) - FirstFarSegment;
  if (pointer.segment < FirstFarSegment || index >= FarBlocks.size()) return nullptr;
  return static_cast<const uint8_t*>(FarBlocks[index]) + pointer.offset;
}

void ResetDos() {
  RandSeed = 0;
  ExitProc = nullptr;
  HeapLimitBytes = static_cast<size_t>(-1);
}

// ---- Program entry ---------------------------------------------------------------------

void ResetPlatform() {
  ResetDos();
  ResetDosFiles();
  ResetGraphics();
  ResetConsole();
  ResetKeyboard();
  ResetMouseDriver();
}

int RunDosProgram(Host& host, void (*program)()) {
  ResetPlatform();
  InstallHost(&host);
  MouseDriverSetPresent(host.HasPointingDevice());
  ProgramHalt end;
  try {
    program();
  } catch (const ProgramHalt& halt) {
    end = halt;
  }
  // The exit procedures run once, however the program ended; a halt inside one ends the chain.
  try {
    RunExitProcedures();
  } catch (const ProgramHalt&) {
    ExitProc = nullptr;
  }
  if (!end.report.empty()) StandardError() << end.report << "\n" << std::flush;
  // A display the program never closed goes away with it.
  CloseGraph();
  InstallHost(nullptr);
  return end.exitCode;
}
