// The work of the entry point at process attach and detach.
#pragma once

void onProcessAttach();
void onProcessDetach();
