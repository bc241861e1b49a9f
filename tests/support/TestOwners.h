// Owners of what a test makes in its own process: its windows and the
// contexts it opens, each closed once at the end of the test's scope.
#pragma once

#include "contexts/ContextApi.h"
#include "frame/UniqueHandle.h"

#include <windows.h>

namespace WT {

using UniqueWindow = UniqueResource<NullInvalidTraits<HWND, DestroyWindow>>;
using UniqueContext = UniqueResource<NullInvalidTraits<HCTX, WTClose>>;

} // namespace WT
