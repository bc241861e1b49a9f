// The names the shared regions go by in every process of the session, for
// the library and for the programs that look into the regions from outside.
#pragma once

constexpr const wchar_t* contextRegionName = L"QXContextManager_WINTAB32";
constexpr const wchar_t* ringRegionName = L"QXRoundArray_WINTAB32";
