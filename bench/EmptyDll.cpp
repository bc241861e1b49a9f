// The memory benchmark's floor: a DLL with nothing in it, linked as the
// library is, so that what loading any DLL costs a process is measured apart.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
