// Choosing a camera's capture format among the types its capture pin offers, from the configured
// eye: the first type of the configured size and colour space, else the first of that size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/format_rules.h"
#include "formats/video_format_block.h"

namespace tw {

// One offered type as the chooser sees it. A type that is no video, or whose format block is not a
// whole VideoInfo or VideoInfo2 block, has Readable false and is never chosen.
struct OfferedFormat {
  bool Readable = false;
  VideoFormatFields Format;
  int SubtypeColorspace = kNoColorspace;
};

// The offered type and its block as the enumeration hands them over: readable when the type is
// video and the block is whole.
OfferedFormat ReadOfferedFormat(bool isVideo, bool hasFormatKind, FormatKind kind, const uint8_t* block,
                                size_t blockSize, int subtypeColorspace);

// The subtype and the bit count are those of the configured colour space.
bool CaptureColourSpaceFits(int colorspace, int subtypeColorspace, int bitCount);

// Index of the chosen type, or -1 when none has the configured size (signed: a top-down camera
// type does not match a positive height).
int ChooseCaptureFormat(const OfferedFormat* offered, size_t count, const EyeFormat& eye);

}  // namespace tw
