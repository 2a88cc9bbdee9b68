// What the output pins ask of the settings: whether the filter is configured, and the picture
// aspect ratio of the output frame.
#include "filters/output_formats.h"
#include "filters/tw_filter.h"
#include "filters/tw_pins.h"

bool CTW::IsOutputConfigured() const {
  return m_settings.Device1[0] && m_settings.Device2[0] && m_settings.Width > 0 && m_settings.Height > 0;
}

// A connected left input supplies the picture size from its media type, and otherwise the
// configured size is used. The axis along which the layout joins the two pictures is then doubled.
// On failure x and y are left untouched.
HRESULT CTW::OutputAspectRatio(int* x, int* y) {
  if (!x || !y) return E_POINTER;
  const int layout = m_settings.Layout;
  const bool sideBySide = layout == TWLayout_SideBySideRF || layout == TWLayout_SideBySideLF;
  const bool overUnder = layout == TWLayout_OverUnderRT || layout == TWLayout_OverUnderLT;
  int64_t ax, ay;
  CTWInputPin* left = m_inputs[0];
  if (left && left->IsConnected()) {
    const CMediaType& type = left->ConnectionType();
    if (type.majortype != MEDIATYPE_Video) return E_UNEXPECTED;
    const BITMAPINFOHEADER* header = VideoBitmapHeader(&type);
    if (!header) return E_UNEXPECTED;
    ax = header->biWidth;
    ay = header->biHeight;
    // A stated picture aspect ratio replaces the pixel size, but only when both of its parts are
    // set. A 720 x 576 picture marked 16:9 goes on as 16 and 9, so side by side makes it 32:9.
    if (const VIDEOINFOHEADER2* vih = VideoInfo2Header(&type)) {
      if (vih->dwPictAspectRatioX && vih->dwPictAspectRatioY) {
        ax = vih->dwPictAspectRatioX;
        ay = vih->dwPictAspectRatioY;
      }
    }
    if (sideBySide) ax *= 2;
    if (overUnder) ay *= 2;
    // Doubling the width changes the ratio just as halving the height does in the other branch:
    // 640 x 480 becomes 1280:480 here and 640:240 there, both 8:3.
    if (m_settings.Deinterlace) ax *= 2;
  } else {
    ax = m_settings.Width;
    ay = m_settings.Deinterlace ? m_settings.Height / 2 : m_settings.Height;
    if (sideBySide) ax *= 2;
    if (overUnder) ay *= 2;
  }
  for (int64_t i = 2; i < ax && i < ay;) {
    if (ax % i == 0 && ay % i == 0) {
      ax /= i;
      ay /= i;
    } else {
      ++i;
    }
  }
  *x = static_cast<int>(ax);
  *y = static_cast<int>(ay);
  return S_OK;
}
