// Shortcuts for starting the test helper program.
#pragma once

#include "support/ChildProcess.h"

#include <memory>

namespace WT {

inline std::unique_ptr<ChildProcess> startHelper(const std::vector<std::wstring>& args) {
    return std::make_unique<ChildProcess>(L"wthelper.exe", args);
}

} // namespace WT
