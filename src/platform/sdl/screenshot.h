#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Reads a rectangle of the current OpenGL frame buffer (the back buffer, before the swap) and
// writes it as a PNG, the right way up. The rectangle is in frame-buffer pixels with OpenGL's
// bottom-left origin. Logs one line and returns false when the file cannot be written.
bool SaveScreenshot(const std::string& file, int x, int y, int width, int height);

// The same pixels as tightly packed RGBA rows, top row first (for checks in tools).
std::vector<std::uint8_t> ReadPixelsTopDown(int x, int y, int width, int height);

// Writes RGBA rows (top row first) as a PNG; false when the file cannot be written.
bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace engine
