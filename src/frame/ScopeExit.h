// Runs an action when the scope ends, however it ends, unless released first:
//     auto restore = WT::scopeExit([&] { ... });
// The action must not throw; it runs from a destructor.
#pragma once

#include <type_traits>
#include <utility>

namespace WT {

template <class Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(action)) {}
    ScopeExit(ScopeExit&& other) noexcept(std::is_nothrow_move_constructible_v<Action>)
        : action_(std::move(other.action_)), armed_(std::exchange(other.armed_, false)) {}
    ~ScopeExit() { reset(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ScopeExit& operator=(ScopeExit&&) = delete;

    // Runs the action now; it does not run again.
    void reset() noexcept {
        if (std::exchange(armed_, false)) action_();
    }
    // The action will not run.
    void release() noexcept { armed_ = false; }

private:
    Action action_;
    bool armed_ = true;
};

template <class Action>
[[nodiscard]] ScopeExit<std::decay_t<Action>> scopeExit(Action&& action) {
    return ScopeExit<std::decay_t<Action>>(std::forward<Action>(action));
}

} // namespace WT
