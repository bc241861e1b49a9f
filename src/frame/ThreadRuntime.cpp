// Linked into the DLL with the run-time's pthread_once and
// __emutls_get_address wrapped (see the DLL's link options).
#include "frame/ThreadRuntime.h"

#include "frame/LastErrorKeeper.h"

#include <pthread.h>

// Entry points of the threads run-time that are not in its header: the record
// behind a thread id, and the callback the loader makes for it.
extern "C" {
void* __pth_gpointer_locked(pthread_t thread);
extern PIMAGE_TLS_CALLBACK __xl_f;
void* __real___emutls_get_address(void* object);
}

namespace {

// Every index a thread-local slot can have (64 plus the 1024 expansion slots).
constexpr DWORD tlsIndexLimit = 1088;

// Thread-local data is the one way in which the library's own code leads the
// threads run-time to make a record for a thread.
volatile LONG threadLocalDataUsed = 0;

// The run-time's slot is the one that holds this thread's record.
DWORD slotHolding(void* record) {
    for (DWORD index = 0; index < tlsIndexLimit; ++index)
        if (TlsGetValue(index) == record) return index;
    return TLS_OUT_OF_INDEXES;
}

BOOL CALLBACK runOnce(INIT_ONCE*, void* function, void**) {
    reinterpret_cast<void (*)(void)>(function)();
    return TRUE;
}

} // namespace

// The compiler run-time's once-only calls (frame registration at every load,
// thread-local data) go to the system's, which keeps nothing per thread.
extern "C" int __wrap_pthread_once(pthread_once_t* once, void (*function)(void)) {
    static_assert(sizeof(pthread_once_t) == sizeof(LONG), "one word, zero until run");
    if constexpr (sizeof(pthread_once_t) == sizeof(INIT_ONCE)) {
        return InitOnceExecuteOnce(reinterpret_cast<INIT_ONCE*>(once), runOnce, reinterpret_cast<void*>(function),
                                   nullptr)
                   ? 0
                   : 22;
    } else {
        // A 64-bit INIT_ONCE does not fit the run-time's word, so the word
        // itself tells: 0 not run, 1 running, 2 done.
        auto* state = reinterpret_cast<volatile LONG*>(once);
        for (;;) {
            const LONG seen = InterlockedCompareExchange(state, 1, 0);
            if (seen == 0) {
                function();
                InterlockedExchange(state, 2);
                return 0;
            }
            if (seen == 2) return 0;
            SwitchToThread();
        }
    }
}

extern "C" void* __wrap___emutls_get_address(void* object) {
    if (!threadLocalDataUsed) InterlockedExchange(&threadLocalDataUsed, 1);
    return __real___emutls_get_address(object);
}

void releaseThreadRuntime(HINSTANCE instance) {
    if (!threadLocalDataUsed) return; // no record was made: asking would make one
    WT::LastErrorKeeper keepLastError;
    void* record = __pth_gpointer_locked(pthread_self());
    DWORD slot = record ? slotHolding(record) : TLS_OUT_OF_INDEXES;
    if (slot != TLS_OUT_OF_INDEXES && __xl_f) {
        // What the loader would do when this thread ended: run the thread's
        // key destructors, close the record's handles and clear the slot.
        // Then the slot itself goes.
        __xl_f(instance, DLL_THREAD_DETACH, nullptr);
        if (TlsGetValue(slot) == nullptr) TlsFree(slot);
    }
}
