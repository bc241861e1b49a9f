/*
 * Moves named files out of one fixed folder and back, holding their bytes in memory meanwhile. The
 * constructor saves and deletes them; restore, which the destructor also calls, deletes what
 * stands there by then and rewrites the files that existed.
 */
#include "common/DriverFolder.h"

#include <windows.h>

#include <fstream>
#include <iterator>

namespace WT {

namespace {
const wchar_t driverFolder[] = L"C:\\Vorna Tablet";
}

std::wstring driverFolderFile(const std::wstring& name) { return std::wstring(driverFolder) + L"\\" + name; }

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::wstring& path, const std::string& content) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
}

DriverFolderFiles::DriverFolderFiles(std::vector<std::wstring> names) : names_(std::move(names)) {
    CreateDirectoryW(driverFolder, nullptr);
    for (const auto& name : names_) {
        std::wstring path = driverFolderFile(name);
        // Existence is kept beside the content, because readFile returns an empty string for a
        // missing file and an empty one alike. Entries stay in the order of names_, which restore
        // relies on.
        saved_.push_back({fileExists(path), readFile(path)});
        DeleteFileW(path.c_str());
    }
}

void DriverFolderFiles::restore() {
    if (restored_) return;
    restored_ = true;
    for (size_t i = 0; i < names_.size(); ++i) {
        std::wstring path = driverFolderFile(names_[i]);
        DeleteFileW(path.c_str());
        if (saved_[i].first) writeFile(path, saved_[i].second);
    }
}

} // namespace WT
