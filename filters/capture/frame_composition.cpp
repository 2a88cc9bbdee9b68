// One eye of a stereo frame: the camera picture placed, flipped and processed into the output
// frame by the picture core.
#include <algorithm>

#include "filters/capture/frame_cycle.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "formats/picture_numbers.h"
#include "media/sample_picture.h"
#include "picture/compose.h"

bool FrameCycle::ComposeEye(int eye, IMediaSample* sample) {
  const TWSettings& settings = m_filter.Settings();
  const tw::StereoLayout layout = tw::PictureLayout(m_frameLayout);
  const int target = tw::TargetOutput(layout, m_frameSwapEyes, eye);
  if (target < 0 || target >= m_filter.OutputCount()) return true;
  IMediaSample* frame = m_heldOutputSamples[target];
  if (!frame) return true;  // this output has no frame: the eye is skipped

  // The source counts only as far as the sample's data goes.
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return false;
  const long length = std::min(sample->GetActualDataLength(), sample->GetSize());
  if (length <= 0) return false;
  tw::VideoPicture source = {};
  if (!tw::DescribeBufferPicture(&source, &m_filter.InputPin(0)->ConnectionType(), data, static_cast<size_t>(length))) {
    return false;
  }

  // The output frame has the configured width; the type's own width may only add stride.
  int width = 0, height = 0;
  m_filter.GetOutputSize(&width, &height);
  tw::VideoPicture destination = {};
  destination.Width = width;
  if (!tw::DescribeSamplePicture(&destination, &m_filter.OutputPin(target)->ConnectionType(), frame)) return false;
  const int64_t stride = destination.Stride[0] < 0 ? -int64_t{destination.Stride[0]} : destination.Stride[0];
  if (stride < int64_t{destination.PixelStep[0]} * destination.Width) return false;

  const bool left = eye == 0;
  tw::EyeComposition composition;
  composition.Layout = layout;
  composition.SwapEyes = m_frameSwapEyes;
  tw::EyeProcessing& p = composition.Processing;
  p.Space = tw::PictureColorspace(settings.Colorspace);
  p.Deinterlace = settings.Deinterlace != 0;
  p.FlipHorizontally = (left ? settings.FlipLeftHorizontally : settings.FlipRightHorizontally) != 0;
  p.FlipVertically = (left ? settings.FlipLeftVertically : settings.FlipRightVertically) != 0;
  p.Sharpness = settings.Sharpness;
  p.Gamma = settings.Gamma;
  p.Whitelevel = settings.Whitelevel;
  p.Blacklevel = settings.Blacklevel;
  p.ConvertToITU = settings.ConvertToITU != 0;

  tw::LevelsTablePair::Reader levels(m_levels);
  if (!tw::ComposeEyePicture(eye, composition, levels.Table(), &source, &destination, &m_slicePool)) return false;
  // Last, the eye's overlay into the eye's area; its answer changes nothing for the frame.
  m_filter.Overlay().Draw(eye, destination, settings.Width, settings.Height, &m_slicePool);
  return true;
}
