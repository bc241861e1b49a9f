// The settings checker for the driver's support: reads a wintab32.ini with
// the library's own readers and its own loading of the stroke algorithms,
// and tells what the library makes of every line, or draws what each tablet
// model's algorithm does to the pressure.
#include "common/Counted.h"
#include "common/Options.h"
#include "diag/LogCalls.h"
#include "frame/Paths.h"
#include "frame/SettingsFile.h"
#include "frame/UniqueStdioFile.h"
#include "settings/AlgorithmText.h"
#include "settings/CurvePicture.h"
#include "settings/IniScan.h"
#include "settings/SampleStrokes.h"
#include "settings/SettingsCheck.h"
#include "settings/ShownText.h"
#include "stroke/StrokeStage.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <set>

// The log calls' list of loggers, which no one fills here: with its own
// list the tool links none of the library's process-wide objects, so it
// neither maps the shared regions nor counts as a process of the library.
LoggerList loggerList;

namespace {

const wchar_t usage[] =
    L"usage: wtsettings.exe check [FILE]\n"
    L"       wtsettings.exe curve [FILE] [--png FILE] [--csv FILE] [--pressure-levels N]\n"
    L"  FILE                the settings file (default C:\\Vorna Tablet\\wintab32.ini)\n"
    L"  check               every section and key with the value the library uses, the default it\n"
    L"                      fell back to and why; exit code 1 when any line is a problem\n"
    L"  curve               a picture of what each tablet model's algorithm does to the pressure\n"
    L"  --png FILE          where the picture goes (default wtsettings.png)\n"
    L"  --csv FILE          also write every point: panel,model,in,out,changed,moved,shift\n"
    L"  --pressure-levels N pressure levels of the tablet, 256 to 65536 (default 8192)\n";

// Items are padded to this width so the results line up.
constexpr int itemWidth = 34;
// A file of junk could make the report endless; problems are still counted.
constexpr size_t linesShown = 2000;

// GetFullPathNameW returns 0 on failure and the size it needs when the buffer is too small, so
// both cases hand back the path as it was given. The result is also what the messages show.
std::wstring fullPath(const std::wstring& path) {
    wchar_t full[MAX_PATH * 4] = {};
    DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 4, full, nullptr);
    return n == 0 || n >= MAX_PATH * 4 ? path : std::wstring(full);
}

// The file as the library loads it, and where its lines stand.
struct LoadedSettings {
    std::wstring path;
    WT::ScannedFile scanned;
    // Holds no real file until loadSettings assigns it, which happens only after the scan has
    // succeeded.
    SettingsFile settings{L""};
    // Loaded from `settings` above, the pairing that checkSettings asks for.
    WT::StrokeStage stage;
};

// The file the library reads is given in full: a bare name would make the
// profile reader look in the Windows folder.
bool loadSettings(const std::vector<std::wstring>& words, LoadedSettings& loaded) {
    // words[0] is the verb, so the optional FILE is words[1]; wmain has refused a third word by
    // now.
    loaded.path = fullPath(words.size() > 1 ? words[1] : settingsFilePath());
    std::string error;
    // The scan comes first because it is the step that reports an unreadable file; the two loading
    // steps below return nothing that is checked. Both callers turn false into exit code 2.
    if (!WT::scanSettingsFile(loaded.path, loaded.scanned, error)) {
        std::fprintf(stderr, "cannot read %s: %s\n", WT::shownText(loaded.path, 400).c_str(), error.c_str());
        std::fprintf(stderr, "without the file the library uses every default\n");
        return false;
    }
    // The stage reads its algorithms out of the settings object, so the object must point at the
    // real path before load() runs.
    loaded.settings = SettingsFile(loaded.path);
    loaded.stage.load(loaded.settings);
    return true;
}

void printLine(const WT::ReportLine& l) {
    std::string item = (l.key ? "  " : "") + l.item;
    std::string text = (l.line ? std::to_string(l.line) : std::string("-"));
    text = std::string(text.size() < 5 ? 5 - text.size() : 0, ' ') + text + "  " + item;
    std::string after = l.result;
    // The two spaces are a separator, so they are left out when there is no result to separate
    // from.
    if (!l.problem.empty()) after += (after.empty() ? "" : "  ") + ("problem: " + l.problem);
    if (!l.note.empty()) after += (after.empty() ? "" : "  ") + ("note: " + l.note);
    if (!after.empty()) {
        // 7 is the 5-character number and its two spaces. An item longer than itemWidth is not
        // cut; it pushes its own result to the right and still keeps two spaces before it.
        const size_t column = 7 + itemWidth;
        text += std::string(text.size() < column ? column - text.size() : 0, ' ') + "  " + after;
    }
    std::printf("%s\n", text.c_str());
}

