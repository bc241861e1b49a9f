// The tools' command lines: "--name value" options and bare words, numbers
// read strictly (whole text, in range) so a typo is an error, not a zero.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace WT {

// Parses the command line on construction and keeps an error as text instead of throwing or
// printing. number and size can still record one afterwards, so check ok() again once they have
// run.
class Options {
public:
    // `flags` take no value; every other "--name" takes the next argument.
    Options(int argc, wchar_t** argv, const std::set<std::wstring>& flags, const std::set<std::wstring>& valued) {
        for (int i = 1; i < argc; ++i) {
            std::wstring arg = argv[i];
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix. A word with a single dash counts as a bare word.
            if (arg.rfind(L"--", 0) != 0) {
                words_.push_back(arg);
                continue;
            }
            std::wstring name = arg.substr(2);
            if (flags.count(name)) {
                // Stored with an empty value so that has() finds the flag; text() then returns the
                // empty string, not its fallback.
                values_[name] = L"";
            } else if (!valued.count(name)) {
                fail(L"unknown option " + arg);
            } else if (i + 1 >= argc) {
                fail(L"option " + arg + L" needs a value");
            } else {
                // Takes the next argument even if it starts with dashes itself. An option given
                // twice keeps its last value.
                values_[name] = argv[++i];
            }
        }
    }

    bool ok() const { return error_.empty(); }
    const std::wstring& error() const { return error_; }
    const std::vector<std::wstring>& words() const { return words_; }
    bool has(const std::wstring& name) const { return values_.count(name) != 0; }

    std::wstring text(const std::wstring& name, const std::wstring& fallback = L"") const {
        auto it = values_.find(name);
        return it == values_.end() ? fallback : it->second;
    }

    // A decimal number in [low, high]; records an error otherwise.
    uint64_t number(const std::wstring& name, uint64_t fallback, uint64_t low, uint64_t high) {
        auto it = values_.find(name);
        // The fallback is returned unchecked, so it may lie outside [low, high].
        if (it == values_.end()) return fallback;
        const std::wstring& v = it->second;
        uint64_t n = 0;
        // Nineteen digits reach at most 9999999999999999999, which fits in 64 bits. A longer text
        // may wrap n in the loop, but good is already false and n goes unused.
        bool good = !v.empty() && v.size() <= 19;
        for (wchar_t c : v) {
            if (c < L'0' || c > L'9') {
                good = false;
                break;
            }
            n = n * 10 + static_cast<uint64_t>(c - L'0');
        }
        if (!good || n < low || n > high) {
            fail(L"--" + name + L" must be a number from " + std::to_wstring(low) + L" to " + std::to_wstring(high) +
                 L", not \"" + v + L"\"");
            return fallback;
        }
        return n;
    }

    // "WIDTHxHEIGHT", each in [low, high].
    bool size(const std::wstring& name, uint32_t& width, uint32_t& height, uint32_t low, uint32_t high) {
        auto it = values_.find(name);
        if (it == values_.end()) return false;
        const std::wstring& v = it->second;
        // Splits at the first x: "640x480" gives 640 and 480, while "640x480x2" fails because
        // "480x2" is not all digits.
        size_t x = v.find_first_of(L"xX");
        uint64_t w = 0, h = 0;
        // False covers both an absent option and a bad one; only the bad one records an error.
        // Either way width and height keep what the caller put there.
        if (x == std::wstring::npos || !digits(v.substr(0, x), w) || !digits(v.substr(x + 1), h) || w < low ||
            w > high || h < low || h > high) {
            fail(L"--" + name + L" must be WIDTHxHEIGHT with each from " + std::to_wstring(low) + L" to " +
                 std::to_wstring(high) + L", not \"" + v + L"\"");
            return false;
        }
        width = static_cast<uint32_t>(w);
        height = static_cast<uint32_t>(h);
        return true;
    }

    void fail(const std::wstring& message) {
        // The first error wins, so later ones cannot hide it.
        if (error_.empty()) error_ = message;
    }

private:
    static bool digits(const std::wstring& text, uint64_t& n) {
        // Ten digits fit in 64 bits but may exceed 32, so size checks the range before it narrows
        // the result.
        if (text.empty() || text.size() > 10) return false;
        n = 0;
        for (wchar_t c : text) {
            if (c < L'0' || c > L'9') return false;
            n = n * 10 + static_cast<uint64_t>(c - L'0');
        }
        return true;
    }

    std::vector<std::wstring> words_;
    std::map<std::wstring, std::wstring> values_;
    std::wstring error_;
};

} // namespace WT
