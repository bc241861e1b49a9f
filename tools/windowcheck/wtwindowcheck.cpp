// Proves that this machine can run the tests: a window can be made, and a
// message posted to it comes back through its queue. The set-up builds and
// runs it before anything else is built, in both widths.
//
//   wtwindowcheck      prints "window check: ok", or the not-ready line and
//                      ends with the not-ready exit code
#include "common/NotReady.h"
#include "common/PlainWindow.h"

#include <windows.h>

#include <cstdio>

int wmain() {
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    HWND window = WT::windowOrEnd(WT::makePlainWindow(L"WTWindowCheck", L"window check"));
    const UINT probe = WM_APP + 7;
    PostMessageW(window, probe, 1, 2);
    MSG msg{};
    const bool back = PeekMessageW(&msg, window, probe, probe, PM_REMOVE) && msg.wParam == 1 && msg.lParam == 2;
    DestroyWindow(window);
    if (!back) {
        std::fprintf(stderr, "%swtwindowcheck: a message posted to a window did not come back\n", WT::notReadyPrefix);
        return WT::notReadyExitCode;
    }
    std::printf("window check: ok\n");
    return 0;
}
