// Asks the game's window to close as the desktop does, with WM_CLOSE: for the window test under
// Wine. Exit code 0 when the message was posted, 1 when no game window was found in 30 seconds.
#include <windows.h>

int main() {
  for (int tries = 0; tries < 300; ++tries) {
    if (const HWND window = FindWindowW(L"TesselimbraWindow", nullptr); window != nullptr)
      return PostMessageW(window, WM_CLOSE, 0, 0) ? 0 : 1;
    Sleep(100);
  }
  return 1;
}
