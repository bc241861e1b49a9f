/*
 * Turns stroke algorithms and tablet model names into the short texts the settings tool shows. A
 * name is found by building the factory's algorithms in turn until one has the same id, so the
 * factory's list is the one source of names; an id it does not know is shown as a number. The
 * details come from casts to the concrete classes, which hand out the factors in use.
 */
#include "settings/AlgorithmText.h"

#include "settings/ShownText.h"
#include "stroke/AlgorithmFactory.h"
#include "stroke/CurveDown.h"
#include "stroke/FlatternEnd.h"
#include "stroke/ForwardTail.h"
#include "stroke/SharpenEnd3.h"
#include "stroke/SharpenEnd4.h"

#include <cstdint>
#include <vector>

namespace WT {

std::string algorithmName(const StrokeAlgorithm& algorithm) {
    for (const std::wstring& name : algorithmNames())
        if (createAlgorithm(name)->id() == algorithm.id()) return shownText(name);
    return "algorithm " + std::to_string(algorithm.id());
}

std::string algorithmDetail(const StrokeAlgorithm& algorithm) {
    if (auto* a = dynamic_cast<const SharpenEnd3*>(&algorithm)) return "factor=" + shownNumber(a->factor());
    if (auto* a = dynamic_cast<const CurveDown*>(&algorithm)) return "factor=" + std::to_string(a->factor());
    if (auto* a = dynamic_cast<const SharpenEnd4*>(&algorithm)) {
        const auto& f = a->factors();
        return "factors=" + shownNumber(f[0]) + ", " + shownNumber(f[1]) + ", " + shownNumber(f[2]);
    }
    if (dynamic_cast<const FlatternEnd*>(&algorithm)) return "softens a sudden drop at the end";
    if (dynamic_cast<const ForwardTail*>(&algorithm)) return "moves the lift-off point only";
    return "pressure unchanged";
}

std::string algorithmList() {
    std::string list;
    std::vector<std::wstring> names = algorithmNames();
    for (size_t i = 0; i < names.size(); ++i)
        list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + shownText(names[i]);
    return list;
}

bool isModelNumber(const std::wstring& key) {
    // At most ten digits get past this test, so n stays below 10^10 and cannot wrap in 64 bits.
    // "4294967295" passes and "4294967296" fails at the end; "0" passes, "07" does not.
    if (key.empty() || key.size() > 10 || (key.size() > 1 && key[0] == L'0')) return false;
    uint64_t n = 0;
    for (wchar_t c : key) {
        if (c < L'0' || c > L'9') return false;
        n = n * 10 + static_cast<uint64_t>(c - L'0');
    }
    return n <= 0xFFFFFFFFu;
}

} // namespace WT
