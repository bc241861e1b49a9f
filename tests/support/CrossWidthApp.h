// A Wintab application as the cross-width tests run it, in the test program
// or in the helper of the other width: a foreground window with an open
// context, its Wintab messages, and its packets read into records declared as
// an application declares them, so the layout is this width's own.
#pragma once

#include "common/PlainWindow.h"
#include "contexts/ContextApi.h"
#include "delivery/PacketFunctions.h"
#include "support/FullPacket.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace WT {

// lcPktData 0x15F7: the fields of the default context, as a drawing program
// asks for them. In a 64-bit process the record is padded to 56 bytes.
struct DefaultPacket {
    HCTX pkContext;
    UINT pkStatus;
    DWORD pkTime;
    UINT pkSerialNumber;
    UINT pkCursor;
    DWORD pkButtons;
    LONG pkX;
    LONG pkY;
    UINT pkNormalPressure;
    int orAzimuth;
    int orAltitude;
    int orTwist;
};

static_assert(sizeof(DefaultPacket) == (sizeof(void*) == 8 ? 56 : 48), "");

constexpr UINT fullPacketData = 0x3FFF;
constexpr UINT defaultPacketData = 0x15F7;

// The input area and screen the test contexts map between.
constexpr LONG crossInExt = 10000;
constexpr LONG crossOutExtX = 2000, crossOutExtY = 1000;

inline const char* wintabMessageName(UINT offset) {
    static const char* names[] = {"PACKET", "CTXOPEN", "CTXCLOSE", "CTXUPDATE",
                                  "CTXOVERLAP", "PROXIMITY", "INFOCHANGE", "CSRCHANGE"};
    return offset < 8 ? names[offset] : "OTHER";
}

class CrossWidthApp {
public:
    // What a program does with the window it made: the helper ends, a test
    // ends its test, when there is none (the environment is not ready).
    using WindowCheck = HWND (*)(HWND);
    explicit CrossWidthApp(WindowCheck windowOrNotReady) : windowOrNotReady_(windowOrNotReady) {}

    // Opens a context for a new foreground window; false if anything failed.
    bool open(const wchar_t* title, UINT pktData, UINT options = CXO_MESSAGES | CXO_CSRMESSAGES) {
        pktData_ = pktData;
        window_ = windowOrNotReady_(makePlainWindow(L"WTCrossWidthApp", title));
        ShowWindow(window_, SW_SHOW);
        SetForegroundWindow(window_);
        LOGCONTEXTW lc{};
        lstrcpynW(lc.lcName, title, LC_NAMELEN);
        lc.lcOptions = options;
        lc.lcMsgBase = WT_DEFBASE;
        lc.lcPktData = pktData;
        lc.lcInExtX = lc.lcInExtY = crossInExt;
        lc.lcOutExtX = crossOutExtX;
        lc.lcOutExtY = crossOutExtY;
        context_ = WTOpenW(window_, &lc, TRUE);
        messages(); // what opening posted
        return context_ != nullptr && GetForegroundWindow() == window_;
    }

    HCTX context() const { return context_; }
    HWND window() const { return window_; }
    // The window's value as every process stores it: 32 bits, sign-extended.
    long long windowValue() const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window_)); }

    // The Wintab messages queued for our window, oldest first, as
    // "<NAME> <wParam> <lParam>".
    std::vector<std::string> messages() {
        std::vector<std::string> seen;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd == window_ && m.message >= WT_DEFBASE && m.message <= WT_DEFBASE + 7) {
                char line[96];
                std::snprintf(line, sizeof line, "%s %llu %lld", wintabMessageName(m.message - WT_DEFBASE),
                              static_cast<unsigned long long>(m.wParam), static_cast<long long>(m.lParam));
                seen.push_back(line);
            } else {
                DispatchMessageW(&m);
            }
        }
        return seen;
    }

    // Up to n packets taken with WTPacketsGet, one line each; a last line
    // tells whether the record after the last packet stayed untouched.
    std::vector<std::string> packets(int n) {
        return pktData_ == fullPacketData ? read<FullPacket>(n) : read<DefaultPacket>(n);
    }

private:
    template <class Packet>
    static std::string describe(const Packet& p) {
        char line[200];
        std::snprintf(line, sizeof line, "packet ctx=%llu status=%u serial=%u cursor=%u buttons=%u x=%d y=%d np=%u az=%d alt=%d",
                      static_cast<unsigned long long>(handleValue(p.pkContext)), p.pkStatus, p.pkSerialNumber,
                      p.pkCursor, static_cast<unsigned>(p.pkButtons), static_cast<int>(p.pkX), static_cast<int>(p.pkY),
                      p.pkNormalPressure, p.orAzimuth, p.orAltitude);
        return line;
    }

    template <class Packet>
    std::vector<std::string> read(int n) {
        std::vector<Packet> buffer(static_cast<size_t>(n) + 1);
        std::memset(buffer.data(), 0xEE, buffer.size() * sizeof(Packet));
        int got = WTPacketsGet(context_, n, buffer.data());
        std::vector<std::string> lines;
        for (int i = 0; i < got; ++i) lines.push_back(describe(buffer[static_cast<size_t>(i)]));
        const auto* after = reinterpret_cast<const unsigned char*>(&buffer[static_cast<size_t>(got)]);
        bool untouched = true;
        for (size_t i = 0; i < sizeof(Packet); ++i) untouched = untouched && after[i] == 0xEE;
        lines.push_back(std::string("got ") + std::to_string(got) + (untouched ? " clean" : " overrun"));
        return lines;
    }

    WindowCheck windowOrNotReady_;
    HWND window_ = nullptr;
    HCTX context_ = nullptr;
    UINT pktData_ = fullPacketData;
};

} // namespace WT
