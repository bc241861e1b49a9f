// A stroke algorithm: sees every pen report of its tablet model and hands
// points on, possibly later and with a rewritten pressure.
#pragma once

#include "stroke/StrokePoint.h"

#include <cstdint>
#include <string>

class SettingsFile;

namespace WT {

class StrokeAlgorithm {
public:
    explicit StrokeAlgorithm(uint32_t id) : id_(id) {}
    virtual ~StrokeAlgorithm() = default;
    StrokeAlgorithm(const StrokeAlgorithm&) = delete;
    StrokeAlgorithm& operator=(const StrokeAlgorithm&) = delete;

    // Reads the algorithm's keys from its section; false: not usable.
    virtual bool init(const SettingsFile& settings, const std::wstring& section) = 0;
    // Takes one point; passes zero or more points to sink, in order.
    virtual uint32_t process(IWTPutter& sink, const StrokePoint& point) = 0;

    uint32_t id() const { return id_; }

private:
    uint32_t id_;
};

} // namespace WT
