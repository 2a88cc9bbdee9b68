/*
 * Turns the format lists of two devices into one sorted offer, and converts frame rates between
 * text, number and duration. Colour spaces are compared by the exact name GetColorspaceName gives
 * them, case included. BuildFormatList drives the list code: it expands both lists in place, keeps
 * the supported formats they share, puts RGB 32 in place of shared ones the filter cannot take,
 * and sorts. A typed rate should pass ParseFramerate before FrameDurationOfRate, which divides by
 * it unchecked.
 */
#include "wizard_formats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwchar>

std::wstring GetColorspaceName(const TWizardFormat& format) {
    if (format.FourCC != 0) {
        std::wstring text;
        // Lowest byte first, which undoes FourCCOf; BitCount has no part in the name once a FourCC
        // is set.
        for (int shift = 0; shift < 32; shift += 8) text += static_cast<wchar_t>((format.FourCC >> shift) & 0xFF);
        return text;
    }
    switch (format.BitCount) {
    case 32: return L"RGB 32";
    case 24: return L"RGB 24";
    case 16: return L"RGB 16";
    case 8: return L"RGB 8";
    default: return L"RGB";
    }
}

bool IsSupportedColorspace(const TWizardFormat& format) {
    const std::wstring text = GetColorspaceName(format);
    return text == L"RGB 32" || text == L"RGB 24" || text == L"YUY2" || text == L"UYVY" || text == L"HDYC";
}

int GetColorspaceRank(const TWizardFormat& format) {
    const std::wstring text = GetColorspaceName(format);
    if (text == L"HDYC") return 0;
    if (text == L"YUY2") return 1;
    if (text == L"UYVY") return 2;
    if (text == L"RGB 32") return 3;
    return 4;
}

// Two different names of equal rank compare as equivalent whatever their sizes. std::sort needs a
// consistent order, so BuildFormatList passes it just the five supported names, each of which has
// a rank of its own.
bool CompareCaptureFormats(const TWizardFormat& a, const TWizardFormat& b) {
    if (GetColorspaceName(a) != GetColorspaceName(b)) return GetColorspaceRank(a) < GetColorspaceRank(b);
    // The product in 64 bits: a device's sizes cannot overflow the comparison.
    return static_cast<int64_t>(a.Width) * a.Height > static_cast<int64_t>(b.Width) * b.Height;
}

bool ContainsFormat(const TWizardFormatList& list, const TWizardFormat& format) {
    return std::any_of(list.begin(), list.end(), [&](const TWizardFormat& entry) { return entry.Equals(format); });
}

namespace {
void AddDerivedFormat(TWizardFormatList& list, uint32_t fourCC, int width, int height, int bitCount) {
    TWizardFormat format{fourCC, width, height, bitCount};
    if (!ContainsFormat(list, format)) list.push_back(format);
}
}  // namespace

void AddDVFormats(TWizardFormatList& list) {
    // The count is fixed before anything is appended, so derived entries are not visited. Width
    // and height are copied out because push_back may move the list's storage. A 720 x 480 entry
    // yields pictures of 720 x 480 and 360 x 240, less those already listed.
    const size_t present = list.size();
    for (size_t i = 0; i < present; ++i) {
        if (GetColorspaceName(list[i]) != L"dvsd") continue;
        const int w = list[i].Width, h = list[i].Height, w2 = w / 2, h2 = h / 2;
        AddDerivedFormat(list, FourCCOf("YUY2"), w, h, 16);
        AddDerivedFormat(list, FourCCOf("YUY2"), w2, h2, 16);
        AddDerivedFormat(list, FourCCOf("UYVY"), w, h, 16);
        AddDerivedFormat(list, FourCCOf("UYVY"), w2, h2, 16);
        AddDerivedFormat(list, 0, w, h, 32);
        AddDerivedFormat(list, 0, w2, h2, 32);
        AddDerivedFormat(list, 0, w, h, 24);
        AddDerivedFormat(list, 0, w2, h2, 24);
    }
}

