// What the capture chain's tape, metadata and audio branches leave with the capture filter: the
// Metadata Reader of each side that ended up in the chain, and the Media Sample Buffer of each side
// when both tape devices got one. Guarded by the filter lock; empty outside a built chain.
#pragma once

#include "baseclasses/streams.h"
#include "shared/mdr_config.h"
#include "shared/msb_config.h"

struct TapeBranches {
  ComPtr<IBaseFilter> readers[2];
  ComPtr<IMDRConfig> metadata[2];
  ComPtr<IMSBConfig> bufferControls[2];

  // Both readers and both buffers are in the chain: the sides may pair as tapes.
  bool BothTapeSides() const { return metadata[0] && metadata[1] && bufferControls[0] && bufferControls[1]; }
  void Release() {
    for (int side = 0; side < 2; ++side) {
      readers[side].Reset();
      metadata[side].Reset();
      bufferControls[side].Reset();
    }
  }
};
