// Describing DirectShow media samples as pictures.
#pragma once

#include <dshow.h>

#include "picture/video_picture.h"

namespace tw {

// Fills the descriptor (cleared by the caller; fields already set are kept)
// from a VIDEOINFOHEADER or VIDEOINFOHEADER2 media type and the sample's
// buffer. False for any other format type, a format block shorter than its
// header, a sample without a buffer, and pictures the module does not take or
// that do not fit into the sample's buffer.
bool DescribeSamplePicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, IMediaSample* sample);

// The same over a buffer of the caller's (size 0: not checked).
bool DescribeBufferPicture(VideoPicture* picture, const AM_MEDIA_TYPE* mediaType, BYTE* buffer, size_t size);

}  // namespace tw
