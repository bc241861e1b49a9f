// The information query of the interface.
#pragma once

#include <windows.h>

// The common body of both exports; `wide` selects the character set of texts
// and of the whole default context.
UINT WTInfoT(UINT category, UINT index, LPVOID output, bool wide);

extern "C" {
UINT WINAPI WTInfoA(UINT category, UINT index, LPVOID output);
UINT WINAPI WTInfoW(UINT category, UINT index, LPVOID output);
}
