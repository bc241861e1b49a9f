// Sole owner of one system resource, told by a traits class what the
// resource is and how it ends:
//     struct Traits {
//         using Value = ...;                  // what the system hands out
//         static Value invalid() noexcept;    // the one value that owns nothing
//         static void close(Value) noexcept;
//     };
// Each value it takes is closed exactly once: on reset, on being assigned
// over or at the end of its life, never after release. Closing keeps the
// caller's last error.
#pragma once

#include "frame/LastErrorKeeper.h"

#include <utility>

namespace WT {

template <class Traits>
class UniqueResource {
public:
    using Value = typename Traits::Value;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Value value) noexcept : value_(value) {}
    ~UniqueResource() { reset(); }
    UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;

    Value get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::invalid(); }

    // The caller owns the value from now on.
    [[nodiscard]] Value release() noexcept { return std::exchange(value_, Traits::invalid()); }

    // Closes what is held and takes `value`; taking the value already held
    // changes nothing, so it can never be closed twice.
    void reset(Value value = Traits::invalid()) noexcept {
        if (value == value_) return;
        Value old = std::exchange(value_, value);
        if (old != Traits::invalid()) {
            LastErrorKeeper keep;
            Traits::close(old);
        }
    }

    // For a function that hands its result out through a pointer: what was
    // held is closed first.
    Value* put() noexcept {
        reset();
        return &value_;
    }

    void swap(UniqueResource& other) noexcept { std::swap(value_, other.value_); }

private:
    Value value_ = Traits::invalid();
};

} // namespace WT
