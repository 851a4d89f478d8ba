#pragma once
// Forced into every game and platform source (the build adds -include): the calls that would
// reach past the platform to the real machine are compile errors, so that the clock, the random
// numbers, the files, the output, the exit and every wait go through the platform and a headless
// run stays deterministic. Only the hosts and the program's entry may make them.
//
// Each C library function of those families is declared once more here, marked deprecated with
// the way to go, and from here on the use of anything deprecated is an error. A declaration over
// again changes nothing for the system headers, which come after this file and declare the same
// functions, and the compilers never warn of what happens inside those headers: the C++ library
// keeps its own uses, and every use in our code is refused. This file reads no header that declares
// a name it bans. The file services (built with TESSELIMBRA_FILE_SERVICES) keep the host file calls
// they are there to make.
//
// The C++ library's clocks, threads, random devices, streams and file systems come in headers
// that the build's include folders wall off; the clocks and waits are also renamed or refused
// here, for a header that brings them along.
//
// This file is also the one table of the banned names that scripts/check-source.sh reads: each
// family is the attribute macro its names are declared with, and the check refuses a call of every
// name declared with one (a name declared under "#ifndef TESSELIMBRA_FILE_SERVICES" in the files
// outside the file services only), of the names on a "// also calls: MACRO names" line, and every
// use of the names on a "// also words: MACRO names" line (the file services or the standard
// streams may keep those of an "also ... outside the file services" or "outside the standard
// streams" line), which the compiler cannot be told of portably; "// complaint: MACRO text" is what the
// check says of the family. A "#define" of a name to a stand-in or to an error counts as a word
// or a call of the family named on the "// family: MACRO" line above it.

// The types that the declarations below name, and no function of the families.
#include <sys/types.h>

#pragma GCC diagnostic error "-Wdeprecated-declarations"

// glibc says of many of its functions that they throw nothing; other C libraries say nothing.
#if defined(__GLIBC__)
#define TESSELIMBRA_NOTHROW noexcept(true)
#else
#define TESSELIMBRA_NOTHROW
#endif

#define TESSELIMBRA_CLOCK [[deprecated("the time comes from the platform: GetDate, GetTime, Delay")]]
#define TESSELIMBRA_RANDOM [[deprecated("random numbers come from the platform's RandomReal")]]
#define TESSELIMBRA_OUTPUT [[deprecated("output goes through the platform's console: Write, WriteLn")]]
#define TESSELIMBRA_INPUT [[deprecated("input comes from the platform's keyboard and mouse driver")]]
#define TESSELIMBRA_PROCESS \
  [[deprecated("the program ends through Halt or RunError, and waits through the platform's Delay")]]
#define TESSELIMBRA_THREADS \
  [[deprecated("the program runs on one thread and waits through the platform's Delay")]]
#define TESSELIMBRA_FILES \
  [[deprecated("files go through the platform's file services: Assign, Reset, Rewrite")]]

// clang-format off
// complaint: TESSELIMBRA_CLOCK a clock is read past the host; ask the platform for the time (GetDate, GetTime, Delay)
// complaint: TESSELIMBRA_RANDOM random numbers are taken past the platform; use its RandomReal
// complaint: TESSELIMBRA_OUTPUT output goes past the platform's console and its standard streams
// complaint: TESSELIMBRA_INPUT the terminal is read past the platform; input comes from its keyboard and mouse
// complaint: TESSELIMBRA_PROCESS the program ends or waits past the platform; use Halt, RunError or Delay
// complaint: TESSELIMBRA_THREADS a thread is started; the program runs on one and waits through Delay
// complaint: TESSELIMBRA_FILES a file is reached past the platform's file services
// also calls: TESSELIMBRA_CLOCK ftime
// also calls: TESSELIMBRA_RANDOM arc4random
// also words: TESSELIMBRA_RANDOM random_device
// also words: TESSELIMBRA_OUTPUT stdout stderr
// also words outside the standard streams: TESSELIMBRA_OUTPUT cout cerr clog wcout wcerr wclog
// also calls: TESSELIMBRA_INPUT vscanf vfscanf
// also words: TESSELIMBRA_INPUT stdin cin wcin
// also calls: TESSELIMBRA_PROCESS at_quick_exit secure_getenv execl execlp select raise kill syscall
// also calls: TESSELIMBRA_THREADS thrd_create
// also words: TESSELIMBRA_THREADS thread jthread async this_thread
// also calls outside the file services: TESSELIMBRA_FILES renameat2 flock
// also words: TESSELIMBRA_FILES ifstream ofstream fstream filesystem
// clang-format on

