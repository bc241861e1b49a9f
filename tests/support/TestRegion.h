// A small named region of the tests' own, for lock tests that must not touch
// the library's regions.
#pragma once

#include "shared/CrossProcessLock.h"
#include "shared/SharedMapping.h"

#include <cstdint>

namespace WT {

struct TestRegionLayout {
    uint32_t lock;
    uint32_t counter;
    uint32_t words[14];
};

class TestRegion {
public:
    TestRegion() { view_ = static_cast<TestRegionLayout*>(mapping_.open(L"WTTest_LockRegion", sizeof(TestRegionLayout))); }
    TestRegionLayout* operator->() const { return view_; }
    LockWord* lock() const { return &view_->lock; }
    bool mapped() const { return view_ != nullptr; }

private:
    SharedMapping mapping_;
    TestRegionLayout* view_ = nullptr;
};

} // namespace WT
