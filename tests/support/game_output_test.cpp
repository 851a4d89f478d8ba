// The game's messages on standard error, told apart from the sanitizer's notes on its tools.
#include "support/game_output.h"

#include <gtest/gtest.h>

namespace {

// Each row pairs an input with what must remain. A line goes only when it starts with ==, digits
// and ==WARNING: and has symbolizer later on the same line. The sanitizer reports stay because
// they say ERROR or have no such prefix, the ASan warning because it lacks the word symbolizer,
// and the game message with the notice's words because it starts with the program's name. The rows
// with two lines show that a notice does not take its neighbour along.
TEST(GameMessagesTest, DropsOnlyTheSanitizersNoticesAboutItsSymbolizer) {
  const struct Case {
    const char* name;
    std::string standardError;
    std::string kept;
  } cases[] = {
      {"nothing", "", ""},
      {"the missing symbolizer", "==4711==WARNING: invalid path to external symbolizer!\n", ""},
      {"a symbolizer that fails", "==12==WARNING: Failed to use and restart external symbolizer!\n", ""},
      {"the game's own message", "tesselimbra: cannot enter /x\n", "tesselimbra: cannot enter /x\n"},
      {"the game's message after the notice",
       "==4711==WARNING: invalid path to external symbolizer!\ntesselimbra: no display\n",
       "tesselimbra: no display\n"},
      {"an address sanitizer report",
       "==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\n"
       "SUMMARY: AddressSanitizer: heap-use-after-free\n",
       "==4711==ERROR: AddressSanitizer: heap-use-after-free on address 0x6020\n"
       "SUMMARY: AddressSanitizer: heap-use-after-free\n"},
      {"a leak report", "==9==ERROR: LeakSanitizer: detected memory leaks\n",
       "==9==ERROR: LeakSanitizer: detected memory leaks\n"},
      {"an undefined-behaviour report", "src/a.cpp:3:5: runtime error: signed integer overflow\n",
       "src/a.cpp:3:5: runtime error: signed integer overflow\n"},
      {"another sanitizer warning", "==9==WARNING: ASan is ignoring requested __asan_handle_no_return\n",
       "==9==WARNING: ASan is ignoring requested __asan_handle_no_return\n"},
      {"the notice's words inside a game message",
       "tesselimbra: WARNING: invalid path to external symbolizer!\n",
       "tesselimbra: WARNING: invalid path to external symbolizer!\n"},
      {"a last line without its end", "==1==WARNING: invalid path to external symbolizer!\nno end", "no end"},
  };
  // All rows share this line, so the row's name tells which one failed; EXPECT_EQ lets the
  // remaining rows run.
  for (const Case& c : cases) EXPECT_EQ(GameMessages(c.standardError), c.kept) << c.name;
}

}  // namespace
