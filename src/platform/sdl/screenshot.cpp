/*
 * Reads a rectangle of the back buffer and writes it as an opaque, top-row-first RGBA PNG.
 * SaveScreenshot chains the two other steps: ReadPixelsTopDown returns the pixels, and its empty
 * result for an empty rectangle is turned into a logged failure by WritePng. The OpenGL context
 * must be current, and the read must come before the swap.
 */
#include "platform/sdl/screenshot.h"

#include <cstring>

#include <epoxy/gl.h>

#include "engine/core/log.h"

// The PNG writer's functions stay private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace engine {

std::vector<std::uint8_t> ReadPixelsTopDown(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0) {
        return {};
    }
    // Four bytes per pixel, computed in std::size_t so that large pictures do not overflow an int.
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(height));
    // Rows are packed without padding to match the buffer; an alignment of 8 would stretch a
    // 3-pixel row from 12 bytes to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // OpenGL's rows start at the bottom; a picture file's start at the top.
    std::vector<std::uint8_t> topDown(bottomUp.size());
    // With a height of 4, row 0 of the result comes from row 3 of the buffer, and row 3 from row
    // 0.
    for (int r = 0; r < height; ++r) {
        std::memcpy(topDown.data() + static_cast<std::size_t>(r) * row,
                    bottomUp.data() + static_cast<std::size_t>(height - 1 - r) * row, row);
    }
    // The picture is opaque, whatever the blending left in the alpha channel.
    for (std::size_t i = 3; i < topDown.size(); i += 4) {
        topDown[i] = 255;
    }
    return topDown;
}

bool WritePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
    // A buffer larger than the picture is accepted; a smaller one would make the writer read past
    // its end.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        log::Error("screenshot {}: no pixels to write", file);
        return false;
    }
    if (stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) == 0) {
        log::Error("screenshot {}: the file cannot be written", file);
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::string& file, int x, int y, int width, int height) {
    const std::vector<std::uint8_t> pixels = ReadPixelsTopDown(x, y, width, height);
    if (!WritePng(file, width, height, pixels)) {
        return false;
    }
    log::Info("screenshot {} ({}x{})", file, width, height);
    return true;
}

}  // namespace engine
