// The small compose table: when it stands in for the locale's, and that Xlib's input method still
// composes every ASCII character a player types with dead keys or the compose key.
#include "host/common/compose_table.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_directory.h"
#include "support/virtual_display.h"

#if TESSELIMBRA_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

namespace fs = std::filesystem;

namespace {

// Sets an environment variable (or clears it, for nullopt) and puts it back when it goes.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::optional<std::string> Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SmallComposeTable, StandsInOnlyWhenThePlayerHasNoTableOfTheirOwn) {
  struct Case {
    const char* what;
    const char* composeFile;  // XCOMPOSEFILE, or nullptr for none
    const char* homeFile;     // a file made under HOME, or nullptr
    bool xdgConfig;           // XDG_CONFIG_HOME set to HOME/xdg
    bool smallTable;
  };
  const Case cases[] = {
      {"no table of the player's", nullptr, nullptr, false, true},
      {"XCOMPOSEFILE", "/somewhere/Compose", nullptr, false, false},
      {"~/.XCompose", nullptr, ".XCompose", false, false},
      {"~/.config/XCompose", nullptr, ".config/XCompose", false, false},
      {"XDG_CONFIG_HOME/XCompose", nullptr, "xdg/XCompose", true, false},
      {"a file elsewhere in HOME", nullptr, "Compose", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchDirectory home(ScratchDirectory::Aside);
    if (c.homeFile != nullptr) {
      fs::create_directories((home.Path() / c.homeFile).parent_path());
      std::ofstream(home.Path() / c.homeFile) << "include \"%L\"\n";
    }
    const ScopedVariable homeVariable("HOME", home.Path().string());
    const ScopedVariable config("XDG_CONFIG_HOME",
                                c.xdgConfig ? std::optional<std::string>(home.Path() / "xdg") : std::nullopt);
    const ScopedVariable chosen(
        "XCOMPOSEFILE", c.composeFile != nullptr ? std::optional<std::string>(c.composeFile) : std::nullopt);
    const std::optional<std::string> before = Variable("XCOMPOSEFILE");
    {
      const SmallComposeTable table;
      EXPECT_EQ(table.Active(), c.smallTable);
      const std::optional<std::string> during = Variable("XCOMPOSEFILE");
      if (c.smallTable) {
        ASSERT_TRUE(during.has_value());
        std::ifstream in(*during, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, AsciiComposeTable());
      } else {
        EXPECT_EQ(during, before);
      }
    }
    EXPECT_EQ(Variable("XCOMPOSEFILE"), before) << "the environment is as it was once the table goes";
  }
}

#if TESSELIMBRA_X11 && TESSELIMBRA_WINDOW

// Xlib's own input method, as SDL opens it, on a virtual X server whose keyboard has a key of
// its own for each key symbol the test presses.
class ComposeThroughXlib : public ::testing::Test {
 protected:
  static constexpr KeySym Keys[] = {
      XK_dead_circumflex, XK_dead_diaeresis, XK_dead_acute, XK_dead_tilde, XK_dead_grave,
      XK_Multi_key,       XK_space,          XK_plus,       XK_e,          XK_parenleft};

  void SetUp() override {
    std::string why;
    if (!server_.Start(why)) GTEST_SKIP() << "no X server can be started here: " << why;
    setup_ = XOpenDisplay(server_.Name().c_str());
    Display* setup = setup_;
    if (setup == nullptr)
      GTEST_SKIP() << "no X server can be started here: cannot connect to " << server_.Name();
    int low = 0, high = 0;
    XDisplayKeycodes(setup, &low, &high);
    first_ = high - static_cast<int>(std::size(Keys)) + 1;
    std::vector<KeySym> symbols(std::begin(Keys), std::end(Keys));
    XChangeKeyboardMapping(setup, first_, 1, symbols.data(), static_cast<int>(symbols.size()));
    // Kept open: the server starts afresh, keyboard included, when its last client leaves.
    XSync(setup, False);

    const char* old = std::setlocale(LC_CTYPE, nullptr);
    old_locale_ = old != nullptr ? old : "C";
    if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale here";
    // A second connection reads the keyboard as the first one left it.
    display_ = XOpenDisplay(server_.Name().c_str());
    ASSERT_NE(display_, nullptr);
    ASSERT_TRUE(XSupportsLocale());
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
  }

