// Describing a picture from the fields of a video format block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/video_format_block.h"
#include "picture/video_picture.h"

namespace tw {

// What a picture description reads from a format block.
struct FormatFields {
  int32_t SourceRight;  // rcSource.right
  int32_t BitmapWidth;  // biWidth
  int32_t BitmapHeight; // biHeight
  int32_t BitCount;     // biBitCount
  uint32_t Compression; // biCompression
};

// Reads the fields from a raw VIDEOINFOHEADER or VIDEOINFOHEADER2 block
// (ReadVideoFormat); false when the block is missing or shorter than its header.
bool ReadFormatFields(FormatKind kind, const uint8_t* block, size_t blockSize, FormatFields* fields);

// Fills a descriptor (cleared by the caller; fields already set are kept) from
// the format fields and the sample's buffer. Refuses sizes the module does not
// take (each side at most kMaxPictureSide, at most kMaxPictureBytes per plane)
// and, for bufferSize other than 0, planes that do not fit into the buffer.
bool DescribePictureFromFields(VideoPicture* picture, const FormatFields& fields, uint8_t* buffer,
                               size_t bufferSize);

// ReadFormatFields and DescribePictureFromFields in one step.
bool DescribePictureFromFormat(VideoPicture* picture, FormatKind kind, const uint8_t* block,
                               size_t blockSize, uint8_t* buffer, size_t bufferSize);

}  // namespace tw
