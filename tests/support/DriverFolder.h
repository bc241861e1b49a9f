// Files of the driver folder that a test writes: kept aside for the test and
// put back afterwards, so tests neither see nor leave each other's files.
#pragma once

#include <windows.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace WT {

inline std::wstring driverFolderFile(const std::wstring& name) { return L"C:\\Vorna Tablet\\" + name; }

// Any failure of the query counts as absent, and a folder of that name counts as present.
inline bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file that cannot be opened reads as empty text, the same as an empty file, so callers that
// care must ask fileExists too.
inline std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::wstring& path, const std::string& content) {
    std::ofstream out(path.c_str(), std::ios::binary | std::ios::trunc);
    out << content;
}

class DriverFolderFiles {
public:
    // Names must be distinct: a repeated one would find its file already deleted, be saved as
    // absent, and have the destructor remove what the first entry restored.
    explicit DriverFolderFiles(std::vector<std::wstring> names) : names_(std::move(names)) {
        CreateDirectoryW(L"C:\\Vorna Tablet", nullptr);
        for (const auto& name : names_) {
            std::wstring path = driverFolderFile(name);
            // Read before the delete below; the flag keeps an empty file apart from a missing one.
            saved_.push_back({fileExists(path), readFile(path)});
            DeleteFileW(path.c_str());
        }
    }
    ~DriverFolderFiles() {
        for (size_t i = 0; i < names_.size(); ++i) {
            std::wstring path = driverFolderFile(names_[i]);
            // Deleted even when nothing was saved, so a file the test created where none stood
            // before does not stay behind.
            DeleteFileW(path.c_str());
            if (saved_[i].first) writeFile(path, saved_[i].second);
        }
    }
    DriverFolderFiles(const DriverFolderFiles&) = delete;
    DriverFolderFiles& operator=(const DriverFolderFiles&) = delete;

private:
    std::vector<std::wstring> names_;
    std::vector<std::pair<bool, std::string>> saved_;
};

} // namespace WT
