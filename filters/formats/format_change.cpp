/*
 * Condenses two parsed format blocks into the flags that OutputsFollowChange weighs.
 */
#include "formats/format_change.h"

namespace tw {

InputFormatChange CompareInputFormats(const VideoFormatFields* current, const VideoFormatFields* next) {
  InputFormatChange change;
  // Both flags are still false here, so OutputsFollowChange says no whatever interlaceAdoption is.
  if (!current || !next || current->Kind != FormatKind::VideoInfo2 || next->Kind != FormatKind::VideoInfo2)
    return change;
  change.Shape = current->AspectRatioX != next->AspectRatioX || current->AspectRatioY != next->AspectRatioY ||
                 current->CopyProtectFlags != next->CopyProtectFlags;
  change.Interlace = current->InterlaceFlags != next->InterlaceFlags;
  return change;
}

}  // namespace tw
