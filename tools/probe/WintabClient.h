// The Wintab calls the probe makes, taken from the loaded library by name,
// and the packet it asks for: every field, in the standard order.
#pragma once

#include "common/OurLibrary.h"
#include "frame/Wintab.h"

#include <cstdint>
#include <string>

namespace WT {

struct ProbePacket {
    uintptr_t context;  // an HCTX: 8 bytes in a 64-bit program, which pads the record to 80
    uint32_t status;
    uint32_t time;
    uint32_t changed;
    uint32_t serial;
    uint32_t cursor;
    uint32_t buttons;
    int32_t x;
    int32_t y;
    int32_t z;
    uint32_t normalPressure;
    uint32_t tangentPressure;
    int32_t azimuth;
    int32_t altitude;
    int32_t twist;
    int32_t pitch;
    int32_t roll;
    int32_t yaw;
};
static_assert(sizeof(ProbePacket) == (sizeof(void*) == 8 ? 80 : 72), "all fourteen fields");

constexpr WTPKT probePacketData = 0x3FFF;  // PK_CONTEXT .. PK_ROTATION

struct WintabClient {
    using InfoAFn = UINT(WINAPI*)(UINT, UINT, LPVOID);
    using InfoWFn = UINT(WINAPI*)(UINT, UINT, LPVOID);
    using OpenAFn = HCTX(WINAPI*)(HWND, LPLOGCONTEXTA, BOOL);
    using OpenWFn = HCTX(WINAPI*)(HWND, LPLOGCONTEXTW, BOOL);
    using GetWFn = BOOL(WINAPI*)(HCTX, LPLOGCONTEXTW);
    using CloseFn = BOOL(WINAPI*)(HCTX);
    using PacketsGetFn = int(WINAPI*)(HCTX, int, LPVOID);

    InfoAFn infoA = nullptr;
    InfoWFn infoW = nullptr;
    OpenAFn openA = nullptr;
    OpenWFn openW = nullptr;
    GetWFn getW = nullptr;
    CloseFn close = nullptr;
    PacketsGetFn packetsGet = nullptr;
    bool ansi = false;

    // Names the first missing export, or returns an empty text.
    std::string bind(const OurLibrary& library) {
        infoA = library.function<InfoAFn>("WTInfoA");
        infoW = library.function<InfoWFn>("WTInfoW");
        openA = library.function<OpenAFn>("WTOpenA");
        openW = library.function<OpenWFn>("WTOpenW");
        getW = library.function<GetWFn>("WTGetW");
        close = library.function<CloseFn>("WTClose");
        packetsGet = library.function<PacketsGetFn>("WTPacketsGet");
        if (!infoA) return "WTInfoA";
        if (!infoW) return "WTInfoW";
        if (!openA) return "WTOpenA";
        if (!openW) return "WTOpenW";
        if (!getW) return "WTGetW";
        if (!close) return "WTClose";
        if (!packetsGet) return "WTPacketsGet";
        return {};
    }

    UINT info(UINT category, UINT index, void* output) const {
        return ansi ? infoA(category, index, output) : infoW(category, index, output);
    }
};

} // namespace WT
