/*
 * Routes each pen report through the algorithm registered for its tablet, then through the
 * recorder to the producer. load fills the map from the settings, and put looks the tablet up by
 * its deviceId in decimal, falling back to the pass-through.
 */
#include "stroke/StrokeStage.h"

#include "diag/LogCalls.h"
#include "frame/SettingsFile.h"
#include "stroke/AlgorithmFactory.h"

namespace WT {

bool StrokeStage::isDeviceSection(const std::wstring& name) {
    static const wchar_t prefix[] = L"dev.";
    if (name.size() < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        wchar_t c = name[i];
        // Folds ASCII letters only, so the result does not depend on the locale.
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void StrokeStage::load(const SettingsFile& settings) {
    for (const std::wstring& name : settings.getSectionNames()) {
        if (!isDeviceSection(name)) continue;
        std::wstring value = settings.getString(name, L"algorithm");
        if (value.empty()) continue;
        std::unique_ptr<StrokeAlgorithm> algorithm = createAlgorithm(value);
        if (!algorithm) continue;
        // A section refused here, or skipped above, registers nothing; an algorithm already stored
        // under its key stays.
        if (!algorithm->init(settings, name)) {
            logDebug("stroke algorithm init failed");
            continue;
        }
        // Read before the move below leaves algorithm null.
        uint32_t id = algorithm->id();
        // "dev.123" is stored as "123". The key must equal the decimal deviceId exactly, so
        // "dev.0123" would not serve tablet 123. Loading a key again destroys the previous
        // algorithm along with the points it held.
        algorithms_[name.substr(4)] = std::move(algorithm);
        logDebug("Stroke algorithm(id=%d) init successful.", static_cast<int>(id));
    }
}

StrokeAlgorithm* StrokeStage::findAlgorithm(const TabletInfo* tabletInfo) const {
    if (!tabletInfo) return nullptr;
    return registered(std::to_wstring(tabletInfo->deviceId));
}

StrokeAlgorithm* StrokeStage::registered(const std::wstring& key) const {
    auto found = algorithms_.find(key);
    return found == algorithms_.end() ? nullptr : found->second.get();
}

void StrokeStage::put(const TabletInfo* tabletInfo, const PenReport& report, IWTPutter& producer) {
    // Set before process, which may release points during the call. The observer keeps the pointer
    // until the next put replaces it.
    observer_.setNext(&producer);
    StrokeAlgorithm* algorithm = findAlgorithm(tabletInfo);
    if (!algorithm) algorithm = &defaultAlgorithm_;
    StrokePoint point{};
    point.report = report;
    point.report.reserved = 0;
    // Kept apart because algorithms rewrite report.pressure, while the logs still show the
    // received value.
    point.receivedPressure = report.pressure;
    algorithm->process(observer_, point);
}

void StrokeStage::clear() {
    // Points still held in a window are destroyed with their algorithm and do not reach the
    // producer.
    algorithms_.clear();
    observer_.clear();
}

} // namespace WT
