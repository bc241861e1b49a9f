// The "info" verb: what WTInfo describes, as a readable table.
#pragma once

#include "probe/WintabClient.h"

namespace WT {

void printInfoTable(const WintabClient& client);

// A text item of WTInfo in UTF-8, in the character set the client asks in.
std::string infoText(const WintabClient& client, UINT category, UINT index);

} // namespace WT
