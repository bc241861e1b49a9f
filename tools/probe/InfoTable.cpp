/*
 * Asks a bound Wintab client for its information items one by one and prints them to standard
 * output as aligned rows: interface, default context, device, then cursors. An item is fetched as
 * raw bytes, size first and data second, and small decoders turn the bytes into a number, an axis
 * or UTF-8 text. Only the default context is read straight into its structure. The cursor count
 * from the interface rows decides how many cursor lines follow. An item that gives no answer shows
 * as zero or empty text, so one gap does not stop the table.
 */
#include "probe/InfoTable.h"

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <vector>

namespace WT {

namespace {

// Answers larger than this are not believed.
constexpr UINT largestItem = 4096;

// The first call only measures and the second fills. The length is passed explicitly, so no
// terminator is needed or counted. Empty text returns early because WideCharToMultiByte treats a
// length of zero as an error; a failed conversion gives an empty string.
std::string utf8(const wchar_t* text, size_t units) {
    if (units == 0) return {};
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(units), &out[0], bytes, nullptr, nullptr);
    return out;
}

// An empty result stands for no answer or one above largestItem, and the callers decode it as zero
// or empty text. The result never exceeds the size announced first: if 10 bytes are announced and
// the second call reports 12, 10 are kept.
std::vector<unsigned char> item(const WintabClient& client, UINT category, UINT index) {
    UINT size = client.info(category, index, nullptr);
    if (size == 0 || size > largestItem) return {};
    std::vector<unsigned char> buffer(size + 4, 0);  // room for a terminator the answer may lack
    UINT got = client.info(category, index, buffer.data());
    buffer.resize(got <= size ? got : size);
    return buffer;
}

// Puts together at most four bytes, lowest first, so shorter answers work too: the bytes 34 12
// (hex) give 0x1234. No answer gives 0, and bytes after the fourth are ignored.
uint32_t number(const WintabClient& client, UINT category, UINT index) {
    std::vector<unsigned char> bytes = item(client, category, index);
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size() && i < 4; ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

// `which` picks one record from an item that holds several, as DVC_ORIENTATION does. The whole
// record must be present: which = 2 needs three full AXIS records, and a shorter answer leaves the
// axis all zero.
AXIS axis(const WintabClient& client, UINT index, size_t which = 0) {
    AXIS a{};
    std::vector<unsigned char> bytes = item(client, WTI_DEVICES, index);
    if (bytes.size() >= (which + 1) * sizeof a) std::memcpy(&a, bytes.data() + which * sizeof a, sizeof a);
    return a;
}

// The longest result, 0x and eight digits, takes 11 characters with its terminator.
std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The value is fixed point with 16 fraction bits: 98304 / 65536 prints as 1.5.
std::string fix32(FIX32 value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value / 65536.0);
    return text;
}

// The unit code is the index into the names, and a code of 4 or more prints as a question mark
// instead of reading past the table. The string from fix32 is a temporary that lives until
// snprintf has returned.
std::string axisText(const AXIS& a) {
    static const char* const units[] = {"none", "inches", "cm", "circle"};
    char text[128];
    std::snprintf(text, sizeof text, "%d..%d, units %s, resolution %s", a.axMin, a.axMax,
                  a.axUnits < 4 ? units[a.axUnits] : "?", fix32(a.axResolution).c_str());
    return text;
}

void row(const char* name, const std::string& value) { std::printf("  %-22s %s\n", name, value.c_str()); }
void row(const char* name, uint32_t value) { row(name, std::to_string(value)); }
// Needs a name of its own: an int32_t given to row would pick the unsigned overload, and -1 would
// print as 4294967295.
void signedRow(const char* name, int32_t value) { row(name, std::to_string(value)); }

} // namespace

