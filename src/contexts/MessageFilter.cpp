#include "contexts/MessageFilter.h"

#include "frame/Wintab.h"

namespace WT {

MessageFilterCall changeMessageFilter = ChangeWindowMessageFilterEx;

void allowContextMessages(HWND window, UINT msgBase) {
    constexpr UINT count = WT_CSRCHANGE_OFFSET + 1;
    // A base among the system's own messages would open them to any process.
    if (!window || msgBase < WM_USER || msgBase > 0xFFFF - (count - 1)) return;
    // The Wintab calls leave the caller's last-error code alone.
    const DWORD lastError = GetLastError();
    DWORD owner = 0;
    if (GetWindowThreadProcessId(window, &owner) && owner == GetCurrentProcessId())
        for (UINT offset = 0; offset < count; ++offset)
            changeMessageFilter(window, msgBase + offset, MSGFLT_ALLOW, nullptr);
    SetLastError(lastError);
}

} // namespace WT
