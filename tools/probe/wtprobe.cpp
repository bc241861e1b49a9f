// A Wintab client with a window: prints what WTInfo describes, or opens a
// context in its foreground window and records every message and packet it
// receives to a CSV file and a picture of the strokes.
#include "common/Clock.h"
#include "common/FileVersion.h"
#include "common/NotReady.h"
#include "common/OurLibrary.h"
#include "common/Options.h"
#include "probe/InfoTable.h"
#include "probe/ProbeEvents.h"
#include "probe/StrokeImage.h"
#include "probe/WintabClient.h"

#include "WtVersion.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// The defaults quoted in this text are set in readRecordOptions, so a change there needs one here
// as well.
const wchar_t usage[] =
    L"usage: wtprobe.exe info [--dll PATH] [--ansi]\n"
    L"       wtprobe.exe record [--dll PATH] [--ansi] [--system] [--csv FILE] [--png FILE] [stop options]\n"
    L"  --dll PATH        wintab32.dll by full path (default: the one next to this program, else the system folder's)\n"
    L"  --ansi            use WTInfoA and WTOpenA instead of WTInfoW and WTOpenW\n"
    L"  --system          open a system context (screen coordinates) instead of a digitizing one\n"
    L"  --csv FILE        where the received messages and packets go (default out\\wtprobe.csv)\n"
    L"  --png FILE        where the picture of the strokes goes (default out\\wtprobe.png)\n"
    L"                    (out\\ is made in the current folder when a file goes there by default)\n"
    L"  --png-width N     picture width in pixels (default 800)\n"
    L"  --show N          packets to print at the end (default 5)\n"
    L"  stop options (whichever comes first; closing the window or Ctrl+C also stops):\n"
    L"  --duration MS     run at most this long (default 60000)\n"
    L"  --packets N       stop after N packets\n"
    L"  --idle MS         stop when nothing arrived for MS after the first packet\n";

const wchar_t windowClass[] = L"WtProbeWindow";

// The state of the one recording. It is global because windowProc is called by Windows and gets no
// pointer to it. readRecordOptions sets the limits, openRecording the start time and context, and
// openContext the message base; windowProc then fills in the events until a limit or a close stops
// it.
struct Recording {
    const WT::WintabClient* client = nullptr;
    HCTX context = nullptr;
    UINT msgBase = WT_DEFBASE;
    WT::ProbeEvents events;
    ULONGLONG started = 0;
    ULONGLONG lastEvent = 0;
    ULONGLONG duration = 60000;
    // Zero means no limit, and for idle below too. The duration has no such value: zero there
    // would stop the recording at the first check.
    uint64_t packetLimit = 0;
    ULONGLONG idle = 0;
    bool stopping = false;
    const char* stopReason = "the window was closed";

    // Milliseconds in 32 bits last for about 49 days, far beyond the 24 hours that
    // readRecordOptions names for the duration.
    uint32_t elapsed() const { return static_cast<uint32_t>(GetTickCount64() - started); }

    // Takes packets in batches of up to 64 until the queue gives none: 150 waiting packets come as
    // 64, 64 and 22. A batch shares one clock reading, taken when the batch was received, so equal
    // times in the record do not mean that the pen reported them together. Without an open context
    // it does nothing, which covers timer ticks outside the context's life.
    void drain() {
        WT::ProbePacket buffer[64];
        int n;
        while (context && (n = client->packetsGet(context, 64, buffer)) > 0) {
            const uint64_t received = WT::counterMicroseconds();
            for (int i = 0; i < n && i < 64; ++i) events.packet(elapsed(), received, buffer[i]);
            lastEvent = GetTickCount64();
        }
    }

    // The tests run in order, so the duration is named when several limits are reached together.
    // The packet limit is looked at only between drains, so a recording can hold more than it:
    // with a limit of 10, a batch of 30 is kept whole. Idle time counts only once a packet has
    // come, but Wintab messages restart it too: with 500 ms and the last event at 2000, it stops
    // at 2500.
    void checkStop(HWND window) {
        if (stopping) return;
        ULONGLONG now = GetTickCount64();
        const char* reason = nullptr;
        if (now - started >= duration)
            reason = "the duration is over";
        else if (packetLimit && events.packets() >= packetLimit)
            reason = "enough packets arrived";
        else if (idle && events.packets() > 0 && now - lastEvent >= idle)
            reason = "nothing arrived for the idle time";
        if (reason) {
            // Set before DestroyWindow, which calls windowProc again before it returns; a check
            // made from there then finds the stop already under way.
            stopping = true;
            stopReason = reason;
            DestroyWindow(window);
        }
    }
};

Recording recording;
HWND mainWindow = nullptr;

