/*
 * Bridges DirectShow types to the picture module: the sample supplies buffer and size, the media
 * type the format block, and DescribePictureFromFormat does the rest.
 */
#include "media/sample_picture.h"

#include "media/video_format_type.h"
#include "picture/picture_format.h"

namespace tw {

bool DescribeBufferPicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, BYTE* buffer, size_t size) {
  if (!picture || !mediaType || !mediaType->pbFormat) return false;
  FormatKind kind;
  if (!VideoFormatKind(mediaType, &kind)) return false;
  return DescribePictureFromFormat(picture, kind, mediaType->pbFormat, mediaType->cbFormat, buffer, size);
}

bool DescribeSamplePicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, IMediaSample* sample) {
  if (!picture) return false;
  BYTE* buffer = nullptr;
  size_t size = 0;
  // With a plane already set the sample is not touched and may be null; size then stays 0.
  if (!picture->Plane[0]) {
    if (!sample || FAILED(sample->GetPointer(&buffer)) || !buffer) return false;
    const long bufferSize = sample->GetSize();
    // Size 0 would switch off the buffer check further down, so an empty sample is refused here.
    if (bufferSize <= 0) return false;
    size = size_t(bufferSize);
  }
  return DescribeBufferPicture(picture, mediaType, buffer, size);
}

}  // namespace tw
