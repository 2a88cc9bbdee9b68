#include "picture/blend.h"

namespace tw {

bool BlendPicture(VideoPicture source, const VideoPicture& destination, int32_t x, int32_t y) {
  return reference::BlendPicture(source, destination, x, y);
}

}  // namespace tw
