#include "settings/SettingsCheck.h"
#include "common/Counted.h"

#include "diag/LogCalls.h"
#include "frame/SettingsFile.h"
#include "frame/TextUtil.h"
#include "settings/AlgorithmText.h"
#include "settings/ShownText.h"
#include "stroke/AlgorithmFactory.h"
#include "stroke/CurveDown.h"
#include "stroke/ParseFloat.h"
#include "stroke/SharpenEnd3.h"
#include "stroke/SharpenEnd4.h"
#include "stroke/StrokeStage.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>

namespace WT {

// Only a filled problem counts; results and notes do not.
size_t SettingsReport::problems() const {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [](const ReportLine& l) { return !l.problem.empty(); }));
}

namespace {

// Section and key names compare as the profile reader compares them.
bool sameName(const std::wstring& a, const std::wstring& b) {
    // The comparison ignores case and goes by code units, not by language, so [LOG] and [log] are
    // one section. The -1 lengths make it stop at the terminating zero.
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// An empty reason changes nothing, so callers can pass on whatever a check returned without
// testing it first.
void addReason(std::string& to, const std::string& reason) {
    if (reason.empty()) return;
    if (!to.empty()) to += "; ";
    to += reason;
}

struct Verdict {
    // The result is what the key comes out as. A problem makes the line count in
    // SettingsReport::problems; a note is only information.
    std::string result, problem, note;
};

// How one key the library reads comes out; `present`: it has a line.
struct ReadKey {
    std::wstring name;
    // The evaluators made by Checker hold its `this` pointer, so they may run only while that
    // Checker exists.
    std::function<Verdict(bool present)> evaluate;
};

// A comment behind a value belongs to the value.
std::string commentHint(const std::wstring& text) {
    return text.find_first_of(L";#") == std::wstring::npos ? "" : " (a ; or # after a value is part of it)";
}

std::string defaulted(bool present) { return present ? " (default: empty)" : " (default: not set)"; }

std::string levelName(int level) {
    switch (level) {
    case 1: return "debug";
    case 3: return "warn";
    case 4: return "error";
    // Any number other than 1, 3 and 4 is shown as info, which is also what levelKey tells the
    // user an unknown word reads as.
    default: return "info";
    }
}

class Checker {
public:
    // The settings, the stage and the scan are held by reference and have to outlive the Checker.
    Checker(const SettingsFile& settings, const StrokeStage& stage, const ScannedFile& file)
        : settings_(settings), stage_(stage), file_(file),
          // A path no file can have: the algorithms read their defaults from it.
          nothing_(settings.path() + L"|") {}

    SettingsReport run();

private:
    void add(size_t position, ReportLine line) { entries_.push_back({position, std::move(line)}); }
    void strayLines();
    void section(const ScannedSection& s, size_t index);
    void keyLines(const ScannedSection& s, const std::vector<ReadKey>& keys, const std::string& unknownKey);
    std::vector<ReadKey> fixedKeys(const std::wstring& section) const;
    void deviceSection(const ScannedSection& s, bool seen);
    std::vector<ReadKey> deviceKeys(const std::wstring& section, const StrokeAlgorithm* created,
                                    const StrokeAlgorithm* registered) const;
    std::string sectionNote(const std::wstring& section) const;
    bool seenByStage(const ScannedSection& s);

    Verdict switchKey(const std::wstring& section, const std::wstring& key, bool present) const;
    Verdict levelKey(bool present) const;
    Verdict pathKey(bool present) const;
    Verdict algorithmKey(const std::wstring& section, const StrokeAlgorithm* created,
                         const StrokeAlgorithm* registered, bool present) const;
    struct FactorReading {
        // A double takes a float and a 32-bit integer alike without loss, so factorKey can compare
        // the two values exactly for both kinds of factor.
        double used, read;
        ReadState state;
        // The words for a number out of range, as the limit differs between a float and an integer
        // factor.
        const char* range;
    };
    bool factorReading(const std::wstring& section, const StrokeAlgorithm* registered, FactorReading& f) const;
    Verdict factorKey(const std::wstring& section, const StrokeAlgorithm* registered, bool present) const;
    Verdict factorsKey(const std::wstring& section, const StrokeAlgorithm* registered, bool present) const;

    const SettingsFile& settings_;
    const StrokeStage& stage_;
    const ScannedFile& file_;
    SettingsFile nothing_;
    // Each report line with the place in the file it sorts by. Lines for absent keys have no line
    // of their own and borrow the place of a neighbour.
    std::vector<std::pair<size_t, ReportLine>> entries_;
    std::map<std::wstring, size_t> unseenNames_;  // section names the stage has not been matched with yet
    // How many section names the settings gave; deviceSection holds it against the number of
    // sections scanned.
    size_t listedNames_ = 0;
};

const wchar_t* const fixedSections[] = {L"log", L"performance", L"stroke"};

SettingsReport Checker::run() {
    std::vector<std::wstring> names = settings_.getSectionNames();
    listedNames_ = names.size();
    // Counted per name, as the same name can be listed more than once and each section in the file
    // uses up one.
    for (const std::wstring& name : names) ++unseenNames_[name];
    strayLines();
    // Starts at 1 because entry 0 holds the lines in front of the first section, which strayLines
    // reports. The order matters: seenByStage uses up the names as the sections go by.
    for (size_t i = 1; i < file_.sections.size(); ++i) section(file_.sections[i], i);
    for (const wchar_t* name : fixedSections) {
        bool written = std::any_of(file_.sections.begin() + 1, file_.sections.end(),
                                   [&](const ScannedSection& s) { return sameName(s.name, name); });
        if (written) continue;
        // The highest position puts absent sections behind everything the file contains.
        const size_t last = std::numeric_limits<size_t>::max();
        add(last, {0, false, "[" + shownText(name) + "]", "not in the file", "", sectionNote(name)});
        for (const ReadKey& key : fixedKeys(name)) {
            Verdict v = key.evaluate(false);
            add(last, {0, true, shownText(key.name), v.result, v.problem, v.note});
        }
    }
    // The sort has to be stable: entries with equal positions stay as they were added, which keeps
    // a header in front of its absent keys. It also moves the lines from strayLines, added first,
    // to where they stand in the file.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    SettingsReport report;
    for (auto& entry : entries_) report.lines.push_back(std::move(entry.second));
    // The nameless first entry is not a section of the file.
    report.sections = file_.sections.size() - 1;
    return report;
}

void Checker::strayLines() {
    for (const ScannedKey& k : file_.sections[0].keys)
        add(k.line, {k.line, false, shownText(k.name) + (k.hasEquals ? "=" + shownText(k.value) : ""), "not read",
                     "in front of the first section", ""});
    for (const ScannedKey& k : file_.brokenHeaders)
        add(k.line, {k.line, false, shownText(k.name), "not read",
                     "no closing \"]\": not a section; the lines after it belong to the section before", ""});
}

// Takes the first case that fits: a repeat of an earlier section, a device section, a fixed one,
// or an unknown one. For a repeat and an unknown section the keys are listed as not read without a
// problem of their own, so the fault counts once, at the header.
void Checker::section(const ScannedSection& s, size_t index) {
    ReportLine header{s.line, false, "[" + shownText(s.name) + "]", "", "", ""};
    for (size_t i = 1; i < index; ++i) {
        if (!sameName(file_.sections[i].name, s.name)) continue;
        header.result = "not read";
        header.problem = "[" + shownText(file_.sections[i].name) + "] begins at line " +
                         std::to_string(file_.sections[i].line) + ": only the first is read";
        add(s.line, header);
        keyLines(s, {}, "");
        // The answer is not needed, but the call takes the name off the count, which keeps it in
        // step with the sections passed so far.
        if (StrokeStage::isDeviceSection(s.name)) seenByStage(s);
        return;
    }
    if (StrokeStage::isDeviceSection(s.name)) {
        deviceSection(s, seenByStage(s));
        return;
    }
    for (const wchar_t* name : fixedSections) {
        if (!sameName(s.name, name)) continue;
        // Passes the spelling from fixedSections, not the file's, because sectionNote and
        // fixedKeys compare exactly.
        header.note = sectionNote(name);
        add(s.line, header);
        keyLines(s, fixedKeys(name), "unknown key");
        return;
    }
    header.result = "not read";
    header.problem = "unknown section";
    add(s.line, header);
    keyLines(s, {}, "");
}

// Sections are matched with the stage's list of names in file order; one
// missing from it was never loaded.
bool Checker::seenByStage(const ScannedSection& s) {
    // Looked up by exact spelling, unlike sameName. A name listed twice gives true for two calls
    // and false for the third.
    auto found = unseenNames_.find(s.name);
    if (found == unseenNames_.end() || found->second == 0) return false;
    --found->second;
    return true;
}

// Judges the key lines of one section against the keys that are read there, then adds the keys
// that have no line. An empty `unknownKey` means that lines matching no key are listed as not read
// but are no problem.
void Checker::keyLines(const ScannedSection& s, const std::vector<ReadKey>& keys, const std::string& unknownKey) {
    // The line each key was first found on; 0 stands for not found, as scanned lines count from 1.
    std::vector<size_t> firstLine(keys.size(), 0);
    // Ends at the last key line, or stays at the header if there are none, so the absent keys
    // added below sort behind the section and in front of the next one.
    size_t position = s.line;
    for (const ScannedKey& k : s.keys) {
        position = k.line;
        ReportLine line{k.line, true, shownText(k.name) + (k.hasEquals ? "=" + shownText(k.value) : ""), "", "", ""};
        auto spec = std::find_if(keys.begin(), keys.end(), [&](const ReadKey& r) { return sameName(r.name, k.name); });
        if (spec == keys.end()) {
            line.result = "not read";
            if (!unknownKey.empty()) line.problem = k.hasEquals ? unknownKey : "not a key=value line";
            add(k.line, line);
            continue;
        }
        // A reference into firstLine, so setting it below both marks later duplicates and keeps
        // the key out of the loop over absent keys.
        size_t& first = firstLine[static_cast<size_t>(spec - keys.begin())];
        if (first != 0) {
            line.result = "not read";
            line.problem = "the key is also at line " + std::to_string(first) + ": only the first is read";
            add(k.line, line);
            continue;
        }
        first = k.line;
        Verdict v = spec->evaluate(true);
        line.result = v.result;
        line.note = v.note;
        // The reader gives at most 1023 characters, trimmed again.
        const std::wstring expected = trim(k.value.substr(0, 1023));
        // Asks the library for the same key, so that a line the scan splits differently from the
        // reader is reported instead of being explained wrongly.
        const std::wstring actual = settings_.getString(s.name, spec->name);
        if (!k.hasEquals) addReason(line.problem, "no \"=\": the key reads as empty");
        if (k.value.size() > 1023) addReason(line.problem, "longer than 1023 characters: the rest is not read");
        if (actual != expected) addReason(line.problem, "the library reads \"" + shownText(actual) + "\" here");
        // Added last, so what is wrong with the line itself comes before what is wrong with its
        // value.
        addReason(line.problem, v.problem);
        add(k.line, line);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        if (firstLine[i] != 0) continue;
        Verdict v = keys[i].evaluate(false);
        add(position, {0, true, shownText(keys[i].name), v.result, v.problem, v.note});
    }
}

std::vector<ReadKey> Checker::fixedKeys(const std::wstring& section) const {
    // The section is captured by value because the evaluators run after fixedKeys has returned;
    // `key` points to a string literal, which lasts.
    auto flag = [this, section](const wchar_t* key) {
        return ReadKey{key, [this, section, key](bool present) { return switchKey(section, key, present); }};
    };
    if (section == L"log")
        return {flag(L"on"), flag(L"ods"), flag(L"file"),
                {L"level", [this](bool present) { return levelKey(present); }},
                {L"file_path", [this](bool present) { return pathKey(present); }}};
    if (section == L"performance") return {flag(L"on")};
    // Whatever is neither log nor performance gets the stroke keys, so only names from
    // fixedSections may be passed in.
    return {flag(L"on"), flag(L"save")};
}

std::string Checker::sectionNote(const std::wstring& section) const {
    if (section == L"log") {
        bool on = settings_.getBool(L"log", L"on"), ods = settings_.getBool(L"log", L"ods");
        bool file = settings_.getBool(L"log", L"file");
        bool path = !settings_.getString(L"log", L"file_path").empty();
        // The first note that fits wins: with the log off and file on but no path, only the
        // switched-off log is mentioned, as the path does not matter then.
        if (!on && (ods || file)) return "the log is off (on): ods and file do nothing";
        if (on && file && !path) return "file is on but there is no file_path: no log file";
        if (on && !ods && !file) return "the log is on but neither ods nor file: nothing is logged";
    }
    if (section == L"stroke" && settings_.getBool(L"stroke", L"save") && !settings_.getBool(L"stroke", L"on"))
        return "save without on: no strokes are recorded";
    return "";
}

// The value comes from the library's reader, and its state tells why. An empty key is simply the
// default, while text the reader does not know as a word is a problem.
Verdict Checker::switchKey(const std::wstring& section, const std::wstring& key, bool present) const {
    Reading<bool> r = settings_.boolReading(section, key);
    Verdict v{r.value ? "true" : "false", "", ""};
    if (r.state == ReadState::Empty) v.result += defaulted(present);
    if (r.state == ReadState::NotAWord)
        v.problem = "not a yes or no word: reads as false (yes, true, 1 and on are true)" +
                    commentHint(settings_.getString(section, key));
    return v;
}

Verdict Checker::levelKey(bool present) const {
    std::wstring text = settings_.getString(L"log", L"level");
    Verdict v{levelName(logLevelFrom(text)), "", ""};
    if (text.empty())
        v.result += defaulted(present);
    else if (lstrcmpiW(text.c_str(), toWide(v.result).c_str()) != 0)
        v.problem = "not debug, info, warn or error: reads as info" + commentHint(text);
    return v;
}

Verdict Checker::pathKey(bool present) const {
    std::wstring text = settings_.getString(L"log", L"file_path");
    if (text.empty()) return {"none" + defaulted(present), "", ""};
    Verdict v{shownText(text, 200), "", ""};
    const size_t slash = text.find_last_of(L"\\/");
    // A path without a slash has no folder part, and the folder is then empty.
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : text.substr(0, slash);
    if (text.find(L"%pid%") != std::wstring::npos || text.find(L"%pname%") != std::wstring::npos)
        v.note = "%pid% and %pname% become each program's process id and name";
    // A folder with a placeholder in it is known only once a program fills it in, so it is not
    // looked up. For "C:\logs\%pid%.txt" the folder is "C:\logs" and is checked; for
    // "C:\%pname%\a.txt" it is not.
    if (folder.find(L"%p") == std::wstring::npos && !logFolderExists(toNarrow(text)))
        addReason(v.note, "its folder does not exist here: no log file would be made");
    return v;
}

void Checker::deviceSection(const ScannedSection& s, bool seen) {
    // What follows the four characters of "dev." is the model. substr throws on a shorter name, so
    // only names that isDeviceSection accepted may come here.
    const std::wstring model = s.name.substr(4);
    ReportLine header{s.line, false, "[" + shownText(s.name) + "]", "", "", ""};
    if (!isModelNumber(model)) {
        header.problem = "a model number is written in decimal, without sign or leading zeros, within 32 bits";
        // Suggests the name without its leading zeros if that makes a model number: "007" leads to
        // [dev.7]. "000" and "12x" get no suggestion.
        size_t digits = model.find_first_not_of(L'0');
        if (model.size() > 1 && digits != std::wstring::npos && isModelNumber(model.substr(digits)))
            header.problem += ": [dev." + shownText(model.substr(digits)) + "]";
    }
    if (!seen) {
        header.result = "not read";
        // The + 1 stands for the nameless first entry of the scan. Four sections make 5 entries;
        // with only 3 names listed, 3 + 1 < 5 shows that the list came out short.
        addReason(header.problem, listedNames_ + 1 < file_.sections.size()
                                      ? "beyond the first 2048 characters of section names: the library does not see it"
                                      : "the library does not see this section");
        add(s.line, header);
        keyLines(s, {}, "");
        return;
    }
    const std::unique_ptr<StrokeAlgorithm> created = createAlgorithm(settings_.getString(s.name, L"algorithm"));
    // `created` is what the section's text asks for, `registered` what the stage holds for the
    // model. If their ids differ, the stage's algorithm does not come from this text, so
    // `registered` is cleared; from here on null means the pass-through.
    const StrokeAlgorithm* registered = stage_.registered(model);
    if (registered && (!created || registered->id() != created->id())) registered = nullptr;
    const std::string gets = registered ? algorithmName(*registered) : std::string("the pass-through");
    header.result = isModelNumber(model) ? "tablet model " + shownText(model) + " gets " + gets : "matches no tablet";
    add(s.line, header);
    // An algorithm name that is set but unknown leaves this empty: algorithmKey already reports
    // it, and the other keys should not repeat it.
    std::string unknownKey = created ? algorithmName(*created) + " reads no such key"
                                     : settings_.getString(s.name, L"algorithm").empty()
                                           ? "no algorithm: the section does nothing"
                                           : "";
    // The evaluators keep plain pointers to the algorithms; `created` lives until keyLines has run
    // them all.
    keyLines(s, deviceKeys(s.name, created.get(), registered), unknownKey);
}

std::vector<ReadKey> Checker::deviceKeys(const std::wstring& section, const StrokeAlgorithm* created,
                                         const StrokeAlgorithm* registered) const {
    std::vector<ReadKey> keys = {{L"algorithm", [=](bool present) {
                                      return algorithmKey(section, created, registered, present);
                                  }}};
    // Chosen by what the text asks for, not by what the stage uses, so the factor line of an
    // unused algorithm is still a known key. A cast of null gives null, so an unknown algorithm
    // leaves only the algorithm key.
    if (dynamic_cast<const SharpenEnd3*>(created) || dynamic_cast<const CurveDown*>(created))
        keys.push_back({L"factor", [=](bool present) { return factorKey(section, registered, present); }});
    if (dynamic_cast<const SharpenEnd4*>(created))
        keys.push_back({L"factors", [=](bool present) { return factorsKey(section, registered, present); }});
    return keys;
}

Verdict Checker::algorithmKey(const std::wstring& section, const StrokeAlgorithm* created,
                              const StrokeAlgorithm* registered, bool present) const {
    std::wstring text = settings_.getString(section, L"algorithm");
    if (text.empty()) return {"none" + defaulted(present), "", "the section is skipped"};
    if (!created) return {"not used", "unknown algorithm: not " + algorithmList(), ""};
    std::string name = algorithmName(*created);
    // No problem is given here; for sharpen_end4, factorsKey goes on to tell which number is to
    // blame.
    if (!registered) return {name + ", not used", "", ""};
    return {name, "", ""};
}

// The factor the stage's algorithm uses, beside what the reader read.
bool Checker::factorReading(const std::wstring& section, const StrokeAlgorithm* registered, FactorReading& f) const {
    // A null `registered` fails both casts and ends in false, which factorKey shows as not read.
    if (auto* sharpen = dynamic_cast<const SharpenEnd3*>(registered)) {
        SharpenEnd3 fresh;
        // Initialised from the path that cannot exist, `fresh` holds the built-in default, which
        // is handed to the reader as its fallback.
        fresh.init(nothing_, section);
        Reading<float> r = settings_.floatReading(section, L"factor", fresh.factor());
        f = {sharpen->factor(), r.value, r.state, "too large or too small for a float"};
        return true;
    }
    if (auto* curve = dynamic_cast<const CurveDown*>(registered)) {
        CurveDown fresh;
        fresh.init(nothing_, section);
        Reading<int32_t> r = settings_.intReading(section, L"factor");
        // intReading is given no fallback, so for an empty key the default is filled in here.
        f = {static_cast<double>(curve->factor()), r.state == ReadState::Empty ? double(fresh.factor()) : r.value,
             r.state, "beyond 32 bits"};
        return true;
    }
    return false;
}

// The stage's algorithm tells the factor it uses; the reader tells why.
Verdict Checker::factorKey(const std::wstring& section, const StrokeAlgorithm* registered, bool present) const {
    FactorReading f{};
    if (!factorReading(section, registered, f)) return {"not read", "", ""};
    Verdict v{shownNumber(f.used), "", ""};
    switch (f.state) {
    case ReadState::Empty: v.result += defaulted(present); break;
    case ReadState::NotANumber: v.result += " (default)"; v.problem = "not a number"; break;
    case ReadState::OutOfRange: v.result += " (default)"; v.problem = f.range; break;
    case ReadState::TextAfter:
        v.problem = "only " + shownNumber(f.read) + " is read, the rest is ignored";
        if (settings_.getString(section, L"factor").find(L',') != std::wstring::npos)
            v.problem += " (the decimal point is \".\")";
        break;
    default: break;
    }
    // Only when a number was read can a difference mean that the algorithm limited it. If 50 was
    // read and 10 is used, the text says 50 is kept at the highest, 10. It is added to the problem
    // because trailing text may have been reported already.
    bool numberRead = f.state == ReadState::Read || f.state == ReadState::TextAfter;
    if (numberRead && f.used != f.read)
        addReason(v.problem, "out of range: " + shownNumber(f.read) + " is kept at the " +
                                 (f.used < f.read ? "highest, " : "lowest, ") + shownNumber(f.used));
    return v;
}

Verdict Checker::factorsKey(const std::wstring& section, const StrokeAlgorithm* registered, bool present) const {
    if (auto* sharpen = dynamic_cast<const SharpenEnd4*>(registered)) {
        const auto& f = sharpen->factors();
        return {shownNumber(f[0]) + ", " + shownNumber(f[1]) + ", " + shownNumber(f[2]), "", ""};
    }
    const std::string unused = "not used: the tablet gets the pass-through";
    std::wstring text = settings_.getString(section, L"factors");
    if (text.empty())
        return {unused, std::string(present ? "empty" : "not set") + ": sharpen_end4 needs three numbers above 0", ""};
    std::vector<std::wstring> parts = split(text, L',');
    if (parts.size() != 3)
        return {unused, counted(parts.size(), "number") + ": sharpen_end4 needs exactly three, above 0", ""};
    for (size_t i = 0; i < 3; ++i) {
        if (parseFloat(parts[i], 0.0f) > 0.0f) continue;
        return {unused, "number " + std::to_string(i + 1) + " (\"" + shownText(trim(parts[i])) + "\") is not above 0",
                ""};
    }
    return {unused, "not usable", ""};
}

} // namespace

// The stage has to be loaded from the same settings, and the scan made of the same file, or the
// comparison says nothing. The Checker lasts for this call only.
SettingsReport checkSettings(const SettingsFile& settings, const StrokeStage& stage, const ScannedFile& file) {
    return Checker(settings, stage, file).run();
}

} // namespace WT
