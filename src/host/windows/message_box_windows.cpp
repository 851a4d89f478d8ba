/*
 * Shows text in ownerless system message boxes, each blocking its caller until dismissed.
 */
#include <windows.h>

#include "host/window/message_box.h"
#include "platform/plain/windows_calls.h"

// The widened temporary lives until MessageBoxW returns, so its pointer stays valid.
void ShowErrorBox(const std::string& text) {
  MessageBoxW(nullptr, windows_calls::Wide(text).c_str(), L"TESSELIMBRA", MB_OK | MB_ICONERROR);
}

void ShowNoticeBox(const std::string& text) {
  MessageBoxW(nullptr, windows_calls::Wide(text).c_str(), L"TESSELIMBRA", MB_OK | MB_ICONINFORMATION);
}
