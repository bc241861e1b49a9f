// Runs an action if the test is still at the same place after a few seconds,
// so that a wait that never ends fails the test instead of hanging it.
#pragma once

#include <windows.h>

#include <functional>
#include <thread>

namespace WT {

class Watchdog {
public:
    explicit Watchdog(std::function<void()> unblock, DWORD afterMs = 3000)
        : thread_([this, unblock, afterMs] {
              for (DWORD waited = 0; waited < afterMs && !done_; waited += 10) Sleep(10);
              if (done_) return;
              fired_ = 1;
              unblock();
          }) {}
    ~Watchdog() {
        done_ = 1;
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    bool fired() const { return fired_ != 0; }

private:
    volatile LONG done_ = 0;
    volatile LONG fired_ = 0;
    std::thread thread_;
};

} // namespace WT
