// The application's own table of stereo layouts (its numbering is not the capture filter's; the two meet
// through the identifiers) and the renderer kind each viewing method takes.
#pragma once

#include <cstdint>
#include <string_view>

namespace twgraphs {

inline constexpr int kStereoLayoutCount = 20;
extern const wchar_t* const kStereoLayoutIdentifiers[kStereoLayoutCount];
extern const wchar_t* const kStereoLayoutNames[kStereoLayoutCount];

// Exact, case-sensitive search of the identifiers; false when none matches.
bool FindStereoLayout(std::wstring_view identifier, int* index);

enum class RendererKind : uint8_t {
  Automatic = 0,
  VideoRenderer = 1,
  VmrWithFallback = 2,  // VMR-7, then VMR-9
  Vmr7 = 3,
  Vmr9 = 4,
  Evr = 5,
  None6 = 6,  // adds nothing
  Lumidraw = 7,
};

// Methods 3 and 4 drive two renderers through the viewing-method filter's two outputs.
bool IsDualOutputMethod(int method);
RendererKind GetRendererKind(int method, RendererKind preferred, bool allowAuto, bool vistaOrLater);

}  // namespace twgraphs
