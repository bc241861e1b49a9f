/*
 * Writes the timing records as one text block per dump, appended to the log in the driver folder.
 * dump handles the file and reportText builds the text from records_, which both read.
 */
#include "diag/PerformanceCounter.h"

#include "frame/LastErrorKeeper.h"
#include "frame/Paths.h"
#include "frame/TextUtil.h"
#include "frame/UniqueStdioFile.h"

#include <cstdio>

std::string PerformanceCounter::reportText(uint32_t processId, const std::string& timeText,
                                           const std::string& exeName) {
    std::string text;
    char line[512];
    std::snprintf(line, sizeof line, "//{{BEGIN_PROCESS(pid=%u, pname=%s, time=%s)\n", processId, exeName.c_str(),
                  timeText.c_str());
    text += line;
    for (const PerformanceRecord& record : records_) {
        // A record without runs has no average; skipping it avoids a division by zero.
        if (record.times == 0) continue;
        // A total of 6.0 over 4 times gives 1.5.
        double average = record.total / static_cast<double>(record.times);
        std::snprintf(line, sizeof line, "name=%s, times=%u, total=%lf, avg=%lf, max=%lf\n", record.name, record.times,
                      record.total, average, record.max);
        text += line;
    }
    text += "//}}END_PROCESS\n\n";
    return text;
}

void PerformanceCounter::dump(uint32_t processId) {
    if (!on || records_.empty()) return;
    // The file calls below may change the thread's last error; this restores it on every return.
    WT::LastErrorKeeper keepLastError;
    std::wstring path = settingsFolderPath(L"performance.log");
    // Must precede the open: "a+" then creates the file anew if it was deleted.
    discardOversizedFile(path);
    WT::UniqueStdioFile file(_wfopen(path.c_str(), L"a+"));
    if (!file) return;
    std::string text = reportText(processId, toNarrow(localTimeText()), toNarrow(processFileName()));
    std::fputs(text.c_str(), file.get());
}
