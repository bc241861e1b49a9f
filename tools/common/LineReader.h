// Reads a file line by line, never holding more than a set length of one:
// an endless line in a hostile file costs no memory.
#pragma once

#include "frame/UniqueStdioFile.h"

#include <cstdio>
#include <string>

namespace WT {

class LineReader {
public:
    LineReader(const std::wstring& path, size_t maxLength) : file_(_wfopen(path.c_str(), L"rb")), max_(maxLength) {}

    bool open() const { return static_cast<bool>(file_); }

    // False at the end. `tooLong` is set for a line cut at the limit.
    bool next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        int c;
        bool any = false;
        while ((c = std::fgetc(file_.get())) != EOF) {
            any = true;
            if (c == '\n') break;
            if (line.size() < max_)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!any) return false;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++number_;
        return true;
    }
    size_t number() const { return number_; }

private:
    UniqueStdioFile file_;
    size_t max_;
    size_t number_ = 0;
};

} // namespace WT
