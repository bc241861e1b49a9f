// The four debug lines that describe a LOGCONTEXTW.
#pragma once

#include "frame/Wintab.h"

void outLOGCONTEXT(const wchar_t* prefix, const LOGCONTEXTW* logContext);