// Windows calls this on a thread of its own, and a window can be destroyed only by the thread that
// made it. So it just posts WM_CLOSE and leaves the stopping to the message loop. For Ctrl+C,
// returning TRUE keeps the default handler from ending the process before the files are written.
BOOL WINAPI onConsoleControl(DWORD) {
    if (mainWindow) PostMessageW(mainWindow, WM_CLOSE, 0, 0);
    return TRUE;
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Wintab's messages are numbered from a base that the context chooses, so they are matched as
    // a range here and not as cases of the switch. The distance from the base is what gets
    // recorded: msgBase + 1 is stored as 1.
    if (message >= recording.msgBase && message <= recording.msgBase + WT_CSRCHANGE_OFFSET) {
        int offset = static_cast<int>(message - recording.msgBase);
        // Recorded before the drain, so that a packet message stands ahead of the packets it
        // announces.
        recording.events.message(recording.elapsed(), WT::counterMicroseconds(), offset, wParam, lParam);
        recording.lastEvent = GetTickCount64();
        if (offset == WT_PACKET_OFFSET) recording.drain();
        recording.checkStop(window);
        return 0;
    }
    switch (message) {
    // Picks up packets that no message led to, and lets the duration and idle limits work while
    // nothing arrives.
    case WM_TIMER:
        recording.drain();
        recording.checkStop(window);
        return 0;
    // Ctrl+C comes through here as well, so it reports the same reason as closing the window by
    // hand.
    case WM_CLOSE:
        recording.stopReason = "the window was closed";
        recording.stopping = true;
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Makes GetMessageW return 0, which ends the loop in waitForEvents.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

HWND makeWindow() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = windowClass;
    wc.hCursor = LoadCursor(nullptr, IDC_CROSS);
    RegisterClassW(&wc);
    // An error code read after a failed creation then cannot be one left over from an earlier
    // call.
    SetLastError(0);
    HWND window = CreateWindowExW(0, windowClass, L"Wintab probe", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                  640, 480, nullptr, nullptr, wc.hInstance, nullptr);
    if (!window) return nullptr;
    ShowWindow(window, SW_SHOWNORMAL);
    // Windows may refuse the foreground to a program, which is why the ready line in openRecording
    // says whether this worked.
    SetForegroundWindow(window);
    SetFocus(window);
    return window;
}

// The tablet-space context a painting program opens, or the system one.
HCTX openContext(const WT::WintabClient& client, HWND window, bool system) {
    const UINT category = system ? WTI_DEFSYSCTX : WTI_DEFCONTEXT;
    // Generic because the ANSI and wide structures are different types with the same field names.
    auto adjust = [&](auto& lc) {
        if (!system) {
            lc.lcOptions = (lc.lcOptions & ~CXO_SYSTEM) | CXO_MESSAGES | CXO_CSRMESSAGES;
            lc.lcOutOrgX = lc.lcOutOrgY = lc.lcOutOrgZ = 0;
            // Output extents equal to the input extents mean no scaling: an input width of 20000
            // gives x over 20000 units, and packets arrive in the tablet's own resolution. The
            // system context keeps its default mapping instead.
            lc.lcOutExtX = lc.lcInExtX;
            lc.lcOutExtY = lc.lcInExtY;
            lc.lcOutExtZ = lc.lcInExtZ;
        } else {
            lc.lcOptions |= CXO_MESSAGES | CXO_CSRMESSAGES;
        }
        // Must match ProbePacket field for field, because drain reads the packets straight into
        // that structure; another mask would shift the fields.
        lc.lcPktData = WT::probePacketData;
        lc.lcMoveMask = WT::probePacketData;
        lc.lcPktMode = 0;
        if (lc.lcMsgBase == 0) lc.lcMsgBase = WT_DEFBASE;
    };
    if (client.ansi) {
        LOGCONTEXTA lc{};
        // The size is checked before the structure is filled, so a library with a different layout
        // gives a null context instead of writing past lc.
        if (client.infoA(category, 0, nullptr) != sizeof lc || client.infoA(category, 0, &lc) != sizeof lc) return nullptr;
        adjust(lc);
        std::strncpy(lc.lcName, "wtprobe", LC_NAMELEN - 1);
        // Set before the open call, so that messages the opening itself sends to the window are
        // already recognized.
        recording.msgBase = lc.lcMsgBase;
        return client.openA(window, &lc, TRUE);
    }
    LOGCONTEXTW lc{};
    if (client.infoW(category, 0, nullptr) != sizeof lc || client.infoW(category, 0, &lc) != sizeof lc) return nullptr;
    adjust(lc);
    std::wcsncpy(lc.lcName, L"wtprobe", LC_NAMELEN - 1);
    recording.msgBase = lc.lcMsgBase;
    return client.openW(window, &lc, TRUE);
}

// Zero means that the maximum is not known, and the picture then goes by the highest pressure
// received.
uint32_t pressureMaximum(const WT::WintabClient& client) {
    AXIS a{};
    if (client.info(WTI_DEVICES, DVC_NPRESSURE, nullptr) != sizeof a) return 0;
    client.info(WTI_DEVICES, DVC_NPRESSURE, &a);
    return a.axMax > 0 ? static_cast<uint32_t>(a.axMax) : 0;
}

std::string narrow(const std::wstring& text) {
    // A length of -1 counts the terminator too: "abc" measures 4, so the string is made 3 long and
    // the terminator falls on the string's own.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 1 ? bytes - 1 : 0), '\0');
    if (bytes > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], bytes, nullptr, nullptr);
    return out;
}

