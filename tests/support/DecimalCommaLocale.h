// The run time's numbers in a locale with a decimal comma, as a host program
// may set it for the whole process; put back at the end of the scope.
#pragma once

#include <clocale>
#include <cwchar>
#include <locale.h>
#include <string>

namespace WT {

class DecimalCommaLocale {
public:
    DecimalCommaLocale() : perThread_(_configthreadlocale(_DISABLE_PER_THREAD_LOCALE)) {
        const char* before = std::setlocale(LC_NUMERIC, nullptr);
        saved_ = before ? before : "C";
        if (!std::setlocale(LC_NUMERIC, "German_Germany.1252")) std::setlocale(LC_NUMERIC, "de-DE");
        // Only a locale in which the run time really reads "0,5" as a half
        // tests anything.
        active_ = std::wcstof(L"0,5", nullptr) == 0.5f;
    }
    ~DecimalCommaLocale() {
        std::setlocale(LC_NUMERIC, saved_.c_str());
        if (perThread_ > 0) _configthreadlocale(perThread_);
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return active_; }

private:
    int perThread_;
    std::string saved_;
    bool active_ = false;
};

} // namespace WT
