// In-band format changes on "Input 1": what a new type attached to a left sample changes, and the
// flags that the output's VideoInfo2 type then takes over.
#pragma once

#include "formats/video_format_block.h"

namespace tw {

struct InputFormatChange {
  bool Shape = false;      // picture aspect ratio or copy protection
  bool Interlace = false;  // interlace flags
};

// Compares two VideoInfo2 formats of "Input 1"; anything else (either block missing, short or a
// VideoInfo block) changes nothing that the outputs follow.
InputFormatChange CompareInputFormats(const VideoFormatFields* current, const VideoFormatFields* next);

// Whether the outputs follow the change: a shape change always, an interlace change only while
// adopting the interlace flags is still allowed (once per input connection).
constexpr bool OutputsFollowChange(const InputFormatChange& change, bool interlaceAdoption) {
  return change.Shape || (change.Interlace && interlaceAdoption);
}

}  // namespace tw
