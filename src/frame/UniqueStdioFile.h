// Owner of a C stdio stream from fopen or _wfopen.
#pragma once

#include "frame/UniqueResource.h"

#include <cstdio>

namespace WT {

struct StdioFileTraits {
    using Value = std::FILE*;
    static std::FILE* invalid() noexcept { return nullptr; }
    static void close(std::FILE* file) noexcept { std::fclose(file); }
};
using UniqueStdioFile = UniqueResource<StdioFileTraits>;

// Closes now and tells whether all that was written reached the file, no
// write having failed on the way: a writer that reports failures asks this
// rather than leave the close to the owner.
inline bool closeStdioFile(UniqueStdioFile& file) noexcept {
    LastErrorKeeper keep;
    std::FILE* f = file.release();
    if (!f) return true;
    const bool good = !std::ferror(f);
    return std::fclose(f) == 0 && good;
}

} // namespace WT
