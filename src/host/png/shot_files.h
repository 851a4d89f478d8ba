#pragma once
// The screen as PNG files: the headless host's shots in the colours in force, and the window's
// screenshots as RGB pictures in new files named for the time they were taken.
#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "platform/graph.h"
#include "platform/hosting/display.h"

// Writes a page as an indexed-colour PNG whose palette holds the 16 colours in force, with the
// window's title in a tEXt chunk of keyword Title.
bool WriteIndexedPng(const std::string& path, const Page& pixels, const std::array<uint8_t, 16>& palette,
                     const std::string& title, std::string& error);

// Writes the picture with the title in a tEXt chunk of keyword Title, refusing to replace a file.
bool WriteRgbPng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgb,
                 const std::string& title, std::string& error);

// Takes the screenshot into a new file of the current directory named for the local time; the
// name on success, the reason in error otherwise.
bool SaveScreenshot(const Page& page, const std::array<uint8_t, 16>& palette, int width, int height,
                    const std::string& title, const std::tm& local, std::string& name, std::string& error);
