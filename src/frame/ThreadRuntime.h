// What the statically linked threads run-time keeps for the unloading thread.
#pragma once

#include <windows.h>

// The threads run-time gives a thread's record (two handles, a thread-local
// slot shared by all its records) back only when the thread ends, and the
// slot never, so a library unloaded while its threads live on would lose them
// at every load, up to running out of slots. The library's own once-only calls
// therefore bypass it (see ThreadRuntime.cpp), and this hands back the record
// that thread-local data (exceptions, mostly) made for the unloading thread.
// Call it last at unload, and only while the process goes on.
void releaseThreadRuntime(HINSTANCE instance);
