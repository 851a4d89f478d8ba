#pragma once
// What the program tells the desktop around the DOS screen, through the host: the window's
// title and whether PLAY runs, and the host's asking for the game in progress to be kept. And the
// steady clock the time played is measured on, which, unlike the DOS clock, never jumps with the
// date or the time of day.
#include <cstdint>
#include <string>

// Hands the title to the host when it differs from the one handed last.
void SetWindowTitle(const std::string& title);
// The title handed last; empty before the first.
const std::string& WindowTitle();
// Tells the host whether PLAY runs, so a host that offers PLAY's keys as buttons shows them only
// then; handed on only when it changes.
void SetPlayRunning(bool running);
bool PlayRunning();
int64_t SteadyClockMs();
// True, once a request, when the host asks for the game in progress to be kept at once, as the
// player may leave with no way out the program hears (a browser tab hidden or closing).
bool KeepAskedByHost();
