// The edge between the library and its callers. Painting programs in C,
// other compilers' run-times and the driver know nothing of C++ exceptions,
// so none may leave an export: what a body throws is logged and becomes the
// export's failure value, with a last error that says what went wrong.
#pragma once

#include <windows.h>

#include <exception>
#include <new>
#include <utility>

namespace WT {

// Logs that `what` reached the boundary of `exportName`; never throws.
void logAtBoundary(const char* exportName, const char* what) noexcept;

template <class T>
struct NotDeduced {
    using type = T;
};

// body(), or `failure` when it throws: ERROR_NOT_ENOUGH_MEMORY for a failed
// allocation, ERROR_INTERNAL_ERROR for anything else. The result has the
// type body() returns.
template <class Body, class Result = decltype(std::declval<Body&>()())>
Result exportBoundary(const char* exportName, typename NotDeduced<Result>::type failure, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        logAtBoundary(exportName, "out of memory");
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (const std::exception& e) {
        logAtBoundary(exportName, e.what());
        SetLastError(ERROR_INTERNAL_ERROR);
    } catch (...) {
        logAtBoundary(exportName, "an unknown exception");
        SetLastError(ERROR_INTERNAL_ERROR);
    }
    return failure;
}

// The same for an export that returns nothing.
template <class Body>
void exportBoundary(const char* exportName, Body&& body) noexcept {
    exportBoundary(exportName, 0, [&] {
        body();
        return 0;
    });
}

} // namespace WT
