#include "host/common/compose_table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

// Opening the X input method makes Xlib parse the locale's compose table, some 5,700 sequences
// and 15 ms or more at every start, before the first window shows. The name field takes only
// printable ASCII, so these are the only sequences a player can use in the game: the dead keys
// of international layouts followed by a space or themselves, and the compose key's spellings
// of ASCII characters.
std::string_view AsciiComposeTable() {
  return R"(<dead_tilde> <space> : "~"
<dead_tilde> <dead_tilde> : "~"
<dead_acute> <space> : "'"
<dead_grave> <space> : "`"
<dead_grave> <dead_grave> : "`"
<dead_circumflex> <space> : "^"
<dead_circumflex> <dead_circumflex> : "^"
<dead_diaeresis> <space> : "\""
<dead_belowcomma> <dead_belowcomma> : ","
<dead_belowcomma> <space> : ","
<dead_currency> <S> : "$"
<dead_stroke> <dead_stroke> : "/"
<dead_stroke> <space> : "/"
<Multi_key> <minus> <space> : "~"
<Multi_key> <space> <minus> : "~"
<Multi_key> <greater> <space> : "^"
<Multi_key> <space> <greater> : "^"
<Multi_key> <plus> <plus> : "#"
<Multi_key> <A> <T> : "@"
<Multi_key> <parenleft> <parenleft> : "["
<Multi_key> <parenright> <parenright> : "]"
<Multi_key> <slash> <slash> : "\\"
<Multi_key> <slash> <less> : "\\"
<Multi_key> <less> <slash> : "\\"
<Multi_key> <parenleft> <minus> : "{"
<Multi_key> <minus> <parenleft> : "{"
<Multi_key> <parenright> <minus> : "}"
<Multi_key> <minus> <parenright> : "}"
<Multi_key> <slash> <asciicircum> : "|"
<Multi_key> <asciicircum> <slash> : "|"
<Multi_key> <V> <L> : "|"
<Multi_key> <L> <V> : "|"
<Multi_key> <v> <l> : "|"
<Multi_key> <l> <v> : "|"
<Multi_key> <L> <T> : "<"
<Multi_key> <l> <t> : "<"
<Multi_key> <G> <T> : ">"
<Multi_key> <g> <t> : ">"
)";
}

bool PlayerHasComposeTable() {
  namespace fs = std::filesystem;
  const char* chosen = std::getenv("XCOMPOSEFILE");
  if (chosen != nullptr && *chosen != '\0') return true;
  std::error_code error;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (config != nullptr && *config != '\0' && fs::exists(fs::path(config) / "XCompose", error)) return true;
  if (home == nullptr || *home == '\0') return false;
  return fs::exists(fs::path(home) / ".config/XCompose", error) ||
         fs::exists(fs::path(home) / ".XCompose", error);
}

SmallComposeTable::SmallComposeTable() {
  if (PlayerHasComposeTable()) return;
  // The table lives in memory only: nothing is written outside the player's folder.
  const int fd = ::memfd_create("tesselimbra-compose", MFD_CLOEXEC);
  if (fd < 0) return;
  const std::string_view text = AsciiComposeTable();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  // A table that cannot be read back by name would leave no compose sequences at all.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const int probe = written ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  if (probe < 0 || ::setenv("XCOMPOSEFILE", path.c_str(), 1) != 0) {
    if (probe >= 0) ::close(probe);
    ::close(fd);
    return;
  }
  ::close(probe);
  fd_ = fd;
}

SmallComposeTable::~SmallComposeTable() {
  if (fd_ < 0) return;
  ::unsetenv("XCOMPOSEFILE");
  ::close(fd_);
}