// What the record verb's options ask for besides the recording's limits.
struct RecordFiles {
    uint32_t pngWidth = 800;
    size_t show = 5;
    std::wstring csvPath, pngPath;
};

// The limits into `recording` and the files' options, or false after saying
// what is wrong.
bool readRecordOptions(WT::Options& options, RecordFiles& files) {
    recording.duration = options.number(L"duration", 60000, 1, 24ull * 3600 * 1000);
    recording.packetLimit = options.number(L"packets", 0, 1, 1ull << 40);
    recording.idle = options.number(L"idle", 0, 1, 24ull * 3600 * 1000);
    files.pngWidth = static_cast<uint32_t>(options.number(L"png-width", 800, 16, 8000));
    files.show = static_cast<size_t>(options.number(L"show", 5, 0, 1000000));
    // Relative to the current folder: under Wine the folder the probe was
    // started from (through drive Z:), so a run from the repository root
    // leaves them in its out/ beside the demo's files.
    files.csvPath = options.text(L"csv", L"out\\wtprobe.csv");
    files.pngPath = options.text(L"png", L"out\\wtprobe.png");
    // The folder is made only when at least one of the two paths is the default, and one that
    // already exists is no error.
    if ((!options.has(L"csv") || !options.has(L"png")) && !CreateDirectoryW(L"out", nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS)
        options.fail(L"cannot make the folder out for the default files; give --csv and --png");
    if (options.ok()) return true;
    std::fwprintf(stderr, L"wtprobe: %ls\n%ls", options.error().c_str(), usage);
    return false;
}

// Opens the context in the probe's window and says it is ready; false when
// the context would not open.
bool openRecording(const WT::WintabClient& client, bool system, LOGCONTEXTW& opened) {
    mainWindow = WT::windowOrEnd(makeWindow());
    // The clocks start before the context opens, so events that come during the opening get times
    // counted from here and not from zero.
    recording.started = recording.lastEvent = GetTickCount64();
    recording.context = openContext(client, mainWindow, system);
    if (!recording.context) {
        std::fprintf(stderr, "%s failed\n", client.ansi ? "WTOpenA" : "WTOpenW");
        DestroyWindow(mainWindow);
        return false;
    }
    // Reads back the context as it was really opened. writeFiles needs these values after the
    // context is closed, so they are kept in the caller's structure.
    client.getW(recording.context, &opened);
    if (opened.lcInExtX == 0 || opened.lcInExtY == 0)
        std::printf("note: no tablet was described when the context opened; positions are raw tablet units\n");
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
    SetTimer(mainWindow, 1, 20, nullptr);
    std::printf("ready: context %u, window %p, foreground %s\n",
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(recording.context)), static_cast<void*>(mainWindow),
                GetForegroundWindow() == mainWindow ? "yes" : "no");
    // Output to a pipe or file is buffered, so without this a program waiting for the ready line
    // would not see it until much later.
    std::fflush(stdout);
    return true;
}

// Runs the window's messages until the recording stops, then closes the context.
void waitForEvents(const WT::WintabClient& client) {
    MSG msg;
    // Ends on WM_QUIT, which gives 0, and also on an error, which gives -1.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    client.close(recording.context);
    recording.context = nullptr;
}

