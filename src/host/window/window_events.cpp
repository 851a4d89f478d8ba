/*
 * Drains SDL's event queue and routes what it finds: keys, text and mouse input go straight to
 * input_, and window changes go to screen_. Screenshot requests and dropped files are instead held
 * here until the host takes them, so it has to ask after delivering events. Which buttons are down
 * is read from the mouse driver's state, with no second copy kept here. A request to close ends
 * the program from inside the delivery.
 */
#include "host/window/window_events.h"

#include "host/common/code_page.h"
#include "host/window/window_input.h"
#include "platform/dos.h"
#include "platform/hosting/display.h"
#include "platform/hosting/input.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"

bool WindowEvents::DeliverPending() {
  SDL_Event event{};
  bool any = false;
  while (SDL_PollEvent(&event) != 0) {
    Handle(event);
    any = true;
  }
  return any;
}

bool WindowEvents::WaitAndDeliver(int timeout_ms) {
  // With no time left this only polls, so a caller may pass a remaining time that has run down to
  // zero or below.
  if (timeout_ms <= 0) return DeliverPending();
  SDL_Event event{};
  if (SDL_WaitEventTimeout(&event, timeout_ms) == 0) return false;
  // The wait has already taken this event off the queue, so it is handled first and the rest
  // follow in order.
  Handle(event);
  DeliverPending();
  return true;
}

void WindowEvents::Handle(const SDL_Event& event) {
  switch (event.type) {
    // CloseRequested does not return, so this case needs no break; the other cases that call it
    // rely on the same.
    case SDL_QUIT: CloseRequested();
    case SDL_WINDOWEVENT: HandleWindowEvent(event.window); break;
    case SDL_MOUSEMOTION: PointerAt(event.motion.x, event.motion.y); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // The pointer moves to where the button acted before the button is reported.
      PointerAt(event.button.x, event.button.y);
      DeliverButton(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
      break;
    case SDL_KEYDOWN: HandleKey(event.key); break;
    case SDL_TEXTINPUT:
      // One text event can carry several characters, and each resulting code is pushed as a key of
      // its own.
      for (const uint8_t code : DosCodesFromText(event.text.text)) input_.PushKey(code);
      break;
    case SDL_DROPFILE:
      if (event.drop.file) dropped_.emplace_back(event.drop.file);
      // SDL allocates the dropped file's name and leaves freeing it to the receiver, so it is
      // copied into dropped_ first.
      SDL_free(event.drop.file);
      break;
    case SDL_RENDER_TARGETS_RESET: screen_.ForcePresent(); break;
    case SDL_RENDER_DEVICE_RESET: screen_.DeviceReset(); break;
    default: break;
  }
}

void WindowEvents::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: CloseRequested();
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESIZED:
      screen_.UpdateOsPointerAfterResize();
      screen_.ForcePresent();
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED: screen_.ForcePresent(); break;
    case SDL_WINDOWEVENT_MOVED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: screen_.ReadRefreshInterval(); break;
    case SDL_WINDOWEVENT_LEAVE: screen_.ShowOsPointer(true); break;
    case SDL_WINDOWEVENT_FOCUS_LOST: ReleaseHeldButtons(); break;
    default: break;
  }
}

void WindowEvents::HandleKey(const SDL_KeyboardEvent& event) {
  const KeyTranslation key = TranslateKey(event.keysym.sym, event.keysym.mod);
  switch (key.meaning) {
    case KeyMeaning::ToggleFullscreen:
      // Holding the key down switches once, not on every repeat.
      if (event.repeat == 0) screen_.ToggleFullscreen();
      break;
    case KeyMeaning::Codes:
      for (int i = 0; i < key.count; ++i) input_.PushKey(key.codes[i]);
      break;
    case KeyMeaning::Quit: CloseRequested();
    case KeyMeaning::Screenshot:
    case KeyMeaning::ScreenshotPixels:
      // A single request is held: a second one before the host takes it replaces the first, and
      // key repeats are ignored.
      if (event.repeat == 0) screenshot_ = key.meaning;
      break;
    case KeyMeaning::None: break;
  }
}

KeyMeaning WindowEvents::TakeScreenshotRequest() {
  const KeyMeaning request = screenshot_;
  screenshot_ = KeyMeaning::None;
  return request;
}

std::vector<std::string> WindowEvents::TakeDroppedFiles() {
  std::vector<std::string> files;
  // The swap leaves dropped_ empty, so each file is handed over once.
  files.swap(dropped_);
  return files;
}

void WindowEvents::PointerAt(int windowX, int windowY) {
  int screenX = 0, screenY = 0;
  const bool overPicture = screen_.MapPointer(windowX, windowY, screenX, screenY);
  screen_.ShowOsPointer(!overPicture);
  // The position is delivered even when the pointer is off the picture; only the system pointer's
  // visibility depends on that.
  input_.DeliverPointer(screenX, screenY);
}

namespace {
int DriverBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1 << static_cast<int>(MouseButton::Left);
    case SDL_BUTTON_RIGHT: return 1 << static_cast<int>(MouseButton::Right);
    case SDL_BUTTON_MIDDLE: return 1 << static_cast<int>(MouseButton::Middle);
    default: return 0;
  }
}
}  // namespace

void WindowEvents::DeliverButton(uint8_t sdlButton, bool down) {
  const int bit = DriverBit(sdlButton);
  if (bit == 0) return;
  // The driver's held state is compared with the event's direction, and the result may be more
  // than one change, delivered in order. The state must be read before any of them is delivered.
  const ButtonChanges changes = ButtonEventChanges((MouseDriverState().buttons & bit) != 0, down);
  for (int i = 0; i < changes.count; ++i) DeliverButtonChange(sdlButton, changes.down[i]);
}

void WindowEvents::DeliverButtonChange(uint8_t sdlButton, bool down) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: input_.DeliverButtonChange(MouseButton::Left, down); break;
    case SDL_BUTTON_RIGHT: input_.DeliverButtonChange(MouseButton::Right, down); break;
    case SDL_BUTTON_MIDDLE: input_.DeliverButtonChange(MouseButton::Middle, down); break;
    default: break;
  }
}

void WindowEvents::ReleaseHeldButtons() {
  // Only buttons the driver still holds get a release, so losing the focus with none pressed
  // delivers nothing.
  for (const uint8_t sdlButton : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
    if ((MouseDriverState().buttons & DriverBit(sdlButton)) != 0) DeliverButtonChange(sdlButton, false);
}

void WindowEvents::CloseRequested() {
  // Closing the last window also queues a quit event; it belongs to this same request.
  SDL_FlushEvent(SDL_QUIT);
  Halt(0);
}