// As the C libraries name them.
struct _IO_FILE;
typedef struct _IO_FILE FILE;
struct __dirstream;
typedef struct __dirstream DIR;
struct timespec;
struct timeval;
struct tm;
struct tms;
struct stat;
struct pollfd;

extern "C" {

// ---- Clocks
TESSELIMBRA_CLOCK time_t time(time_t*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK clock_t clock() TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK int clock_getres(clockid_t, struct timespec*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK int gettimeofday(struct timeval*, void*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK int timespec_get(struct timespec*, int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK struct tm* localtime(const time_t*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK struct tm* localtime_r(const time_t*, struct tm*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK struct tm* gmtime(const time_t*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK struct tm* gmtime_r(const time_t*, struct tm*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK char* ctime(const time_t*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK char* ctime_r(const time_t*, char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK clock_t times(struct tms*) TESSELIMBRA_NOTHROW;

// ---- Randomness
TESSELIMBRA_RANDOM int rand() TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM void srand(unsigned int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM int rand_r(unsigned int*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM long random() TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM void srandom(unsigned int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM double drand48() TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM double erand48(unsigned short[3]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM long lrand48() TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM long nrand48(unsigned short[3]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM long mrand48() TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM long jrand48(unsigned short[3]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM void srand48(long) TESSELIMBRA_NOTHROW;
TESSELIMBRA_RANDOM ssize_t getrandom(void*, size_t, unsigned int);
TESSELIMBRA_RANDOM int getentropy(void*, size_t);

// ---- Output
TESSELIMBRA_OUTPUT int printf(const char*, ...);
TESSELIMBRA_OUTPUT int fprintf(FILE*, const char*, ...);
TESSELIMBRA_OUTPUT int dprintf(int, const char*, ...);
TESSELIMBRA_OUTPUT int vprintf(const char*, __builtin_va_list);
TESSELIMBRA_OUTPUT int vfprintf(FILE*, const char*, __builtin_va_list);
TESSELIMBRA_OUTPUT int puts(const char*);
TESSELIMBRA_OUTPUT int fputs(const char*, FILE*);
TESSELIMBRA_OUTPUT int putchar(int);
TESSELIMBRA_OUTPUT int putc(int, FILE*);
TESSELIMBRA_OUTPUT int fputc(int, FILE*);
TESSELIMBRA_OUTPUT void perror(const char*);

// ---- Input: the terminal, everywhere (the file services read files with the calls further down).
TESSELIMBRA_INPUT int getchar();
TESSELIMBRA_INPUT char* gets(char*);
TESSELIMBRA_INPUT int scanf(const char*, ...);
#if defined(__GLIBC__)
// The C library's own streams, as glibc declares them (others make them constants or macros).
TESSELIMBRA_INPUT extern FILE* stdin;
TESSELIMBRA_OUTPUT extern FILE* stdout;
TESSELIMBRA_OUTPUT extern FILE* stderr;
#endif

// ---- Threads
TESSELIMBRA_THREADS int pthread_create(pthread_t*, const pthread_attr_t*, void* (*)(void*),
                                       void*) TESSELIMBRA_NOTHROW;

// ---- Process control and waits
TESSELIMBRA_PROCESS void exit(int) TESSELIMBRA_NOTHROW __attribute__((__noreturn__));
TESSELIMBRA_PROCESS void _Exit(int) TESSELIMBRA_NOTHROW __attribute__((__noreturn__));
TESSELIMBRA_PROCESS void quick_exit(int) TESSELIMBRA_NOTHROW __attribute__((__noreturn__));
TESSELIMBRA_PROCESS void abort() TESSELIMBRA_NOTHROW __attribute__((__noreturn__));
TESSELIMBRA_PROCESS int atexit(void (*)()) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int system(const char*);
TESSELIMBRA_PROCESS FILE* popen(const char*, const char*);
TESSELIMBRA_PROCESS pid_t fork() TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int execv(const char*, char* const[]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int execvp(const char*, char* const[]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int execve(const char*, char* const[], char* const[]) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS char* getenv(const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS unsigned int sleep(unsigned int);
TESSELIMBRA_PROCESS int usleep(useconds_t);
TESSELIMBRA_PROCESS int nanosleep(const struct timespec*, struct timespec*);
TESSELIMBRA_PROCESS int clock_nanosleep(clockid_t, int, const struct timespec*, struct timespec*);
TESSELIMBRA_PROCESS int pause();
TESSELIMBRA_PROCESS unsigned int alarm(unsigned int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int sched_yield() TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS pid_t getppid() TESSELIMBRA_NOTHROW;

#ifndef TESSELIMBRA_FILE_SERVICES
// ---- Files, and what the file services alone may do besides: read the real clock to tell how
// old a folder's last change is, wait for another game's lock, and know their own process.
TESSELIMBRA_FILES FILE* fopen(const char*, const char*);
TESSELIMBRA_FILES FILE* freopen(const char*, const char*, FILE*);
TESSELIMBRA_FILES FILE* fdopen(int, const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES FILE* tmpfile();
TESSELIMBRA_FILES char* tmpnam(char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES size_t fwrite(const void*, size_t, size_t, FILE*);
TESSELIMBRA_INPUT size_t fread(void*, size_t, size_t, FILE*);
TESSELIMBRA_INPUT int getc(FILE*);
TESSELIMBRA_INPUT int fgetc(FILE*);
TESSELIMBRA_INPUT char* fgets(char*, int, FILE*);
TESSELIMBRA_INPUT int fscanf(FILE*, const char*, ...);
TESSELIMBRA_FILES int remove(const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int rename(const char*, const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int renameat(int, const char*, int, const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int unlink(const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int unlinkat(int, const char*, int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int open(const char*, int, ...);
TESSELIMBRA_FILES int openat(int, const char*, int, ...);
TESSELIMBRA_FILES int creat(const char*, mode_t);
TESSELIMBRA_FILES ssize_t read(int, void*, size_t);
TESSELIMBRA_FILES ssize_t write(int, const void*, size_t);
TESSELIMBRA_FILES DIR* opendir(const char*);
TESSELIMBRA_FILES int mkdir(const char*, mode_t) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int rmdir(const char*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int truncate(const char*, off_t) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int stat(const char*, struct stat*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int lstat(const char*, struct stat*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_FILES int access(const char*, int) TESSELIMBRA_NOTHROW;
TESSELIMBRA_CLOCK int clock_gettime(clockid_t, struct timespec*) TESSELIMBRA_NOTHROW;
TESSELIMBRA_PROCESS int poll(struct pollfd*, unsigned long, int);
TESSELIMBRA_PROCESS pid_t getpid() TESSELIMBRA_NOTHROW;
#endif
}

// The clocks of <chrono>, for a header that brings their definitions along.
// family: TESSELIMBRA_CLOCK
#define system_clock tesselimbra_forbidden_system_clock_ask_the_platform_for_the_time
#define steady_clock tesselimbra_forbidden_steady_clock_ask_the_platform_for_the_time
#define high_resolution_clock tesselimbra_forbidden_high_resolution_clock_ask_the_platform_for_the_time
#define file_clock tesselimbra_forbidden_file_clock_ask_the_platform_for_the_time
#define utc_clock tesselimbra_forbidden_utc_clock_ask_the_platform_for_the_time
#define tai_clock tesselimbra_forbidden_tai_clock_ask_the_platform_for_the_time
#define gps_clock tesselimbra_forbidden_gps_clock_ask_the_platform_for_the_time
// The waits of <thread>, for a header that declares them: the declaration or the call is an error.
#define TESSELIMBRA_FORBIDDEN(what) _Pragma(what) 0
// family: TESSELIMBRA_PROCESS
#define sleep_for(...) TESSELIMBRA_FORBIDDEN("GCC error \"sleep_for: use the platform's Delay\"")
#define sleep_until(...) TESSELIMBRA_FORBIDDEN("GCC error \"sleep_until: use the platform's Delay\"")
