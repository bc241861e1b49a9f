/*
 * Replaces the program's operator new and delete with malloc and free, and makes one chosen thread
 * run out of memory. The constructor sets the counters and then arms its own thread; allocate()
 * counts down for that thread until the destructor disarms it. The state is global, so only one
 * FailingAllocation may live at a time.
 */
#include "support/FailingAllocation.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0 while nothing is armed: one load for every other allocation.
std::atomic<DWORD> armedThread{0};
// Touched only by the armed thread.
unsigned allowedLeft = 0;
unsigned refusedCount = 0;

void* allocate(std::size_t size) {
    const DWORD armed = armedThread.load(std::memory_order_relaxed);
    if (armed != 0 && armed == GetCurrentThreadId()) {
        // With 2 allowed, two allocations succeed and the third and later ones throw.
        if (allowedLeft == 0) {
            ++refusedCount;
            throw std::bad_alloc();
        }
        --allowedLeft;
    }
    // malloc(0) may return null, which would look like a failure, so zero bytes become one.
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace WT {

FailingAllocation::FailingAllocation(unsigned allowed) {
    allowedLeft = allowed;
    refusedCount = 0;
    armedThread.store(GetCurrentThreadId());
}

FailingAllocation::~FailingAllocation() { armedThread.store(0); }

unsigned FailingAllocation::refused() const { return refusedCount; }

} // namespace WT
