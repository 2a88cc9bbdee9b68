// The VideoInfo and VideoInfo2 format blocks of DirectShow media types, read through the portable
// reader (formats/video_format_block.h): the one place that turns a media type into its block.
#pragma once

#include <dshow.h>
#include <dvdmedia.h>

#include "formats/video_format_block.h"

// The kind of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type; false for any other format type.
bool VideoFormatKind(const AM_MEDIA_TYPE* type, tw::FormatKind* kind);

// The fields of a VideoInfo or VideoInfo2 type's format block (tw::ReadVideoFormat); false for any
// other format and for a block that is missing or shorter than its whole header.
bool ReadVideoFormat(const AM_MEDIA_TYPE* type, tw::VideoFormatFields* fields);

// The bitmap header of a FORMAT_VideoInfo or FORMAT_VideoInfo2 type; NULL where ReadVideoFormat
// refuses the type.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE* type);
