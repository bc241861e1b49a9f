// The SDK's driver header against the declarations the DLL is built with:
// the same record sizes and field offsets, and the same function types once
// the SDK's records stand for the library's. Checked when compiling, in the
// width of the build.
#include "producer/DriverCursorState.h"
#include "producer/DriverExports.h"

#include <cstddef>
#include <type_traits>

namespace sdk {
#define WINTAB32_DRIVER_NO_PROTOTYPES
#include "wintab32_driver.h"
#undef WINTAB32_DRIVER_NO_PROTOTYPES
} // namespace sdk

namespace {

#define SAME_FIELD(record, sdkField, libraryField) \
    static_assert(offsetof(sdk::record, sdkField) == offsetof(::record, libraryField), #record "." #sdkField); \
    static_assert(sizeof(sdk::record::sdkField) == sizeof(::record::libraryField), #record "." #sdkField " size")

static_assert(sizeof(sdk::PenReport) == sizeof(::PenReport), "PenReport");
SAME_FIELD(PenReport, x, x);
SAME_FIELD(PenReport, y, y);
SAME_FIELD(PenReport, carried8, carried8);
SAME_FIELD(PenReport, carried12, carried12);
SAME_FIELD(PenReport, pressure, pressure);
SAME_FIELD(PenReport, tiltX, tiltX);
SAME_FIELD(PenReport, tiltY, tiltY);
SAME_FIELD(PenReport, buttons, buttons);
SAME_FIELD(PenReport, reserved, reserved);
static_assert(std::is_signed_v<decltype(sdk::PenReport::tiltX)> == std::is_signed_v<decltype(::PenReport::tiltX)>, "");

static_assert(sizeof(sdk::TabletInfo) == sizeof(::TabletInfo), "TabletInfo");
SAME_FIELD(TabletInfo, deviceId, deviceId);
SAME_FIELD(TabletInfo, maxX, maxX);
SAME_FIELD(TabletInfo, maxY, maxY);
SAME_FIELD(TabletInfo, maxPressure, maxPressure);
SAME_FIELD(TabletInfo, reportRate, reportRate);
SAME_FIELD(TabletInfo, debugOutput, debugOutput);

// The cursor record: the number where the library reads it, and the size of
// the record the tools play a driver with.
static_assert(offsetof(sdk::DriverCursorState, cursorNumber) == driverCursorNumberOffset, "cursorNumber");
static_assert(sizeof(sdk::DriverCursorState::cursorNumber) == sizeof(cursorNumberOf(nullptr)), "cursorNumber size");
static_assert(sizeof(sdk::DriverCursorState) == sizeof(::DriverCursorRecord), "DriverCursorState");

// A type of the SDK with its records replaced by the library's (the cursor
// record is an untyped address there); everything else is kept.
template <class T> struct Library { using type = T; };
template <class T> using LibraryOf = typename Library<T>::type;
template <> struct Library<sdk::PenReport> { using type = ::PenReport; };
template <> struct Library<sdk::TabletInfo> { using type = ::TabletInfo; };
template <> struct Library<sdk::DriverCursorState> { using type = void; };
template <class T> struct Library<const T> { using type = const LibraryOf<T>; };
template <class T> struct Library<T*> { using type = LibraryOf<T>*; };
template <class R, class... A> struct Library<R(WINAPI*)(A...)> { using type = LibraryOf<R>(WINAPI*)(LibraryOf<A>...); };

// Calling convention, result and arguments of every export.
#define SAME_EXPORT(name, pointer) \
    static_assert(std::is_same_v<LibraryOf<sdk::pointer>, decltype(&::name)>, #name)
SAME_EXPORT(qx_wintab_Init, QX_WINTAB_INIT_PROC);
SAME_EXPORT(qx_wintab_Uninit, QX_WINTAB_UNINIT_PROC);
SAME_EXPORT(qx_wintab_SetTabletInfo, QX_WINTAB_SETTABLETINFO_PROC);
SAME_EXPORT(qx_wintab_SetDebugOut, QX_WINTAB_SETDEBUGOUT_PROC);
SAME_EXPORT(qx_wintab_IsControlCursor, QX_WINTAB_ISCONTROLCURSOR_PROC);
SAME_EXPORT(qx_wintab_Put, QX_WINTAB_PUT_PROC);
SAME_EXPORT(qx_wintab_OnTimeout, QX_WINTAB_ONTIMEOUT_PROC);

} // namespace
