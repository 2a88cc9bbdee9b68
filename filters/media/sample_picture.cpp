#include "media/sample_picture.h"

#include <cstddef>
#include <dvdmedia.h>

#include "picture/picture_format.h"

namespace tw {

// The raw layouts read by the portable code are those of the SDK structures.
static_assert(sizeof(BITMAPINFOHEADER) == kBitmapInfoHeaderSize);
static_assert(sizeof(VIDEOINFOHEADER) == kVideoInfoHeaderSize);
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == kVideoInfoBitmapOffset);
static_assert(sizeof(VIDEOINFOHEADER2) == kVideoInfoHeader2Size);
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == kVideoInfo2BitmapOffset);
static_assert(offsetof(VIDEOINFOHEADER, rcSource) == 0 && offsetof(RECT, right) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4 && offsetof(BITMAPINFOHEADER, biHeight) == 8);
static_assert(offsetof(BITMAPINFOHEADER, biBitCount) == 14 && offsetof(BITMAPINFOHEADER, biCompression) == 16);

bool DescribeBufferPicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, BYTE* buffer, size_t size) {
  if (!picture || !mediaType || !mediaType->pbFormat) return false;
  FormatKind kind;
  if (mediaType->formattype == FORMAT_VideoInfo)
    kind = FormatKind::VideoInfo;
  else if (mediaType->formattype == FORMAT_VideoInfo2)
    kind = FormatKind::VideoInfo2;
  else
    return false;
  return DescribePictureFromFormat(picture, kind, mediaType->pbFormat, mediaType->cbFormat, buffer, size);
}

bool DescribeSamplePicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, IMediaSample* sample) {
  if (!picture) return false;
  BYTE* buffer = nullptr;
  size_t size = 0;
  if (!picture->Plane[0]) {
    if (!sample || FAILED(sample->GetPointer(&buffer)) || !buffer) return false;
    const long bufferSize = sample->GetSize();
    if (bufferSize <= 0) return false;
    size = size_t(bufferSize);
  }
  return DescribeBufferPicture(picture, mediaType, buffer, size);
}

}  // namespace tw
