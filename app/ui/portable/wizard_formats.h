// The capture formats the configuration wizard offers: what both devices deliver, the pictures a DV
// decoder makes of "dvsd", RGB 32 in place of a colour space the capture filter cannot take, ranked
// for display. Also the frame-rate texts of the wizard. No Windows header: tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TWizardFormat {
    uint32_t FourCC = 0;  // 0: uncompressed RGB
    int Width = 0;
    int Height = 0;  // as the device states it (negative for top-down formats)
    int BitCount = 0;
    bool Equals(const TWizardFormat& other) const {
        return FourCC == other.FourCC && Width == other.Width && Height == other.Height && BitCount == other.BitCount;
    }
};
using TWizardFormatList = std::vector<TWizardFormat>;

// The four characters, first in the lowest byte.
constexpr uint32_t FourCCOf(const char (&text)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// The FourCC's characters, or "RGB 32", "RGB 24", "RGB 16", "RGB 8", "RGB" by bit count.
std::wstring GetColorspaceName(const TWizardFormat& format);
// "RGB 32", "RGB 24", "YUY2", "UYVY" or "HDYC": what the capture filter takes.
bool IsSupportedColorspace(const TWizardFormat& format);
// 0 HDYC, 1 YUY2, 2 UYVY, 3 RGB 32, 4 the rest.
int GetColorspaceRank(const TWizardFormat& format);
// Strict order of the list: lower rank first, within one colour space the larger picture first.
bool CompareCaptureFormats(const TWizardFormat& a, const TWizardFormat& b);
bool ContainsFormat(const TWizardFormatList& list, const TWizardFormat& format);
// Appends, for each "dvsd" entry present at the call, YUY2, UYVY, RGB 32 and RGB 24 at full and half size.
void AddDVFormats(TWizardFormatList& list);
// The offer of the formats page; expands both lists with their DV pictures. Never empty.
TWizardFormatList BuildFormatList(TWizardFormatList& left, TWizardFormatList& right);
// "YUY2, 640 x 480 pixels, 16 bits per pixel".
std::wstring FormatCaption(const TWizardFormat& format);
// The configuration's colour-space code of a format's colour-space text (RGB 32 for any other).
int ColorspaceCode(const std::wstring& colorspaceText);
// A device's first format is "dvsd".
bool HasDVFormat(const TWizardFormatList& formats);

// The shortest general decimal text of a number, with the given decimal separator ("29.97", "7.5").
std::wstring FramerateText(double rate, wchar_t decimalSeparator);
// The number of a frame-rate text with the given separator; nothing when the text is no number, or
// when it is no usable rate (not above 0, or above 1000 frames per second).
std::optional<double> ParseFramerate(const std::wstring& text, wchar_t decimalSeparator);
// Frame duration in 100-ns units, rounded to nearest with ties to even (29.97 gives 333667).
int64_t FrameDurationOfRate(double rate);
