#pragma once
// A small compose table for the input method SDL opens at start-up: see compose_table.cpp.
#include <string>
#include <string_view>

// The table's text: the sequences of the standard table whose result the name field can take.
std::string_view AsciiComposeTable();

// While it lives, Xlib and xkbcommon read AsciiComposeTable() in place of the locale's whole
// table, unless the player has a compose table of their own. Undone when it goes, so that no
// later program of the session is pointed at it.
class SmallComposeTable {
 public:
  SmallComposeTable();
  ~SmallComposeTable();
  SmallComposeTable(const SmallComposeTable&) = delete;
  SmallComposeTable& operator=(const SmallComposeTable&) = delete;

  // Whether the small table is the one in use.
  bool Active() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Whether the player has chosen a compose table: XCOMPOSEFILE, or one of the files Xlib reads
// in its place ($XDG_CONFIG_HOME/XCompose, ~/.config/XCompose, ~/.XCompose).
bool PlayerHasComposeTable();
