// Choosing a device's capture format through IAMStreamConfig from the configured size, colour space and
// frame time. The choice itself is portable (formats/capture_format_choice.h).
#include <vector>

#include "filters/capture/capture_chain.h"
#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "formats/capture_format_choice.h"

namespace {

// The types an enumeration handed out, freed together.
class ListedTypes {
 public:
  ListedTypes() = default;
  // A copy would hold the same pointers and free each type a second time.
  ListedTypes(const ListedTypes&) = delete;
  ListedTypes& operator=(const ListedTypes&) = delete;
  ~ListedTypes() {
    for (AM_MEDIA_TYPE* type : m_types) DeleteMediaType(type);
  }
  // Takes over the type: the destructor frees it, and pointers read back from the list are only
  // borrowed.
  void Add(AM_MEDIA_TYPE* type) { m_types.push_back(type); }
  AM_MEDIA_TYPE* operator[](size_t i) const { return m_types[i]; }

 private:
  std::vector<AM_MEDIA_TYPE*> m_types;
};

}  // namespace

// Does what it can: a pin without IAMStreamConfig, without types or without a suitable offer keeps
// its present format, and the build goes on.
void CaptureChain::SetCaptureFormat(IPin* capturePin) {
  const TWSettings& settings = m_filter.Settings();
  ComPtr<IAMStreamConfig> config;
  if (FAILED(capturePin->QueryInterface(IID_IAMStreamConfig, config.AsVoidOut())) || !config) return;
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(capturePin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return;

  ListedTypes listed;
  std::vector<tw::OfferedFormat> offered;
  AM_MEDIA_TYPE* type = nullptr;
  while (types->Next(1, &type, nullptr) == S_OK && type) {
    // Listed and offered grow in step, so an index chosen from the one finds the same type in the
    // other.
    listed.Add(type);
    tw::FormatKind kind = tw::FormatKind::VideoInfo;
    const bool known = VideoFormatKind(type, &kind);
    offered.push_back(tw::ReadOfferedFormat(type->majortype == MEDIATYPE_Video, known, kind, type->pbFormat,
                                            type->cbFormat, SubtypeColorspace(type->subtype)));
    // Cleared so that the null test in the loop sees only what the next call wrote.
    type = nullptr;
  }
  const tw::EyeFormat eye{settings.Width, settings.Height, settings.Colorspace, settings.BitsPerPixel};
  const int chosen = tw::ChooseCaptureFormat(offered.data(), offered.size(), eye);
  if (chosen < 0) return;
  AM_MEDIA_TYPE* format = listed[size_t(chosen)];
  // The unit is 100 ns, so 400000 asks for 25 frames a second. Zero or less keeps the frame time
  // the device offered.
  if (settings.FrameTime > 0) {
    tw::WriteAvgTimePerFrame(offered[size_t(chosen)].Format.Kind, format->pbFormat, format->cbFormat,
                             settings.FrameTime);
  }
  config->SetFormat(format);
}
