#pragma once
// Forced into every game and platform source (the build adds -include): the calls that would
// reach past the platform to the real machine become compile errors, so that the clock, the
// random numbers, the files, the exit and every wait go through the platform and a headless
// run stays deterministic. Only the hosts and the program's entry may use them.
//
// The standard headers that declare these names come first, so that their own declarations
// are read before the names are taken away, and so do those whose templates use the names
// (<algorithm>'s random_shuffle calls rand); a source can still include them afterwards.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#define TESSELIMBRA_FORBIDDEN(what) _Pragma(what) 0

#undef time
#define time(...) TESSELIMBRA_FORBIDDEN("GCC error \"time: ask the platform for GetDate/GetTime\"")
#undef localtime
#define localtime(...) TESSELIMBRA_FORBIDDEN("GCC error \"localtime: ask the platform for GetDate/GetTime\"")
#undef gmtime
#define gmtime(...) TESSELIMBRA_FORBIDDEN("GCC error \"gmtime: ask the platform for GetDate/GetTime\"")
#undef rand
#define rand(...) TESSELIMBRA_FORBIDDEN("GCC error \"rand: use the platform's RandomReal\"")
#undef srand
#define srand(...) TESSELIMBRA_FORBIDDEN("GCC error \"srand: the platform's RandSeed is the seed\"")
#undef exit
#define exit(...) TESSELIMBRA_FORBIDDEN("GCC error \"exit: use Halt, which unwinds to the program's entry\"")
#undef _Exit
#define _Exit(...) \
  TESSELIMBRA_FORBIDDEN("GCC error \"_Exit: use Halt, which unwinds to the program's entry\"")
#undef quick_exit
#define quick_exit(...) TESSELIMBRA_FORBIDDEN("GCC error \"quick_exit: use Halt\"")
#undef abort
#define abort(...) TESSELIMBRA_FORBIDDEN("GCC error \"abort: use Halt or RunError\"")
#undef sleep
#define sleep(...) TESSELIMBRA_FORBIDDEN("GCC error \"sleep: use the platform's Delay\"")
#undef usleep
#define usleep(...) TESSELIMBRA_FORBIDDEN("GCC error \"usleep: use the platform's Delay\"")
#undef nanosleep
#define nanosleep(...) TESSELIMBRA_FORBIDDEN("GCC error \"nanosleep: use the platform's Delay\"")
#undef sleep_for
#define sleep_for(...) TESSELIMBRA_FORBIDDEN("GCC error \"sleep_for: use the platform's Delay\"")
#undef sleep_until
#define sleep_until(...) TESSELIMBRA_FORBIDDEN("GCC error \"sleep_until: use the platform's Delay\"")
#undef system
#define system(...) TESSELIMBRA_FORBIDDEN("GCC error \"system: the game runs no other program\"")
#undef getenv
#define getenv(...) TESSELIMBRA_FORBIDDEN("GCC error \"getenv: the game reads no environment\"")

// The clocks of <chrono>: time comes from the host, through the platform.
#define system_clock tesselimbra_forbidden_system_clock_ask_the_platform_for_the_time
#define steady_clock tesselimbra_forbidden_steady_clock_ask_the_platform_for_the_time
#define high_resolution_clock tesselimbra_forbidden_high_resolution_clock_ask_the_platform_for_the_time

// Files are opened by the platform's file services only (dos_files.cpp is built with
// TESSELIMBRA_FILE_SERVICES); <iostream> is kept from the game by the build's include folders.
#ifndef TESSELIMBRA_FILE_SERVICES
#undef fopen
#define fopen(...) \
  TESSELIMBRA_FORBIDDEN("GCC error \"fopen: open files through the platform's file services\"")
#undef freopen
#define freopen(...) \
  TESSELIMBRA_FORBIDDEN("GCC error \"freopen: open files through the platform's file services\"")
#endif
