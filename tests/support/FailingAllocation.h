// Memory that runs out on request. The test program replaces operator new
// (and so the library's, which is linked into it): while a FailingAllocation
// lives, the thread that made it gets `allowed` allocations and then a
// std::bad_alloc for every one after.
#pragma once

namespace WT {

class FailingAllocation {
public:
    explicit FailingAllocation(unsigned allowed);
    ~FailingAllocation();
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;

    // Allocations refused so far.
    unsigned refused() const;
};

} // namespace WT