// Exit codes: 2 when the file cannot be read, 1 when the report holds a problem, 0 otherwise.
int check(const std::vector<std::wstring>& words) {
    LoadedSettings loaded;
    if (!loadSettings(words, loaded)) return 2;
    const WT::ScannedFile& scanned = loaded.scanned;
    WT::SettingsReport report = WT::checkSettings(loaded.settings, loaded.stage, scanned);
    std::printf("settings: %s%s\n", WT::shownText(loaded.path, 400).c_str(),
                scanned.utf16 ? " (UTF-16)" : scanned.utf8Mark ? " (UTF-8)" : "");
    for (size_t i = 0; i < report.lines.size() && i < linesShown; ++i) printLine(report.lines[i]);
    if (report.lines.size() > linesShown)
        std::printf("%zu more lines not shown\n", report.lines.size() - linesShown);
    // Counted over the whole report, so a problem past the last printed row still sets the exit
    // code.
    const size_t problems = report.problems();
    std::printf("checked: lines=%zu sections=%zu problems=%zu\n", scanned.lines, report.sections, problems);
    std::fflush(stdout);
    return problems ? 1 : 0;
}

// What the panel's plot of pressures cannot show: points the algorithm
// moved; or why nothing on it changed.
std::string panelNote(const WT::CurvePanel& panel, bool passThrough) {
    size_t moved = 0, movedLifted = 0;
    uint32_t least = UINT32_MAX, most = 0;
    for (const WT::CurvePoint& point : panel.points) {
        if (!point.moved) continue;
        ++moved;
        movedLifted += point.in == 0;
        least = std::min(least, point.shift);
        most = std::max(most, point.shift);
    }
    if (moved > 0)
        return "moves " + WT::counted(moved, movedLifted == moved ? "lift-off point" : "point") + " by " +
               (least == most ? "" : std::to_string(least) + " to ") + std::to_string(most) + " (reports lie " +
               std::to_string(WT::sampleStep) + " apart): a move, not a pressure, so not in this plot";
    if (WT::pressureChanges(panel) > 0) return "";
    if (passThrough) return "every point keeps its pressure: no [dev.N] section names an algorithm";
    return "nothing in the sample strokes changes: these settings give the algorithm nothing to do";
}

// One panel per tablet model that has an algorithm, in file order; with
// none, one panel of the pass-through every model then gets.
std::vector<WT::CurvePanel> curvePanels(const SettingsFile& settings, WT::StrokeStage& stage, uint32_t levels) {
    std::vector<WT::CurvePanel> panels;
    std::set<std::wstring> drawn;
    for (const std::wstring& name : settings.getSectionNames()) {
        if (!WT::StrokeStage::isDeviceSection(name)) continue;
        const std::wstring model = name.substr(4);
        const WT::StrokeAlgorithm* algorithm = stage.registered(model);
        if (!algorithm || !drawn.insert(model).second) continue;
        if (!WT::isModelNumber(model)) {
            std::printf("not drawn: [%s] matches no tablet\n", WT::shownText(name).c_str());
            continue;
        }
        TabletInfo tablet{};
        tablet.deviceId = static_cast<uint32_t>(std::wcstoul(model.c_str(), nullptr, 10));
        WT::CurvePanel panel;
        panel.model = WT::shownText(model);
        panel.title = "[" + WT::shownText(name) + "] " + WT::algorithmName(*algorithm);
        panel.detail = WT::algorithmDetail(*algorithm);
        const std::vector<PenReport> sample = WT::sampleStrokes(levels);
        const std::vector<WT::StrokePoint> shaped = WT::shapeSample(stage, &tablet, levels);
        for (size_t i = 0; i < shaped.size(); ++i) {
            const WT::StrokePoint& p = shaped[i];
            const bool moved = WT::movedFromSample(p);
            const uint32_t shift = moved && i < sample.size() ? WT::distanceFrom(sample[i], p) : 0;
            panel.points.push_back({p.receivedPressure, p.report.pressure, moved || p.receivedPressure != p.report.pressure,
                                    moved, shift});
        }
        panel.note = panelNote(panel, false);
        panels.push_back(std::move(panel));
    }
    if (panels.empty()) {
        WT::CurvePanel panel{"all", "every tablet model", "no algorithm: the pressure is passed on", "", {}, {}};
        for (const WT::StrokePoint& p : WT::shapeSample(stage, nullptr, levels))
            panel.points.push_back({p.receivedPressure, p.report.pressure, false, false});
        panel.note = panelNote(panel, true);
        panels.push_back(std::move(panel));
    }
    for (size_t i = 0; i < panels.size(); ++i) panels[i].colour = WT::toolPalette[(i + 1) % 12];
    return panels;
}

