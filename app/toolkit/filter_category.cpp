/*
 * One static table holds a row for each filter category, and a row's index is the category's
 * number. A TFilterCategory copies its flags and extensions from its row on construction, while
 * CategoryName and CategoryMediaTypes read the row on demand. The row order is bound to the
 * header's constants: there must be kFilterCategoryCount rows, with the Video Processor at index
 * 17. An index outside the table raises std::out_of_range from the checked access.
 */
#include "app/toolkit/filter_category.h"

#include <uuids.h>

namespace {

// Subtype GUID of a FourCC or wave format tag: its 32 bits followed by -0000-0010-8000-00AA00389B71.
constexpr GUID Tagged(uint32_t tag) { return {tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}}; }
// Packs the first character into the lowest byte, so "AVC1" gives 0x31435641. The casts through
// uint8_t keep a negative char from spreading its sign into the higher bytes, and the array type
// accepts only literals of four characters plus the terminator.
constexpr uint32_t Fcc(const char (&s)[5]) {
    return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) | (static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24);
}

// The MPEG-2 and Dolby identifiers of the platform (their declarations come with the kernel streaming headers).
constexpr GUID kMpeg2Program = {0xE06D8022, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2Transport = {0xE06D8023, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2Video = {0xE06D8026, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
// Used as a major type, paired with kMpeg2Video in the MPEG-2 Video Decoder row; the other
// constants of this group are subtypes.
constexpr GUID kMpeg2Pes = {0xE06D8020, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kMpeg2Audio = {0xE06D802B, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kDolbyAc3 = {0xE06D802C, 0xDB46, 0x11CF, {0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA}};
constexpr GUID kAvcVariant = {0x8D2D71CB, 0x243F, 0x45E3, {0xB2, 0xD8, 0x5F, 0xD7, 0x96, 0x7E, 0xC0, 0x9B}};
constexpr GUID kMxfStream = {0x1A537913, 0xD36B, 0x4B22, {0xBE, 0x06, 0x50, 0xEB, 0xA7, 0x92, 0x4A, 0x21}};

struct CategoryRow {
    const wchar_t* name;
    bool intermediate;
    std::vector<std::wstring> extensions;
    std::vector<CategoryMediaType> types;
};

std::vector<CategoryMediaType> UncompressedVideo() {
    const GUID& v = MEDIATYPE_Video;
    return {{v, MEDIASUBTYPE_RGB24}, {v, MEDIASUBTYPE_RGB32}, {v, MEDIASUBTYPE_YUY2}, {v, MEDIASUBTYPE_UYVY},
            {v, MEDIASUBTYPE_NV12},  {v, Tagged(Fcc("I420"))}, {v, MEDIASUBTYPE_IYUV}, {v, MEDIASUBTYPE_YV12}};
}

// Built on the first call, which C++ makes thread-safe, and never changed afterwards, so
// references into the rows stay valid.
const std::vector<CategoryRow>& Table() {
    static const std::vector<CategoryRow> table = [] {
        const GUID &s = MEDIATYPE_Stream, &v = MEDIATYPE_Video, &a = MEDIATYPE_Audio;
        std::vector<CategoryMediaType> renderer = UncompressedVideo();
        // The catch-all goes last, after the specific formats. It is added to the renderer's copy
        // alone; the Video Processor row stays limited to the uncompressed formats.
        renderer.push_back({v, GUID_NULL});
        return std::vector<CategoryRow>{
            {L"MPEG-1 Stream Splitter", false, {L".mpg", L".mpeg", L".mpgs"},
             {{s, MEDIASUBTYPE_MPEG1System}, {s, MEDIASUBTYPE_MPEG1VideoCD}}},
            {L"MPEG-1 Video Decoder", true, {},
             {{v, MEDIASUBTYPE_MPEG1Packet}, {v, MEDIASUBTYPE_MPEG1Payload}, {s, MEDIASUBTYPE_MPEG1Video}}},
            {L"MPEG-2 Stream Splitter", false, {L".mpg", L".mpeg", L".mpgs", L".mp2", L".m2t", L".m2ts", L".ts"},
             {{s, kMpeg2Program}, {s, kMpeg2Transport}, {s, GUID_NULL}}},
            {L"MPEG-2 Video Decoder", true, {}, {{v, kMpeg2Video}, {kMpeg2Pes, kMpeg2Video}}},
            {L"MPEG-4 Stream Splitter", false, {L".mp4", L".m4v"}, {{s, GUID_NULL}}},
            {L"MPEG-4 AVC Video Decoder", true, {}, {{v, Tagged(Fcc("AVC1"))}, {v, Tagged(Fcc("H264"))}, {v, kAvcVariant}}},
            {L"MPEG Audio Decoder", true, {},
             {{a, MEDIASUBTYPE_MPEG1Packet}, {a, MEDIASUBTYPE_MPEG1Payload}, {a, kMpeg2Audio}, {a, Tagged(0x0055)}}},
            {L"AAC Audio Decoder", true, {}, {{a, Tagged(0x00FF)}}},
            {L"Dolby Digital Decoder", true, {}, {{a, kDolbyAc3}}},
            {L"AVI Stream Splitter", false, {L".avi"}, {{s, MEDIASUBTYPE_Avi}}},
            {L"DivX Video Decoder", true, {},
             {{v, Tagged(Fcc("DX50"))}, {v, Tagged(Fcc("DIVX"))}, {v, Tagged(Fcc("DIV3"))}, {v, Tagged(Fcc("DIV4"))}}},
            {L"Xvid Video Decoder", true, {}, {{v, Tagged(Fcc("XVID"))}}},
            {L"MJPEG Video Decoder", true, {}, {{v, Tagged(Fcc("MJPG"))}}},
            {L"MJPEG2000 Video Decoder", true, {}, {{v, Tagged(Fcc("MJ2C"))}}},
            {L"QuickTime Stream Splitter", false, {L".mov"}, {}},
            {L"Flash Stream Splitter", false, {L".flv", L".swf"}, {}},
            {L"MXF Stream Splitter", true, {L".mxf"}, {{s, kMxfStream}}},
            {L"Video Processor", true, {}, UncompressedVideo()},
            {L"Video Renderer", true, {}, renderer},
            {L"Audio Renderer", true, {}, {{a, MEDIASUBTYPE_PCM}, {a, GUID_NULL}}},
        };
    }();
    return table;
}

}  // namespace

// Filters starts empty, to be filled by the owner. Extensions is a copy, so changing it leaves the
// table as it is. A negative index turns into a huge size_t and fails in at() just like one past
// the end.
TFilterCategory::TFilterCategory(int index)
    : Kind(index),
      AllowIntermediate(Table().at(static_cast<size_t>(index)).intermediate),
      Enabled(index != kVideoProcessorCategory),
      Extensions(Table().at(static_cast<size_t>(index)).extensions) {}

const wchar_t* CategoryName(int index) { return Table().at(static_cast<size_t>(index)).name; }

const std::vector<CategoryMediaType>& CategoryMediaTypes(int index) {
    return Table().at(static_cast<size_t>(index)).types;
}
