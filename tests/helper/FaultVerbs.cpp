// A program that passes buffers it cannot write to the packet functions and
// catches the access violation itself, as Delphi and .NET programs may: the
// faulting thread ends, the process goes on.
#include "contexts/ContextApi.h"
#include "delivery/PacketConversion.h"
#include "delivery/PacketFunctions.h"
#include "frame/UniqueHandle.h"
#include "helper/Verbs.h"

#include <windows.h>

#include <sstream>
#include <string>

namespace {

using namespace WT;

constexpr DWORD faultedExit = 0xFA17;
constexpr uint32_t pktData = 0x3FFF;
volatile DWORD faultingThread = 0;

LONG WINAPI endFaultingThread(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && GetCurrentThreadId() == faultingThread)
        ExitThread(faultedExit);
    return EXCEPTION_CONTINUE_SEARCH;
}

struct Read {
    HCTX context;
    std::string call;
    unsigned char* buffer;
    int result;
};

DWORD WINAPI readThread(void* parameter) {
    Read& r = *static_cast<Read*>(parameter);
    faultingThread = GetCurrentThreadId();
    int n = 0;
    if (r.call == "get") r.result = WTPacketsGet(r.context, 10, r.buffer);
    else if (r.call == "peek") r.result = WTPacketsPeek(r.context, 10, r.buffer);
    else if (r.call == "packet") {
        UINT oldest = 0, newest = 0;
        WTQueuePacketsEx(r.context, &oldest, &newest);
        r.result = WTPacket(r.context, oldest + 1, r.buffer);
    } else if (r.call == "data-get") r.result = WTDataGet(r.context, 0, 0xFFFFFFFFu, 10, r.buffer, &n);
    else if (r.call == "data-peek") r.result = WTDataPeek(r.context, 0, 0xFFFFFFFFu, 10, r.buffer, &n);
    return 0;
}

// Two pages: "no-access" and "read-only" start the buffer on a page that
// cannot be written, "second" leaves room for one packet before such a page.
unsigned char* badBuffer(const std::string& kind) {
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 8192, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    if (!pages) return nullptr;
    DWORD old = 0;
    if (kind == "read-only") VirtualProtect(pages, 8192, PAGE_READONLY, &old);
    else VirtualProtect(pages + 4096, 4096, PAGE_NOACCESS, &old);
    if (kind == "second") return pages + 4096 - nativePacketSizeOf(pktData);
    return kind == "read-only" ? pages : pages + 4096;
}

// fault-in-read: a context on top for a window of its own ("opened <handle>"),
// then for each "read <call> <kind>" (call: get, peek, packet, data-get,
// data-peek) the call with such a buffer on a thread of its own, answering
// "faulted" when the access violation ended that thread, else "returned <n>".
int faultInRead(const HelperArgs&) {
    PVOID handler = AddVectoredExceptionHandler(1, endFaultingThread);
    HWND window = makeWindow(L"fault in read");
    LOGCONTEXTW lc{};
    lc.lcMsgBase = WT_DEFBASE;
    lc.lcPktData = pktData;
    HCTX context = WTOpenW(window, &lc, TRUE);
    say("opened %u", static_cast<unsigned>(reinterpret_cast<uintptr_t>(context)));
    std::string line;
    while (readCommand(line)) {
        std::istringstream in(line);
        std::string verb, call, kind;
        in >> verb >> call >> kind;
        if (verb == "quit") break;
        if (verb != "read") continue;
        Read r{context, call, badBuffer(kind), -1};
        WT::UniqueHandle thread(CreateThread(nullptr, 0, readThread, &r, 0, nullptr));
        WaitForSingleObject(thread.get(), 10000);
        DWORD code = 0;
        GetExitCodeThread(thread.get(), &code);
        if (code == faultedExit) say("faulted");
        else say("returned %d", r.result);
    }
    RemoveVectoredExceptionHandler(handler);
    return 0;
}

const VerbRegistration faultInReadVerb(L"fault-in-read", faultInRead);

} // namespace
