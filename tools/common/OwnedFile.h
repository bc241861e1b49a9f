// A C stream closed when its owner goes.
#pragma once

#include <cstdio>
#include <memory>

namespace WT {

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using OwnedFile = std::unique_ptr<FILE, FileCloser>;

// Everything written reached the file.
inline bool flushedWithoutError(FILE* f) { return std::fflush(f) == 0 && !std::ferror(f); }

} // namespace WT
