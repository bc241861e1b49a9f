/*
 * Turns a settings name into a new stroke algorithm by walking one constant table that pairs each
 * name with a maker function. The same table supplies the list of known names, so a new row serves
 * both lookups.
 */
#include "stroke/AlgorithmFactory.h"

#include "stroke/CurveDown.h"
#include "stroke/FlatternEnd.h"
#include "stroke/ForwardTail.h"
#include "stroke/SharpenEnd3.h"
#include "stroke/SharpenEnd4.h"

#include <windows.h>

namespace WT {

namespace {

template <class Algorithm>
std::unique_ptr<StrokeAlgorithm> make() {
    return std::make_unique<Algorithm>();
}

struct FactoryEntry {
    const wchar_t* name;
    std::unique_ptr<StrokeAlgorithm> (*create)();
};

const FactoryEntry factoryTable[] = {
    {L"flattern_end", make<FlatternEnd>},
    {L"sharpen_end3", make<SharpenEnd3>},
    {L"sharpen_end4", make<SharpenEnd4>},
    {L"forward_tail", make<ForwardTail>},
    {L"curve_down", make<CurveDown>},
};

} // namespace

std::unique_ptr<StrokeAlgorithm> createAlgorithm(const std::wstring& name) {
    // lstrcmpiW ignores case, so "Sharpen_End3" finds the "sharpen_end3" row; a name that matches
    // no row falls through to null.
    for (const FactoryEntry& entry : factoryTable)
        if (lstrcmpiW(name.c_str(), entry.name) == 0) return entry.create();
    return nullptr;
}

std::vector<std::wstring> algorithmNames() {
    std::vector<std::wstring> names;
    for (const FactoryEntry& entry : factoryTable) names.emplace_back(entry.name);
    return names;
}

} // namespace WT
