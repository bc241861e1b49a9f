// The per-process answers of WTInfo: one default context, one device and
// twelve cursors, built at the first query from fixed values and from the
// first tablet description found in the shared region.
#pragma once

#include "frame/Wintab.h"
#include "shared/TabletInfo.h"

#include <cstdint>

constexpr int infoTextUnits = 256;
constexpr int infoCursorCount = 12;

struct DeviceInfo {
    wchar_t name[infoTextUnits];
    uint32_t hardware;
    uint32_t nCsrTypes;
    uint32_t firstCsr;
    uint32_t pktRate;
    uint32_t pktData;
    uint32_t pktMode;
    uint32_t csrData;
    uint32_t xMargin;
    uint32_t yMargin;
    uint32_t zMargin;
    AXIS x;
    AXIS y;
    AXIS z;
    AXIS nPressure;
    AXIS tPressure;
    AXIS orientation[3];
    AXIS rotation[3];
    wchar_t pnpId[infoTextUnits];
};

struct CursorInfo {
    wchar_t name[infoTextUnits];
    uint32_t active;
    uint32_t pktData;
    uint8_t buttons;
    uint8_t buttonBits;
    // The button names as a list: each name ends with a zero and the list
    // with one more; the length counts both.
    uint32_t btnNamesLength;   // UTF-16 units
    const wchar_t* btnNames;
    uint8_t buttonMap[32];
    uint8_t sysBtnMap[32];
    uint8_t npButton;
    uint32_t npBtnMarks[2];
    uint8_t tpButton;
    uint32_t tpBtnMarks[2];
    uint32_t physId;
    uint32_t mode;
    uint32_t minPktData;
    uint32_t minButtons;
    uint32_t capabilities;
    uint32_t type;
};

// Builds the tables once per process, however many threads ask at once. The
// tablet-dependent entries are taken from the region at each call until it
// describes a tablet, and kept from then on. `tablet` is the region's
// description (none while the region is unmapped).
void initInfoTables(const TabletInfo* tablet);
// True when the description has a tablet in it: both extents and a pressure
// range.
bool describesTablet(const TabletInfo* info);
// The answer in wide form: its size in bytes; copied only when output is set.
UINT queryInfo(UINT category, UINT index, void* output);
// Rewrites the eight tablet-dependent entries (packet rates, X and Y extents,
// pressure maxima) from a new description; the build flag stays as it is.
void refreshInfoTables(const TabletInfo& info);
