#pragma once

// Reads a file that comes from outside the game (a stage, a script, a scene given on the command
// line): only a regular file is opened, so a FIFO or a device never blocks or streams forever, and
// only up to a size far above any real use.
#include <cstddef>
#include <filesystem>
#include <string>

namespace engine {

// True with the whole content in `text`; false with the reason in `error` ("not a regular file",
// "larger than N bytes", "cannot read the file: ...").
bool ReadBoundedFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                     std::string& error);

}  // namespace engine
