#pragma once
// A message to the player that must be seen even when the game never opens its window.
#include <string>

// Show the text in a message box when a display is there; nothing happens without one.
void ShowErrorBox(const std::string& text);
// A message that tells of what was done, not of a failure.
void ShowNoticeBox(const std::string& text);