// Both character sets end in UTF-8, and the text is cut at its first zero character, so of a list
// of names separated by zeros only the first is shown.
std::string infoText(const WintabClient& client, UINT category, UINT index) {
    std::vector<unsigned char> bytes = item(client, category, index);
    if (client.ansi) {
        std::string text(bytes.begin(), bytes.end());
        text.resize(strnlen(text.c_str(), text.size()));
        // ANSI text to UTF-8 for the terminal.
        int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring wide(static_cast<size_t>(units > 0 ? units : 0), L'\0');
        if (units > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
        return utf8(wide.data(), wide.size());
    }
    // Two bytes make one UTF-16 unit, and an odd last byte is dropped: 5 bytes give 2 units.
    std::wstring wide(bytes.size() / 2, L'\0');
    std::memcpy(&wide[0], bytes.data(), wide.size() * 2);
    // The search is bounded by the length, so an answer without a terminator is kept whole.
    wide.resize(wcsnlen(wide.c_str(), wide.size()));
    return utf8(wide.data(), wide.size());
}

namespace {

// The interface rows; the number of cursors.
uint32_t printInterface(const WintabClient& client) {
    std::printf("Interface\n");
    row("IFC_WINTABID", infoText(client, WTI_INTERFACE, IFC_WINTABID));
    row("IFC_SPECVERSION", hex(number(client, WTI_INTERFACE, IFC_SPECVERSION)));
    row("IFC_IMPLVERSION", hex(number(client, WTI_INTERFACE, IFC_IMPLVERSION)));
    row("IFC_NDEVICES", number(client, WTI_INTERFACE, IFC_NDEVICES));
    uint32_t cursors = number(client, WTI_INTERFACE, IFC_NCURSORS);
    row("IFC_NCURSORS", cursors);
    return cursors;
}

void printDefaultContext(const WintabClient& client) {
    std::printf("Default context\n");
    LOGCONTEXTW lc{};
    if (client.ansi) {
        LOGCONTEXTA a{};
        if (client.info(WTI_DEFCONTEXT, 0, nullptr) == sizeof a) client.info(WTI_DEFCONTEXT, 0, &a);
        // The two structures differ in the character width of the name, so their sizes differ, but
        // the fields from lcOptions on are alike. Copying that block lets the rows below serve
        // both character sets. When the announced size does not match, the fields stay zero and
        // are printed so.
        std::memcpy(&lc.lcOptions, &a.lcOptions, LC_FIELDS_SIZE);
    } else if (client.info(WTI_DEFCONTEXT, 0, nullptr) == sizeof lc) {
        client.info(WTI_DEFCONTEXT, 0, &lc);
    }
    // The name is asked for as an item of its own, because the ANSI branch copies only the fields
    // after it.
    row("lcName", infoText(client, WTI_DEFCONTEXT, 1));
    row("lcOptions", hex(lc.lcOptions));
    row("lcStatus", hex(lc.lcStatus));
    row("lcLocks", hex(lc.lcLocks));
    row("lcMsgBase", hex(lc.lcMsgBase));
    row("lcDevice", lc.lcDevice);
    row("lcPktRate", lc.lcPktRate);
    row("lcPktData", hex(lc.lcPktData));
    row("lcPktMode", hex(lc.lcPktMode));
    row("lcMoveMask", hex(lc.lcMoveMask));
    row("lcBtnDnMask", hex(lc.lcBtnDnMask));
    row("lcBtnUpMask", hex(lc.lcBtnUpMask));
    auto triple = [](int32_t a, int32_t b, int32_t c) {
        return std::to_string(a) + ", " + std::to_string(b) + ", " + std::to_string(c);
    };
    row("lcInOrg", triple(lc.lcInOrgX, lc.lcInOrgY, lc.lcInOrgZ));
    row("lcInExt", triple(lc.lcInExtX, lc.lcInExtY, lc.lcInExtZ));
    row("lcOutOrg", triple(lc.lcOutOrgX, lc.lcOutOrgY, lc.lcOutOrgZ));
    row("lcOutExt", triple(lc.lcOutExtX, lc.lcOutExtY, lc.lcOutExtZ));
    row("lcSens", fix32(lc.lcSensX) + ", " + fix32(lc.lcSensY) + ", " + fix32(lc.lcSensZ));
    signedRow("lcSysMode", lc.lcSysMode);
    row("lcSysOrg", std::to_string(lc.lcSysOrgX) + ", " + std::to_string(lc.lcSysOrgY));
    row("lcSysExt", std::to_string(lc.lcSysExtX) + ", " + std::to_string(lc.lcSysExtY));
    row("lcSysSens", fix32(lc.lcSysSensX) + ", " + fix32(lc.lcSysSensY));
}

void printDevice(const WintabClient& client) {
    std::printf("Device\n");
    // Both axes are read before any row, since a maximum of zero on both is the sign that no
    // tablet is described. The rows are still printed after the note.
    const AXIS x = axis(client, DVC_X), y = axis(client, DVC_Y);
    if (x.axMax == 0 && y.axMax == 0)
        std::printf("  note: no driver has described a tablet yet, so it has no size (DVC_X 0..0) and no name;\n"
                    "        start the tablet's driver (or wtdrivesim.exe) and ask again\n");
    row("DVC_NAME", infoText(client, WTI_DEVICES, DVC_NAME));
    row("DVC_HARDWARE", hex(number(client, WTI_DEVICES, DVC_HARDWARE)));
    row("DVC_NCSRTYPES", number(client, WTI_DEVICES, DVC_NCSRTYPES));
    row("DVC_FIRSTCSR", number(client, WTI_DEVICES, DVC_FIRSTCSR));
    row("DVC_PKTRATE", number(client, WTI_DEVICES, DVC_PKTRATE));
    row("DVC_PKTDATA", hex(number(client, WTI_DEVICES, DVC_PKTDATA)));
    row("DVC_PKTMODE", hex(number(client, WTI_DEVICES, DVC_PKTMODE)));
    row("DVC_CSRDATA", hex(number(client, WTI_DEVICES, DVC_CSRDATA)));
    row("DVC_XMARGIN", number(client, WTI_DEVICES, DVC_XMARGIN));
    row("DVC_YMARGIN", number(client, WTI_DEVICES, DVC_YMARGIN));
    row("DVC_X", axisText(x));
    row("DVC_Y", axisText(y));
    row("DVC_Z", axisText(axis(client, DVC_Z)));
    row("DVC_NPRESSURE", axisText(axis(client, DVC_NPRESSURE)));
    row("DVC_TPRESSURE", axisText(axis(client, DVC_TPRESSURE)));
    row("DVC_ORIENTATION azim.", axisText(axis(client, DVC_ORIENTATION, 0)));
    row("DVC_ORIENTATION alt.", axisText(axis(client, DVC_ORIENTATION, 1)));
    row("DVC_ORIENTATION twist", axisText(axis(client, DVC_ORIENTATION, 2)));
    row("DVC_PNPID", infoText(client, WTI_DEVICES, DVC_PNPID));
}

void printCursors(const WintabClient& client, uint32_t cursors) {
    std::printf("Cursors\n");
    std::printf("  %-4s %-16s %-6s %-7s %-4s %-8s %-10s %-4s %-4s %s\n", "#", "CSR_NAME", "ACTIVE", "BUTTONS", "BITS",
                "BTNNAMES", "PHYSID", "MODE", "CAPS", "TYPE");
    // Each cursor has its own category, so cursor 2 is asked at WTI_CURSORS + 2. At most 32 lines
    // are printed, however large the reported count is.
    for (uint32_t i = 0; i < cursors && i < 32; ++i) {
        UINT category = WTI_CURSORS + i;
        std::printf("  %-4u %-16s %-6u %-7u %-4u %-8s %-10u %-4u %-4u %s\n", i, infoText(client, category, CSR_NAME).c_str(),
                    number(client, category, CSR_ACTIVE), number(client, category, CSR_BUTTONS),
                    number(client, category, CSR_BUTTONBITS), infoText(client, category, CSR_BTNNAMES).c_str(),
                    number(client, category, CSR_PHYSID), number(client, category, CSR_MODE),
                    number(client, category, CSR_CAPABILITIES), hex(number(client, category, CSR_TYPE)).c_str());
    }
}

} // namespace

void printInfoTable(const WintabClient& client) {
    std::printf("WTInfo%c\n", client.ansi ? 'A' : 'W');
    const uint32_t cursors = printInterface(client);
    printDefaultContext(client);
    printDevice(client);
    printCursors(client, cursors);
}

} // namespace WT
