/*
 * Maps a layout identifier to its index and picks the renderer kind for a viewing method. The
 * identifier and name arrays run in parallel: one index serves both, so an entry added or moved in
 * one must be added or moved in the other. The functions keep no state.
 */
#include "stereo_layouts.h"

namespace twgraphs {

const wchar_t* const kStereoLayoutIdentifiers[kStereoLayoutCount] = {
    L"Mono",        L"InterlacedRF", L"InterlacedLF", L"SideBySideRF",      L"SideBySideLF",
    L"OverUnderRT", L"OverUnderLT",  L"DualStream",   L"2DDepth",           L"Depth2D",
    L"Tiled",       L"TiledRev",     L"FrameSequentialRF", L"FrameSequentialLF", L"SIS",
    L"Sensio",      L"Varnel",       L"SensioDemo",   L"VarnelDemo",        L"SensioVarnel",
};

const wchar_t* const kStereoLayoutNames[kStereoLayoutCount] = {
    L"Monoscopic",
    L"Interlaced (Field-Sequential), Right Line First",
    L"Interlaced (Field-Sequential), Left Line First",
    L"Side by Side, Right/Left",
    L"Side by Side, Left/Right",
    L"Over/Under, Right Image Top",
    L"Over/Under, Left Image Top",
    L"Separate Streams",
    L"2D and Depth",
    L"Depth and 2D",
    L"Multi-View (Tiled), Top to Bottom",
    L"Multi-View (Tiled), Bottom to Top",
    L"Frame-Sequential, Right Frame First",
    L"Frame-Sequential, Left Frame First",
    L"SIS Attachment",
    L"Sensio",
    L"Varnel",
    L"Sensio (Demo)",
    L"Varnel (Demo)",
    L"Sensio vs. Varnel",
};

bool FindStereoLayout(std::wstring_view identifier, int* index) {
  for (int i = 0; i < kStereoLayoutCount; ++i) {
    if (identifier == kStereoLayoutIdentifiers[i]) {
      *index = i;
      // index is written only on a match; the caller's value survives a failed search.
      return true;
    }
  }
  return false;
}

bool IsDualOutputMethod(int method) { return method == 3 || method == 4; }

RendererKind GetRendererKind(int method, RendererKind preferred, bool allowAuto, bool vistaOrLater) {
  if (preferred == RendererKind::Automatic && allowAuto && vistaOrLater) preferred = RendererKind::Lumidraw;
  // These methods take Lumidraw even against an explicit preference.
  if ((method >= 5 && method <= 12) || (method >= 17 && method <= 22) || method == 53) return RendererKind::Lumidraw;
  if (IsDualOutputMethod(method)) {
    if (preferred != RendererKind::Automatic) return preferred;
    // Reached only while the preference is still Automatic: method 3 before Vista gives
    // VmrWithFallback, and on Vista with allowAuto false it gives Lumidraw.
    return vistaOrLater ? RendererKind::Lumidraw : RendererKind::VmrWithFallback;
  }
  return preferred;
}

}  // namespace twgraphs
