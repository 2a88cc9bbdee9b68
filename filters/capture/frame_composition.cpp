// One eye of a stereo frame: the camera picture placed, flipped and processed into the output
// frame by the picture core.
#include <algorithm>

#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "formats/picture_numbers.h"
#include "media/sample_picture.h"
#include "picture/compose.h"

void CTW::BuildLevelsTable() {
  tw::LevelsSettings levels;
  levels.Gamma = m_settings.Gamma;
  levels.Whitelevel = m_settings.Whitelevel;
  levels.Blacklevel = m_settings.Blacklevel;
  m_levels.Rebuild(levels);
}

bool CTW::ComposeEye(int eye, IMediaSample* sample) {
  const tw::StereoLayout layout = tw::PictureLayout(m_frameLayout);
  const int target = tw::TargetOutput(layout, m_frameSwapEyes, eye);
  if (target < 0 || target >= OutputCount()) return true;
  IMediaSample* frame = m_heldOutputSamples[target];
  if (!frame) return true;  // this output has no frame: the eye is skipped

  // The source counts only as far as the sample's data goes.
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return false;
  const long length = std::min(sample->GetActualDataLength(), sample->GetSize());
  if (length <= 0) return false;
  tw::VideoPicture source = {};
  if (!tw::DescribeBufferPicture(&source, &m_inputs[0]->ConnectionType(), data, static_cast<size_t>(length))) {
    return false;
  }

  // The output frame has the configured width; the type's own width may only add stride.
  int width = 0, height = 0;
  GetOutputSize(&width, &height);
  tw::VideoPicture destination = {};
  destination.Width = width;
  if (!tw::DescribeSamplePicture(&destination, &m_outputs[target]->ConnectionType(), frame)) return false;
  const int64_t stride = destination.Stride[0] < 0 ? -int64_t{destination.Stride[0]} : destination.Stride[0];
  if (stride < int64_t{destination.PixelStep[0]} * destination.Width) return false;

  const bool left = eye == 0;
  tw::EyeComposition composition;
  composition.Layout = layout;
  composition.SwapEyes = m_frameSwapEyes;
  tw::EyeProcessing& p = composition.Processing;
  p.Space = tw::PictureColorspace(m_settings.Colorspace);
  p.Deinterlace = m_settings.Deinterlace != 0;
  p.FlipHorizontally = (left ? m_settings.FlipLeftHorizontally : m_settings.FlipRightHorizontally) != 0;
  p.FlipVertically = (left ? m_settings.FlipLeftVertically : m_settings.FlipRightVertically) != 0;
  p.Sharpness = m_settings.Sharpness;
  p.Gamma = m_settings.Gamma;
  p.Whitelevel = m_settings.Whitelevel;
  p.Blacklevel = m_settings.Blacklevel;
  p.ConvertToITU = m_settings.ConvertToITU != 0;

  tw::LevelsTablePair::Reader levels(m_levels);
  return tw::ComposeEyePicture(eye, composition, levels.Table(), &source, &destination);
}