TWizardFormatList BuildFormatList(TWizardFormatList& left, TWizardFormatList& right) {
    AddDVFormats(left);
    AddDVFormats(right);
    TWizardFormatList formats;
    for (const TWizardFormat& entry : left)
        if (IsSupportedColorspace(entry) && ContainsFormat(right, entry)) formats.push_back(entry);
    // A shared format the filter cannot take is offered as RGB 32 of the same size, once per size:
    // MJPG at 1280 x 720 on both sides gives RGB 32 at 1280 x 720.
    for (const TWizardFormat& entry : left) {
        if (IsSupportedColorspace(entry) || !ContainsFormat(right, entry)) continue;
        TWizardFormat rgb{0, entry.Width, entry.Height, 32};
        if (!ContainsFormat(formats, rgb)) formats.push_back(rgb);
    }
    if (formats.empty()) {
        // With nothing in common, the size comes from the left device's first format, else the
        // right's, else 640 x 480.
        TWizardFormat single = !left.empty() ? left.front() : !right.empty() ? right.front() : TWizardFormat{0, 640, 480, 0};
        single.FourCC = 0;
        single.BitCount = 32;
        formats.push_back(single);
    }
    std::sort(formats.begin(), formats.end(), CompareCaptureFormats);
    return formats;
}

std::wstring FormatCaption(const TWizardFormat& format) {
    return GetColorspaceName(format) + L", " + std::to_wstring(format.Width) + L" x " + std::to_wstring(format.Height) +
           L" pixels, " + std::to_wstring(format.BitCount) + L" bits per pixel";
}

// These codes are not the display ranks: UYVY is 0 here but ranks 2, HDYC is 2 here but ranks 0.
int ColorspaceCode(const std::wstring& text) {
    if (text == L"YUY2") return 1;
    if (text == L"UYVY") return 0;
    if (text == L"HDYC") return 2;
    if (text == L"RGB 24") return 3;
    return 4;
}

// Ask this of a device's list, not of BuildFormatList's result, which holds no "dvsd".
// AddDVFormats appends at the end, so expanding a list does not change the answer.
bool HasDVFormat(const TWizardFormatList& formats) {
    return !formats.empty() && GetColorspaceName(formats.front()) == L"dvsd";
}

std::wstring FramerateText(double rate, wchar_t decimalSeparator) {
    char text[64];
    // The fewest decimals that read back as the same number (frame rates need no exponent).
    for (int decimals = 0; decimals <= 15; ++decimals) {
        std::snprintf(text, sizeof text, "%.*f", decimals, rate);
        // 29.97 fails as "30" and "30.0" and stops at "29.97"; if no text reads back equal, the
        // one with 15 decimals stays.
        if (std::strtod(text, nullptr) == rate) break;
    }
    std::wstring result;
    for (const char* c = text; *c; ++c) result += *c == '.' ? decimalSeparator : static_cast<wchar_t>(*c);
    return result;
}

std::optional<double> ParseFramerate(const std::wstring& text, wchar_t decimalSeparator) {
    // Digits with at most one separator and an optional sign, nothing else: a text the user can read
    // as a number, whatever the C library's locale is.
    std::string plain;
    bool separator = false, digit = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c >= L'0' && c <= L'9') {
            plain += static_cast<char>(c);
            digit = true;
        } else if (c == decimalSeparator && !separator) {
            plain += '.';
            separator = true;
        } else if ((c == L'-' || c == L'+') && i == 0) {
            plain += static_cast<char>(c);
        } else {
            return std::nullopt;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator; ".5" and "5." pass.
    if (!digit) return std::nullopt;
    const double rate = std::strtod(plain.c_str(), nullptr);
    // A rate of 0 or below has no frame duration; above 1000 the duration rounds to almost nothing.
    if (!std::isfinite(rate) || rate <= 0 || rate > 1000) return std::nullopt;
    return rate;
}

// At ParseFramerate's upper limit of 1000 the result is 10000; a rate of 0 would give an infinity
// that no integer can hold.
int64_t FrameDurationOfRate(double rate) { return static_cast<int64_t>(std::nearbyint(10000000.0 / rate)); }
