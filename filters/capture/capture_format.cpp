// Choosing a device's capture format through IAMStreamConfig from the configured size, colour space and
// frame time.
#include "filters/capture/capture_chain.h"
#include "filters/capture/tw_filter.h"

namespace {

const GUID kSubtypeHDYC = {0x43594448, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// The header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 format block; NULL for anything else or a block too
// short for its header.
BITMAPINFOHEADER* VideoHeader(AM_MEDIA_TYPE* type) {
  if (!type->pbFormat) return nullptr;
  if (type->formattype == FORMAT_VideoInfo && type->cbFormat >= sizeof(VIDEOINFOHEADER))
    return &reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
  if (type->formattype == FORMAT_VideoInfo2 && type->cbFormat >= sizeof(VIDEOINFOHEADER2))
    return &reinterpret_cast<VIDEOINFOHEADER2*>(type->pbFormat)->bmiHeader;
  return nullptr;
}

// The subtype and bit count the colour space needs.
bool ColourSpaceFits(int colorspace, const GUID& subtype, WORD bitCount) {
  switch (colorspace) {
    case TWColorspace_UYVY: return subtype == MEDIASUBTYPE_UYVY && bitCount == 16;
    case TWColorspace_YUY2: return subtype == MEDIASUBTYPE_YUY2 && bitCount == 16;
    case TWColorspace_HDYC: return subtype == kSubtypeHDYC && bitCount == 16;
    case TWColorspace_RGB24: return subtype == MEDIASUBTYPE_RGB24 && bitCount == 24;
    case TWColorspace_RGB32: return subtype == MEDIASUBTYPE_RGB32 && bitCount == 32;
    default: return false;
  }
}

}  // namespace

void CTW::SetCaptureFormat(IPin* capturePin) {
  ComPtr<IAMStreamConfig> config;
  if (FAILED(capturePin->QueryInterface(IID_IAMStreamConfig, config.AsVoidOut())) || !config) return;
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(capturePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return;

  // Pass 0 wants the configured colour space as well; pass 1 takes the first type of the right size.
  for (int pass = 0; pass < 2; ++pass) {
    types->Reset();
    MediaTypePtr type;
    while (types->Next(1, type.ReleaseAndGetAddressOf(), nullptr) == S_OK && type.Get()) {
      if (type->majortype != MEDIATYPE_Video) continue;
      BITMAPINFOHEADER* header = VideoHeader(type.Get());
      if (!header || header->biWidth != m_settings.Width || header->biHeight != m_settings.Height) continue;
      if (pass == 0 && !ColourSpaceFits(m_settings.Colorspace, type->subtype, header->biBitCount)) continue;
      if (m_settings.Framerate > 0) {
        // AvgTimePerFrame lies at the same place in both headers.
        reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat)->AvgTimePerFrame = m_settings.Framerate;
      }
      config->SetFormat(type.Get());
      return;
    }
  }
}
