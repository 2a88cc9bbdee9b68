/*
 * Ties the portable format block reader to DirectShow's own structures. The compile-time
 * assertions stop the build if a layout constant departs from the SDK, so the functions below can
 * hand a media type's raw bytes to that reader. VideoFormatKind sorts the type by its format GUID
 * first; the other two go on to the block only when that succeeds, passing its pointer and its
 * length together.
 */
#include "media/video_format_type.h"

#include <cstddef>

// The raw layouts that tw::ReadVideoFormat reads are those of the SDK structures.
static_assert(sizeof(BITMAPINFOHEADER) == tw::kBitmapInfoHeaderSize);
static_assert(sizeof(VIDEOINFOHEADER) == tw::kVideoInfoHeaderSize);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == tw::kVideoInfoBitmapOffset);
static_assert(sizeof(VIDEOINFOHEADER2) == tw::kVideoInfoHeader2Size);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == tw::kVideoInfo2BitmapOffset);
static_assert(offsetof(VIDEOINFOHEADER, rcSource) == 0 && offsetof(RECT, right) == 8);
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == tw::kAvgTimePerFrameOffset);
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == tw::kAvgTimePerFrameOffset);
static_assert(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags) == tw::kInterlaceFlagsOffset);
static_assert(offsetof(VIDEOINFOHEADER2, dwCopyProtectFlags) == tw::kCopyProtectFlagsOffset);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == tw::kAspectRatioXOffset);
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioY) == tw::kAspectRatioYOffset);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4 && offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biPlanes) == 12 && offsetof(BITMAPINFOHEADER, biBitCount) == 14);
static_assert(offsetof(BITMAPINFOHEADER, biCompression) == 16 && offsetof(BITMAPINFOHEADER, biSizeImage) == 20);

bool VideoFormatKind(const AM_MEDIA_TYPE* type, tw::FormatKind* kind) {
  if (!type) return false;
  if (type->formattype == FORMAT_VideoInfo) {
    *kind = tw::FormatKind::VideoInfo;
    return true;
  }
  if (type->formattype == FORMAT_VideoInfo2) {
    *kind = tw::FormatKind::VideoInfo2;
    return true;
  }
  return false;
}

bool ReadVideoFormat(const AM_MEDIA_TYPE* type, tw::VideoFormatFields* fields) {
  tw::FormatKind kind;
  // The order of the && matters: kind is unset until VideoFormatKind succeeds, and a null type is
  // turned away there before its members are read.
  return VideoFormatKind(type, &kind) && tw::ReadVideoFormat(kind, type->pbFormat, type->cbFormat, fields);
}

const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE* type) {
  tw::FormatKind kind;
  size_t offset = 0;
  if (!VideoFormatKind(type, &kind) || !tw::BitmapHeaderOffset(kind, type->pbFormat, type->cbFormat, &offset))
    return nullptr;
  // Points into the media type's own format block, not at a copy, so it lasts only as long as that
  // block.
  return reinterpret_cast<const BITMAPINFOHEADER*>(type->pbFormat + offset);
}
