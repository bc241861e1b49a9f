// The tablet description handed over by the driver; it heads the shared
// context region. Only six fields are read, the rest is carried.
#pragma once

#include <cstddef>
#include <cstdint>

struct TabletInfo {
    uint32_t deviceId;
    uint8_t unread4[4];
    uint32_t maxX;
    uint32_t maxY;
    uint16_t maxPressure;
    uint8_t unread18[2];
    uint16_t reportRate;
    uint8_t unread22[3];
    uint8_t debugOutput;
    uint8_t unread26[194];
};

static_assert(sizeof(TabletInfo) == 220, "TabletInfo is 55 words");
static_assert(offsetof(TabletInfo, deviceId) == 0, "");
static_assert(offsetof(TabletInfo, maxX) == 8, "");
static_assert(offsetof(TabletInfo, maxY) == 12, "");
static_assert(offsetof(TabletInfo, maxPressure) == 16, "");
static_assert(offsetof(TabletInfo, reportRate) == 20, "");
static_assert(offsetof(TabletInfo, debugOutput) == 25, "");
