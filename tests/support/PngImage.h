// A PNG that a tool wrote, decoded to RGB pixels for the tests to look at.
#pragma once

#include <memory>
#include <string>

namespace WT {

struct PngImage {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, nullptr};

    const unsigned char* at(int x, int y) const { return pixels.get() + (static_cast<size_t>(y) * width + x) * 3; }
    bool background(int x, int y) const {
        const unsigned char* p = at(x, y);
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    }
};

// No pixels when the bytes are not a PNG; pngFailure() then says why.
PngImage decodePng(const std::string& bytes);
const char* pngFailure();

} // namespace WT