bool writeCsv(const std::wstring& path, const std::vector<WT::CurvePanel>& panels) {
    WT::UniqueStdioFile f(_wfopen(path.c_str(), L"wb"));
    if (!f) {
        std::fprintf(stderr, "cannot create %s: %s\n", WT::shownText(path, 400).c_str(), std::strerror(errno));
        return false;
    }
    std::fprintf(f.get(), "panel,model,in,out,changed,moved,shift\n");
    for (size_t i = 0; i < panels.size(); ++i)
        for (const WT::CurvePoint& p : panels[i].points)
            std::fprintf(f.get(), "%zu,%s,%u,%u,%d,%d,%u\n", i + 1, panels[i].model.c_str(), p.in, p.out, p.changed,
                         p.moved, p.shift);
    if (WT::closeStdioFile(f)) return true;
    std::fprintf(stderr, "cannot write %s\n", WT::shownText(path, 400).c_str());
    return false;
}

int curve(const std::vector<std::wstring>& words, WT::Options& options) {
    const uint32_t levels = static_cast<uint32_t>(options.number(L"pressure-levels", 8192, 256, 65536));
    const std::wstring png = fullPath(options.text(L"png", L"wtsettings.png"));
    if (!options.ok()) {
        std::fwprintf(stderr, L"wtsettings: %ls\n%ls", options.error().c_str(), usage);
        return 2;
    }
    LoadedSettings loaded;
    if (!loadSettings(words, loaded)) return 2;
    std::printf("settings: %s\n", WT::shownText(loaded.path, 400).c_str());
    std::vector<WT::CurvePanel> panels = curvePanels(loaded.settings, loaded.stage, levels);
    uint32_t width = 0, height = 0;
    if (!WT::drawCurves(panels, levels, png, width, height)) {
        std::fprintf(stderr, "cannot write %s\n", WT::shownText(png, 400).c_str());
        return 2;
    }
    if (options.has(L"csv") && !writeCsv(fullPath(options.text(L"csv")), panels)) return 2;
    for (size_t i = 0; i < panels.size(); ++i) {
        const WT::CurvePanel& p = panels[i];
        size_t changed = 0;
        for (const WT::CurvePoint& point : p.points) changed += point.changed;
        std::printf("panel %zu: %s %s: changed=%zu points=%zu colour=#%02x%02x%02x plot=%d,%d,%d,%d pressure=0..%u\n",
                    i + 1, p.title.c_str(), p.detail.c_str(), changed, p.points.size(), p.colour.r, p.colour.g,
                    p.colour.b, p.left, p.top, p.right, p.bottom, levels);
        if (!p.note.empty()) std::printf("panel %zu note: %s\n", i + 1, p.note.c_str());
    }
    std::printf("written: %s %ux%u\n", WT::shownText(png, 400).c_str(), width, height);
    std::fflush(stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    WT::Options options(argc, argv, {L"help"}, {L"png", L"csv", L"pressure-levels"});
    const std::vector<std::wstring>& words = options.words();
    const std::wstring verb = words.empty() ? L"" : words[0];
    // Tested before the other arguments, so asking for help succeeds even next to a wrong verb or
    // a surplus word.
    if (options.has(L"help") || verb == L"help") {
        std::fwprintf(stdout, L"%ls", usage);
        return 0;
    }
    if (verb != L"check" && verb != L"curve")
        options.fail(verb.empty() ? L"give check or curve" : L"unknown verb " + verb);
    if (words.size() > 2) options.fail(L"unexpected argument " + words[2]);
    // Options of the other verb are refused, not ignored, so a mistyped command does not pass for
    // a finished one.
    if (verb == L"check" && (options.has(L"png") || options.has(L"csv") || options.has(L"pressure-levels")))
        options.fail(L"check draws nothing: --png, --csv and --pressure-levels belong to curve");
    if (!options.ok()) {
        std::fwprintf(stderr, L"wtsettings: %ls\n%ls", options.error().c_str(), usage);
        return 2;
    }
    return verb == L"check" ? check(words) : curve(words, options);
}
