/*
 * Builds the stb_image decoder into this source, for PNG data in memory only, and hands its result
 * to the tests.
 */
#include "support/PngImage.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

namespace WT {

PngImage decodePng(const std::string& bytes) {
    PngImage image;
    int channels = 0;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int size = static_cast<int>(bytes.size());
    // The 3 forces three bytes per pixel, the step at() uses, whatever the file holds.
    image.pixels = {stbi_load_from_memory(data, size, &image.width, &image.height, &channels, 3), stbi_image_free};
    return image;
}

const char* pngFailure() { return stbi_failure_reason(); }

} // namespace WT
