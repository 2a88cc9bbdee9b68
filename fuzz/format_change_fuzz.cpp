// In-band format changes on "Input 1" from any pair of blocks: both are read only inside their
// sizes, and the outputs' VideoInfo2 blocks are written only when whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/aspect_ratio.h"
#include "formats/format_change.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t head = data[0];
  const size_t split = std::min<size_t>(data[1] + size_t{data[2]} * 256, size - 3);
  std::vector<uint8_t> current(data + 3, data + 3 + split), next(data + 3 + split, data + size);
  const tw::FormatKind currentKind = (head & 1) ? tw::FormatKind::VideoInfo2 : tw::FormatKind::VideoInfo;
  const tw::FormatKind nextKind = (head & 2) ? tw::FormatKind::VideoInfo2 : tw::FormatKind::VideoInfo;
  tw::VideoFormatFields a, b;
  const bool haveA = tw::ReadVideoFormat(currentKind, current.data(), current.size(), &a);
  const bool haveB = tw::ReadVideoFormat(nextKind, next.data(), next.size(), &b);
  const tw::InputFormatChange change = tw::CompareInputFormats(haveA ? &a : nullptr, haveB ? &b : nullptr);
  if ((change.Shape || change.Interlace) && (!haveA || !haveB)) __builtin_trap();
  if (!tw::OutputsFollowChange(change, head & 4)) return 0;
  // The output's type follows: aspect ratio of the new format and its flags into the output's block.
  const tw::AspectRatio r = tw::OutputAspectRatio(tw::AspectOfFormat(b), int(head >> 4) % 6, head & 8);
  if (!tw::AspectFitsInt32(r)) return 0;
  std::vector<uint8_t> output(current);
  const tw::VideoInfo2Flags flags{uint32_t(r.X), uint32_t(r.Y), b.CopyProtectFlags, b.InterlaceFlags};
  if (!tw::WriteVideoInfo2Flags(output.data(), output.size(), flags)) __builtin_trap();  // current was whole
  return 0;
}
