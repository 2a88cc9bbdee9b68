// Media types of the capture filter's pins: what the inputs accept and what the outputs offer.
#pragma once

#include <cstdint>

#include "baseclasses/streams.h"
#include "filters/capture/tw_settings.h"
#include "media/video_format_type.h"

// The colour space that a media subtype names (HDYC by its first 32 bits), else tw::kNoColorspace.
int SubtypeColorspace(const GUID& subtype);

// The VIDEOINFOHEADER2 of a FORMAT_VideoInfo2 type with a whole header, else NULL.
VIDEOINFOHEADER2* VideoInfo2Header(const AM_MEDIA_TYPE* type);

// AvgTimePerFrame of a VideoInfo or VideoInfo2 type, 0 for other formats.
REFERENCE_TIME VideoFrameTime(const AM_MEDIA_TYPE* type);

// Image bytes of the type: biSizeImage when given, else the DIB size of its bitmap header (in 64
// bits, saturated); 0 for types without a video header.
int64_t VideoImageBytes(const AM_MEDIA_TYPE* type);

// Exactly the configured eye: size, bit count and colour space (E_FAIL otherwise).
HRESULT CheckInputType(const AM_MEDIA_TYPE* type, const TWSettings& settings);

// The configured output: bit count, colour space (UYVY too for HDYC) and the height by its absolute
// value; the width is free, so a downstream pin may ask for a larger stride, within the image limits
// (E_FAIL otherwise).
HRESULT CheckOutputType(const AM_MEDIA_TYPE* type, const TWSettings& settings, int outputHeight);

struct OutputTypeParams {
  int colorspace = 0;
  int bitsPerPixel = 16;
  int width = 0;   // of the whole output picture
  int height = 0;
  int64_t framerate = 0;
  DWORD interlaceFlags = 0;  // VIDEOINFOHEADER2 only
  DWORD copyProtectFlags = 0;
  DWORD aspectX = 0;
  DWORD aspectY = 0;
};

// Offered types for a colour space: 4 for HDYC (HDYC, then UYVY), 2 for the others; even positions
// carry a VIDEOINFOHEADER2, odd ones a VIDEOINFOHEADER.
int OutputTypeCount(int colorspace);

// The offered type at the position: E_INVALIDARG for a negative position, VFW_S_NO_MORE_ITEMS past
// the last, E_FAIL for an unknown colour space or a picture whose size does not fit 32 bits,
// E_OUTOFMEMORY without a format block.
HRESULT BuildOutputType(const OutputTypeParams& params, int position, CMediaType* type);