void printReceived(const WT::ProbeEvents& events, size_t show) {
    std::printf("stopped: %s after %.1f s\n", recording.stopReason, recording.elapsed() / 1000.0);
    std::printf("received: packets=%zu messages=%zu", events.packets(), events.messages());
    for (const auto& [name, count] : events.messageCounts()) std::printf(" %s=%zu", name.c_str(), count);
    std::printf("\n");
    if (events.dropped()) std::printf("note: %zu events beyond the kept limit are not in the files\n", events.dropped());
    size_t shown = 0;
    for (const WT::ProbeEvent& e : events.events()) {
        if (e.message >= 0) continue;
        // Counts packets only, as messages were skipped above. With show at 5 the sixth packet
        // ends the loop, and with 0 nothing is printed.
        if (shown++ == show) break;
        const WT::ProbePacket& p = e.packet;
        std::printf("packet: serial=%u context=%u cursor=%u buttons=%u x=%d y=%d pressure=%u azimuth=%d altitude=%d\n",
                    p.serial, static_cast<unsigned>(p.context), p.cursor, p.buttons, p.x, p.y, p.normalPressure, p.azimuth, p.altitude);
    }
}

// The record and the picture; false when either could not be written.
bool writeFiles(const WT::WintabClient& client, const WT::ProbeEvents& events, const LOGCONTEXTW& opened,
                const RecordFiles& files) {
    // A CSV that cannot be written does not keep the picture from being tried; either failure is
    // remembered for the exit code.
    bool written = true;
    if (events.writeCsv(files.csvPath)) {
        std::printf("csv: %s\n", narrow(files.csvPath).c_str());
    } else {
        std::fprintf(stderr, "cannot write %s\n", narrow(files.csvPath).c_str());
        written = false;
    }
    WT::PacketSpace space;
    space.orgX = opened.lcOutOrgX;
    space.orgY = opened.lcOutOrgY;
    // Without a described tablet the extents stay 0, and drawStrokes takes them from the packets.
    // Otherwise the sign of the output height tells which way y runs: a negative one means
    // downwards.
    if (opened.lcInExtX != 0 && opened.lcInExtY != 0) {
        space.extX = opened.lcOutExtX;
        space.extY = opened.lcOutExtY;
        space.yUp = opened.lcOutExtY > 0;
    }
    space.maxPressure = pressureMaximum(client);
    WT::DrawnImage drawn;
    if (WT::drawStrokes(events, space, files.pngWidth, files.pngPath, drawn)) {
        std::printf("png: %s (%ux%u, %zu strokes, %zu segments)\n", narrow(files.pngPath).c_str(), drawn.width,
                    drawn.height, drawn.strokes, drawn.segments);
    } else {
        std::fprintf(stderr, "cannot write %s\n", narrow(files.pngPath).c_str());
        written = false;
    }
    return written;
}

// The exit code is 0 when packets arrived, 1 when none did, and 2 for bad options, a context that
// did not open or a file that was not written. The last outranks the other two.
int record(const WT::WintabClient& client, WT::Options& options) {
    recording.client = &client;
    RecordFiles files;
    if (!readRecordOptions(options, files)) return 2;
    LOGCONTEXTW opened{};
    if (!openRecording(client, options.has(L"system"), opened)) return 2;
    waitForEvents(client);
    const WT::ProbeEvents& events = recording.events;
    printReceived(events, files.show);
    int result = events.packets() > 0 ? 0 : 1;
    if (!writeFiles(client, events, opened, files)) result = 2;
    std::fflush(stdout);
    return result;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // The first list holds the switches, the second the options that take a value.
    WT::Options options(argc, argv, {L"ansi", L"system", L"help"},
                        {L"dll", L"csv", L"png", L"png-width", L"show", L"duration", L"packets", L"idle"});
    const std::wstring verb = options.words().empty() ? L"" : options.words().front();
    if (options.has(L"help") || verb == L"help") {
        std::fwprintf(stdout, L"%ls", usage);
        return 0;
    }
    if (verb != L"info" && verb != L"record") options.fail(verb.empty() ? L"give a verb: info or record" : L"unknown verb " + verb);
    if (options.words().size() > 1) options.fail(L"unexpected argument " + options.words()[1]);
    if (!options.ok()) {
        std::fwprintf(stderr, L"wtprobe: %ls\n%ls", options.error().c_str(), usage);
        return 2;
    }
    std::printf("wtprobe " WT_VERSION_TEXT "\n");
    WT::OurLibrary library;
    if (!library.load(options.text(L"dll", WT::defaultLibrary()))) return 2;
    WT::WintabClient client;
    // Must succeed before any other use of the client, whose calls go through these pointers
    // without checking them.
    std::string missing = client.bind(library);
    if (!missing.empty()) {
        std::fprintf(stderr, "%ls does not export %s\n", library.path().c_str(), missing.c_str());
        return 2;
    }
    // Chosen before either verb runs, because the information calls and openContext both go by it.
    client.ansi = options.has(L"ansi");
    WT::printLoaded(library.path());
    if (verb == L"info") {
        printInfoTable(client);
        std::fflush(stdout);
        return 0;
    }
    return record(client, options);
}
