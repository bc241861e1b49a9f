// The driver's pen report, as it crosses qx_wintab_Put.
#pragma once

#include <cstddef>
#include <cstdint>

struct PenReport {
    uint32_t x;
    uint32_t y;
    uint32_t carried8;   // passed through, never stored in a packet
    uint32_t carried12;  // passed through, never stored in a packet
    uint32_t pressure;   // 0: the pen does not touch
    int8_t tiltX;
    int8_t tiltY;
    uint8_t buttons;
    uint8_t reserved;
};

static_assert(sizeof(PenReport) == 24, "");
static_assert(offsetof(PenReport, x) == 0, "");
static_assert(offsetof(PenReport, y) == 4, "");
static_assert(offsetof(PenReport, carried8) == 8, "");
static_assert(offsetof(PenReport, carried12) == 12, "");
static_assert(offsetof(PenReport, pressure) == 16, "");
static_assert(offsetof(PenReport, tiltX) == 20, "");
static_assert(offsetof(PenReport, tiltY) == 21, "");
static_assert(offsetof(PenReport, buttons) == 22, "");
static_assert(offsetof(PenReport, reserved) == 23, "");
