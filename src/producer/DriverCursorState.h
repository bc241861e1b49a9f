// The driver's cursor record: the library reads only the number of the cursor
// in use, anew for every packet.
#pragma once

#include <cstdint>

constexpr size_t driverCursorNumberOffset = 52;

inline uint32_t cursorNumberOf(const void* cursorState) {
    uint32_t number;
    __builtin_memcpy(&number, static_cast<const unsigned char*>(cursorState) + driverCursorNumberOffset, sizeof number);
    return number;
}

// The record as a driver keeps it, for the programs that play one.
struct DriverCursorRecord {
    unsigned char bytes[64] = {};
    void setCursor(uint32_t number) { __builtin_memcpy(bytes + driverCursorNumberOffset, &number, sizeof number); }
};
static_assert(sizeof(DriverCursorRecord) >= driverCursorNumberOffset + 4, "");