  void TearDown() override {
    if (ic_ != nullptr) XDestroyIC(ic_);
    if (im_ != nullptr) XCloseIM(im_);
    if (display_ != nullptr) XCloseDisplay(display_);
    if (setup_ != nullptr) XCloseDisplay(setup_);
    if (!old_locale_.empty()) std::setlocale(LC_CTYPE, old_locale_.c_str());
  }

  // Opens the input method the way SDL does when no desktop input method is asked for.
  void OpenInputMethod() {
    XSetLocaleModifiers("@im=none");
    im_ = XOpenIM(display_, nullptr, nullptr, nullptr);
    ASSERT_NE(im_, nullptr);
    ic_ = XCreateIC(im_, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, window_,
                    XNFocusWindow, window_, nullptr);
    ASSERT_NE(ic_, nullptr);
  }

  KeyCode CodeOf(KeySym symbol) const {
    for (size_t i = 0; i < std::size(Keys); ++i)
      if (Keys[i] == symbol) return static_cast<KeyCode>(first_ + static_cast<int>(i));
    return 0;
  }

  std::string Lookup(XEvent& event) {
    char text[32];
    KeySym symbol = 0;
    Status status = 0;
    const int length = Xutf8LookupString(ic_, &event.xkey, text, sizeof text, &symbol, &status);
    return status == XLookupChars || status == XLookupBoth ? std::string(text, length) : std::string();
  }

  // The text the input method makes of these keys pressed one after another.
  std::string Type(const std::vector<KeySym>& symbols) {
    std::string typed;
    for (const KeySym symbol : symbols) {
      XEvent event{};
      event.xkey.type = KeyPress;
      event.xkey.display = display_;
      event.xkey.window = window_;
      event.xkey.root = DefaultRootWindow(display_);
      event.xkey.keycode = CodeOf(symbol);
      event.xkey.same_screen = True;
      if (!XFilterEvent(&event, None)) typed += Lookup(event);
    }
    // A finished sequence comes back as an event of its own.
    while (XPending(display_) > 0) {
      XEvent event{};
      XNextEvent(display_, &event);
      if (event.type == KeyPress && !XFilterEvent(&event, None)) typed += Lookup(event);
    }
    return typed;
  }

  VirtualDisplay server_;
  Display* setup_ = nullptr;
  int first_ = 0;
  std::string old_locale_;
  Display* display_ = nullptr;
  Window window_ = 0;
  XIM im_ = nullptr;
  XIC ic_ = nullptr;
};

TEST_F(ComposeThroughXlib, DeadKeysAndTheComposeKeyStillGiveEveryAsciiCharacter) {
  const ScratchDirectory home(ScratchDirectory::Aside);
  const ScopedVariable homeVariable("HOME", home.Path().string());
  const ScopedVariable config("XDG_CONFIG_HOME", std::nullopt);
  const ScopedVariable chosen("XCOMPOSEFILE", std::nullopt);
  {
    const SmallComposeTable table;
    ASSERT_TRUE(table.Active());
    OpenInputMethod();
  }
  struct Case {
    std::vector<KeySym> keys;
    std::string text;
  };
  const Case cases[] = {
      {{XK_dead_circumflex, XK_space}, "^"},
      {{XK_dead_circumflex, XK_dead_circumflex}, "^"},
      {{XK_dead_diaeresis, XK_space}, "\""},
      {{XK_dead_acute, XK_space}, "'"},
      {{XK_dead_tilde, XK_space}, "~"},
      {{XK_dead_grave, XK_space}, "`"},
      {{XK_Multi_key, XK_plus, XK_plus}, "#"},
      {{XK_Multi_key, XK_parenleft, XK_parenleft}, "["},
      {{XK_e}, "e"},
      // The locale's table would make an accented letter of this, which the name field refuses
      // anyway; the small table is the one that was read.
      {{XK_dead_acute, XK_e}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.empty() ? "dead acute and e" : c.text);
    EXPECT_EQ(Type(c.keys), c.text);
  }
}

#endif

}  // namespace
