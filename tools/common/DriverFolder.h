// Files of the driver folder (C:\Vorna Tablet\) that a test or a benchmark
// writes: kept aside while it runs and put back afterwards, so runs neither
// see nor leave each other's files.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace WT {

std::wstring driverFolderFile(const std::wstring& name);
bool fileExists(const std::wstring& path);
std::string readFile(const std::wstring& path);
void writeFile(const std::wstring& path, const std::string& content);

class DriverFolderFiles {
public:
    // Keeps the named files aside and removes them.
    explicit DriverFolderFiles(std::vector<std::wstring> names);
    ~DriverFolderFiles() { restore(); }
    DriverFolderFiles(const DriverFolderFiles&) = delete;
    DriverFolderFiles& operator=(const DriverFolderFiles&) = delete;

    // Puts back what was there before, once; a file that was not there is removed.
    void restore();

private:
    std::vector<std::wstring> names_;
    std::vector<std::pair<bool, std::string>> saved_;
    bool restored_ = false;
};

} // namespace WT
