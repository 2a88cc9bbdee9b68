/*
 * Converts class identifiers between the binary GUID and its braced text. Parsing checks the
 * length and the punctuation first, then reads each run of digits at its fixed position. The
 * raising variant is a thin layer over the one that reports failure by its result.
 */
#include "app/winkit/guid_text.h"

#include "app/winkit/exception.h"

#include <cwchar>

std::wstring GUIDToString(const GUID& guid) {
    // The text takes 38 characters plus the terminating zero.
    wchar_t text[40];
    swprintf(text, 40, L"{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", static_cast<unsigned long>(guid.Data1),
             guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

namespace {

int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9') return c - L'0';
    if (c >= L'A' && c <= L'F') return c - L'A' + 10;
    if (c >= L'a' && c <= L'f') return c - L'a' + 10;
    return -1;
}

// Reads count hexadecimal digits at text[pos].
bool ReadHex(const std::wstring& text, size_t pos, int count, unsigned long& value) {
    value = 0;
    for (int i = 0; i < count; ++i) {
        int digit = HexDigit(text[pos + i]);
        if (digit < 0) return false;
        // "1F" gives 1, then 1 * 16 + 15 = 31.
        value = value * 16 + static_cast<unsigned long>(digit);
    }
    return true;
}

}  // namespace

bool TryStringToGUID(const std::wstring& text, GUID& guid) {
    // The length test comes first: it makes the fixed indexes here and in ReadHex valid.
    if (text.size() != 38 || text[0] != L'{' || text[37] != L'}' || text[9] != L'-' || text[14] != L'-' ||
        text[19] != L'-' || text[24] != L'-') {
        return false;
    }
    unsigned long value = 0;
    // Filled separately so that the caller's guid stays unchanged when a later digit is bad.
    GUID result{};
    if (!ReadHex(text, 1, 8, value)) return false;
    result.Data1 = value;
    if (!ReadHex(text, 10, 4, value)) return false;
    result.Data2 = static_cast<unsigned short>(value);
    if (!ReadHex(text, 15, 4, value)) return false;
    result.Data3 = static_cast<unsigned short>(value);
    // Two digits per byte, stepping over the dash at 24.
    const size_t bytePositions[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, bytePositions[i], 2, value)) return false;
        result.Data4[i] = static_cast<unsigned char>(value);
    }
    guid = result;
    return true;
}

GUID StringToGUID(const std::wstring& text) {
    GUID guid;
    if (!TryStringToGUID(text, guid)) throw EConvertError(L"\"" + text + L"\" is not a valid class identifier!");
    return guid;
}
