// ITWConfig on the capture filter: devices, output format, processing, flips, the numbered
// properties and options, commands, the aspect ratio and the layout names.
#include <cstring>

#include "filters/capture/output_formats.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "formats/aspect_ratio.h"
#include "formats/format_rules.h"

namespace {

// The array calls accept exactly this many names: index 0 is Device1, index 1 is Device2.
constexpr int kDeviceCount = 2;

// The caller owns the copy and releases it with CoTaskMemFree; null means the allocation failed.
// The added 1 is the terminator, so a two-letter name takes 3 characters, 6 bytes, and an empty
// name still yields a valid string. The text itself must not be null, as wcslen reads it
// unchecked.
WCHAR* TaskMemCopy(const wchar_t* text) {
  size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// A time in 100 ns units as 100 us units, modulo 0x8000000 (the remainder keeps the quotient's sign).
int StatisticsTime(int64_t time) { return static_cast<int>(time / 1000 % 0x8000000); }

// Subtracts as unsigned because signed overflow is undefined. Times too far apart wrap instead:
// the smallest int64_t minus 1 gives the largest. Ordinary values are unaffected, 3 minus 5 still
// being -2.
int64_t Difference(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Any nonzero value counts as set, so a flip stored as 5 reports the same bit as 1.
int Flag(int32_t value, int bit) { return value ? bit : 0; }

}  // namespace

// Takes no lock itself; GetProperty calls it with the filter lock held. Colour space, layout and
// frame time have no say in the answer.
bool CTW::IsConfigured() const {
  return m_settings.Device1[0] && m_settings.Device2[0] && m_settings.Width > 0 && m_settings.Height > 0;
}

// Compares first, so a repeated request never reaches the mirroring. SetProperty relies on this:
// it passes the suspend bit on with every options write, changed or not.
void CTW::SuspendMirroring(bool suspend) {
  CAutoLock lock(&m_filterLock);
  if ((m_settings.MirroringSuspended != 0) == suspend) return;
  // Takes the device-control lock itself, inside the filter lock.
  m_mirroring.SetSuspended(suspend);
  // The flag is written under both locks, so a reader that holds either one sees a stable value.
  CAutoLock control(&m_deviceControlLock);
  m_settings.MirroringSuspended = suspend ? 1 : 0;
}

// Returns both names or neither. On success the caller frees each string with CoTaskMemFree.
STDMETHODIMP CTW::GetDevices(WCHAR** left, WCHAR** right) {
  if (!left || !right) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  *left = TaskMemCopy(m_settings.Device1);
  *right = TaskMemCopy(m_settings.Device2);
  if (*left && *right) return S_OK;
  // CoTaskMemFree ignores null, so it does not matter which of the two copies failed.
  CoTaskMemFree(*left);
  CoTaskMemFree(*right);
  *left = *right = nullptr;
  return E_OUTOFMEMORY;
}

// Refused while an output is connected. The chain is torn down before the names change, so nothing
// built for the old devices stays in use under the new names.
STDMETHODIMP CTW::SetDevices(const WCHAR* left, const WCHAR* right) {
  CAutoLock lock(&m_filterLock);
  if (!m_noOutputConnected) return E_UNEXPECTED;
  m_chain.TearDown();
  TWStoreDeviceName(m_settings.Device1, left);
  TWStoreDeviceName(m_settings.Device2, right);
  return S_OK;
}

STDMETHODIMP CTW::GetDeviceCount(int* count) {
  if (!count) return E_POINTER;
  *count = kDeviceCount;
  return S_OK;
}

// The array must have room for two pointers. GetDevices locks again inside this lock, which works
// because a thread may re-enter a critical section it already holds; SetDeviceArray and
// SetProperty nest in the same way.
STDMETHODIMP CTW::GetDeviceArray(int count, WCHAR** names) {
  if (!names) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  if (count != kDeviceCount) return E_UNEXPECTED;
  return GetDevices(&names[0], &names[1]);
}

STDMETHODIMP CTW::SetDeviceArray(int count, const WCHAR** names) {
  if (!names) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  if (count != kDeviceCount) return E_UNEXPECTED;
  return SetDevices(names[0], names[1]);
}

// The lock makes the values one consistent format: SetOutputFormat cannot replace half of them
// during the copy.
STDMETHODIMP CTW::GetOutputFormat(int* width, int* height, int* colorspace, int* reserved, int* layout,
                                  REFERENCE_TIME* frameTime) {
  if (!width || !height || !colorspace || !reserved || !layout || !frameTime) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  *width = m_settings.Width;
  *height = m_settings.Height;
  *colorspace = m_settings.Colorspace;
  *reserved = 0;
  *layout = m_settings.Layout;
  *frameTime = m_settings.FrameTime;
  return S_OK;
}

// All checks come before the first change, so a refused format leaves both the chain and the
// settings as they were. The format cases of SetProperty and the SetLayout command end up here
// too, and so share the refusal while an output is connected.
STDMETHODIMP CTW::SetOutputFormat(int width, int height, int colorspace, int /*reserved*/, int layout,
                                  REFERENCE_TIME frameTime) {
  CAutoLock lock(&m_filterLock);
  if (!m_noOutputConnected) return E_UNEXPECTED;
  // A colour space outside the list keeps the bits per pixel.
  int bitsPerPixel = TWBitsPerPixel(colorspace);
  // With 24 bits stored, for example, an unlisted colour space is checked below and then stored
  // with 24.
  if (bitsPerPixel == 0) bitsPerPixel = m_settings.BitsPerPixel;
  // A layout outside the known ones would place no eye: no frame could ever be delivered.
  if (layout < 0 || layout >= TWLayoutCount) return E_INVALIDARG;
  if (!tw::OutputFormatFits(width, height, colorspace, bitsPerPixel, layout)) return E_INVALIDARG;

  m_chain.TearDown();
  m_settings.Width = width;
  m_settings.Height = height;
  m_settings.FrameTime = frameTime;
  m_settings.Colorspace = colorspace;
  m_settings.Layout = layout;
  m_settings.BitsPerPixel = bitsPerPixel;
  // Makes the persistence interface report a change, so that a host asking IsDirty knows the
  // filter needs saving.
  SetDirty(TRUE);
  // Follows from the layout, so the two have to change together: OutputCount() reads it to decide
  // how many output pins the filter's loops visit.
  m_settings.OutputCount = tw::OutputCountForLayout(layout);
  return S_OK;
}

STDMETHODIMP CTW::GetProcessing(int* gamma, int* sharpness, int* whitelevel, int* blacklevel, int* convertToITU) {
  if (!gamma || !sharpness || !whitelevel || !blacklevel || !convertToITU) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  *gamma = m_settings.Gamma;
  *sharpness = m_settings.Sharpness;
  *whitelevel = m_settings.Whitelevel;
  *blacklevel = m_settings.Blacklevel;
  *convertToITU = m_settings.ConvertToITU;
  return S_OK;
}

// Accepts the values unchecked and, unlike SetOutputFormat, also while an output is connected. The
// levels are rebuilt after the stores because RebuildLevels works from the settings.
STDMETHODIMP CTW::SetProcessing(int gamma, int sharpness, int whitelevel, int blacklevel, int convertToITU) {
  CAutoLock lock(&m_filterLock);
  m_settings.Gamma = gamma;
  m_settings.Sharpness = sharpness;
  m_settings.Whitelevel = whitelevel;
  m_settings.Blacklevel = blacklevel;
  m_settings.ConvertToITU = convertToITU;
  SetDirty(TRUE);
  m_frames.RebuildLevels(m_settings);
  return S_OK;
}

STDMETHODIMP CTW::GetFlips(int* leftH, int* leftV, int* rightH, int* rightV) {
  if (!leftH || !leftV || !rightH || !rightV) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  *leftH = m_settings.FlipLeftHorizontally;
  *leftV = m_settings.FlipLeftVertically;
  *rightH = m_settings.FlipRightHorizontally;
  *rightV = m_settings.FlipRightVertically;
  return S_OK;
}

// Values are kept as given: GetFlips hands a 5 back as 5, while the flips property reduces each
// value to one bit.
STDMETHODIMP CTW::SetFlips(int leftH, int leftV, int rightH, int rightV) {
  CAutoLock lock(&m_filterLock);
  m_settings.FlipLeftHorizontally = leftH;
  m_settings.FlipLeftVertically = leftV;
  m_settings.FlipRightHorizontally = rightH;
  m_settings.FlipRightVertically = rightV;
  return S_OK;
}

// An unknown type returns E_UNEXPECTED and leaves the caller's value untouched. The lock keeps the
// settings steady, but each statistic is loaded on its own, so two of them may describe different
// moments.
STDMETHODIMP CTW::GetProperty(int type, int* value) {
  if (!value) return E_POINTER;
  CAutoLock lock(&m_filterLock);
  const TWSettings& s = m_settings;
  const FrameStatistics& statistics = m_frames.Statistics();
  switch (type) {
    case TWProperty_Width: *value = s.Width; break;
    case TWProperty_Height: *value = s.Height; break;
    case TWProperty_Colorspace: *value = s.Colorspace; break;
    case TWProperty_Layout: *value = s.Layout; break;
    // This is the frame duration in 100 ns units, not a rate: 25 frames a second reads as 400000.
    // Only the low 32 bits are passed on.
    case TWProperty_Framerate: *value = static_cast<int>(static_cast<uint32_t>(s.FrameTime)); break;
    case TWProperty_Gamma: *value = s.Gamma; break;
    case TWProperty_Sharpness: *value = s.Sharpness; break;
    case TWProperty_Whitelevel: *value = s.Whitelevel; break;
    case TWProperty_Blacklevel: *value = s.Blacklevel; break;
    case TWProperty_Flips:
      *value = Flag(s.FlipLeftHorizontally, TWFlip_LeftHorizontally) |
               Flag(s.FlipLeftVertically, TWFlip_LeftVertically) |
               Flag(s.FlipRightHorizontally, TWFlip_RightHorizontally) |
               Flag(s.FlipRightVertically, TWFlip_RightVertically);
      break;
    // Three of these bits only report state: OutputDisconnected, Configured and LayoutCommanded
    // are ignored when the value is written back through SetProperty.
    case TWProperty_Options:
      *value = Flag(s.ConvertToITU, TWOption_ConvertToITU) | Flag(s.UseTimestamps, TWOption_UseTimestamps) |
               Flag(s.MirroringSuspended, TWOption_SuspendMirroring) |
               Flag(m_noOutputConnected, TWOption_OutputDisconnected) |
               Flag(s.SynchronizeTapes, TWOption_SynchronizeTapes) | Flag(s.RenderAudio, TWOption_RenderAudio) |
               Flag(s.Deinterlace, TWOption_Deinterlace) | Flag(IsConfigured(), TWOption_Configured) |
               Flag(s.LayoutCommanded, TWOption_LayoutCommanded) | Flag(s.SwapEyes, TWOption_SwapEyes);
      break;
    case TWProperty_FramesProcessed: *value = statistics.framesProcessed.load(); break;
    case TWProperty_FramesDropped1: *value = statistics.framesDropped[0].load(); break;
    case TWProperty_FramesDropped2: *value = statistics.framesDropped[1].load(); break;
    // Input 1 minus input 2, so a negative result means input 1 has the earlier sample. Times of
    // 50000000 and 50400000 differ by -400000, which is reported as -400, or 40 ms.
    case TWProperty_TimestampDifference:
      *value = StatisticsTime(Difference(statistics.lastSampleTime[0].load(), statistics.lastSampleTime[1].load()));
      break;
    case TWProperty_Timestamp1: *value = StatisticsTime(statistics.lastSampleTime[0].load()); break;
    case TWProperty_Timestamp2: *value = StatisticsTime(statistics.lastSampleTime[1].load()); break;
    default: return E_UNEXPECTED;
  }
  return S_OK;
}

// A single processing value is set by calling the full setter with the other current values filled
// in. The lock is held from reading them until they are stored, so a change from another thread
// cannot be overwritten with an old value.
STDMETHODIMP CTW::SetProperty(int type, int value) {
  CAutoLock lock(&m_filterLock);
  TWSettings& s = m_settings;
  switch (type) {
    case TWProperty_Width: return SetOutputFormat(value, s.Height, s.Colorspace, 0, s.Layout, s.FrameTime);
    case TWProperty_Height: return SetOutputFormat(s.Width, value, s.Colorspace, 0, s.Layout, s.FrameTime);
    case TWProperty_Colorspace: return SetOutputFormat(s.Width, s.Height, value, 0, s.Layout, s.FrameTime);
    case TWProperty_Layout: return SetOutputFormat(s.Width, s.Height, s.Colorspace, 0, value, s.FrameTime);
    case TWProperty_Framerate:
      return SetOutputFormat(s.Width, s.Height, s.Colorspace, 0, TWLayout_SideBySideRF, REFERENCE_TIME{value});
    case TWProperty_Gamma: return SetProcessing(value, s.Sharpness, s.Whitelevel, s.Blacklevel, s.ConvertToITU);
    case TWProperty_Sharpness: return SetProcessing(s.Gamma, value, s.Whitelevel, s.Blacklevel, s.ConvertToITU);
    case TWProperty_Whitelevel: return SetProcessing(s.Gamma, s.Sharpness, value, s.Blacklevel, s.ConvertToITU);
    case TWProperty_Blacklevel: return SetProcessing(s.Gamma, s.Sharpness, s.Whitelevel, value, s.ConvertToITU);
    // The value replaces all four flips: a bit that is missing clears its flip.
    case TWProperty_Flips:
      s.FlipLeftHorizontally = (value & TWFlip_LeftHorizontally) ? 1 : 0;
      s.FlipLeftVertically = (value & TWFlip_LeftVertically) ? 1 : 0;
      s.FlipRightHorizontally = (value & TWFlip_RightHorizontally) ? 1 : 0;
      s.FlipRightVertically = (value & TWFlip_RightVertically) ? 1 : 0;
      return S_OK;
    // The mask is taken as a whole, so changing one option means reading the property, altering
    // that bit and writing everything back.
    case TWProperty_Options: {
      // Remembered before the overwrite, for the comparison at the end of this case.
      const bool usedTimestamps = s.UseTimestamps != 0;
      s.UseTimestamps = (value & TWOption_UseTimestamps) ? 1 : 0;
      s.ConvertToITU = (value & TWOption_ConvertToITU) ? 1 : 0;
      SuspendMirroring((value & TWOption_SuspendMirroring) != 0);
      s.SynchronizeTapes = (value & TWOption_SynchronizeTapes) ? 1 : 0;
      s.SwapEyes = (value & TWOption_SwapEyes) ? 1 : 0;
      // While an output is connected these two keep their values, yet the call still succeeds.
      // Deinterlace halves the height in GetOutputSize, so changing it then would alter the size
      // under a connected pin.
      if (m_noOutputConnected) {
        s.RenderAudio = (value & TWOption_RenderAudio) ? 1 : 0;
        s.Deinterlace = (value & TWOption_Deinterlace) ? 1 : 0;
      }
      // Inputs are resumed only when the use of timestamps really switched, not on every options
      // write.
      if (usedTimestamps != (s.UseTimestamps != 0)) m_frames.ResumeInputs();
      return S_OK;
    }
    default: return E_UNEXPECTED;
  }
}

// Called without the filter lock, which would otherwise stay held for as long as the user keeps
// the property frame open. Fails with E_FAIL when the chain has no device for that side.
HRESULT CTW::ShowDeviceProperties(int side) {
  ComPtr<IBaseFilter> device = m_chain.Device(side);
  if (!device) return E_FAIL;

  ComPtr<ISpecifyPropertyPages> specify;
  HRESULT hr = device.As(IID_ISpecifyPropertyPages, &specify);
  if (FAILED(hr)) return hr;
  FILTER_INFO info{};
  hr = device->QueryFilterInfo(&info);
  if (FAILED(hr)) return hr;
  // QueryFilterInfo hands out a counted graph pointer. Adopting it releases that reference on
  // every return path below.
  ComPtr<IFilterGraph> graph = ComPtr<IFilterGraph>::Adopt(info.pGraph);
  CAUUID pages{};
  // GetPages allocates the page array for the caller, hence the CoTaskMemFree after the frame has
  // closed.
  hr = specify->GetPages(&pages);
  if (FAILED(hr)) return hr;

  // The frame wants an array of objects; the address of this one pointer serves as an array of
  // length 1. It is borrowed, and the local device reference keeps it alive.
  IUnknown* object = device.Get();
  // Blocks until the frame closes; what it returns does not change the command's result.
  OleCreatePropertyFrame(nullptr, 0, 0, info.achName, 1, &object, pages.cElems, pages.pElems, 0, 0, nullptr);
  CoTaskMemFree(pages.pElems);
  return S_OK;
}

// Only SetLayout uses param; the other commands accept null.
STDMETHODIMP CTW::Command(int command, int* param) {
  switch (command) {
    case TWCommand_ResetStatistics:
      m_frames.ResetStatistics();
      return S_OK;
    case TWCommand_LeftDeviceProperties: return ShowDeviceProperties(0);
    case TWCommand_RightDeviceProperties: return ShowDeviceProperties(1);
    // Submits the current format again with just the layout exchanged, so the chain is torn down
    // even if the layout is the same.
    case TWCommand_SetLayout: {
      if (!param) return E_POINTER;
      int width, height, colorspace, reserved, layout;
      REFERENCE_TIME frameTime;
      HRESULT hr = GetOutputFormat(&width, &height, &colorspace, &reserved, &layout, &frameTime);
      if (FAILED(hr)) return hr;
      hr = SetOutputFormat(width, height, colorspace, reserved, *param, frameTime);
      if (FAILED(hr)) return hr;
      // Reached only once the format was accepted; a refused layout leaves the flag as it was.
      CAutoLock lock(&m_filterLock);
      m_settings.LayoutCommanded = 1;
      return S_OK;
    }
    default: return E_UNEXPECTED;
  }
}

// A connected left input decides with its actual media type, and the right input is not consulted.
// Without that connection the configured size is used.
STDMETHODIMP CTW::GetAspectRatio(int* x, int* y) {
  if (!x || !y) return E_POINTER;
  tw::AspectRatio ratio;
  CTWInputPin* left = m_inputs[0];
  if (left && left->IsConnected()) {
    // The receive lock keeps an in-band format change from replacing the type while it is read.
    CAutoLock receive(&m_receiveLock);
    const CMediaType& type = left->ConnectionType();
    tw::VideoFormatFields format;
    if (type.majortype != MEDIATYPE_Video || !ReadVideoFormat(&type, &format)) return E_UNEXPECTED;
    ratio = tw::OutputAspectRatio(tw::AspectOfFormat(format), m_settings.Layout, m_settings.Deinterlace != 0);
  } else {
    // Deinterlacing is already accounted for in AspectOfSize here, so OutputAspectRatio gets
    // false; passing it to both would apply it twice. The connected branch has only the second
    // step to do it.
    ratio = tw::OutputAspectRatio(tw::AspectOfSize(m_settings.Width, m_settings.Height, m_settings.Deinterlace != 0),
                                  m_settings.Layout, false);
  }
  // A ratio that does not fit the interface's numbers is not cut to 32 bits: it is unknown.
  if (!tw::AspectFitsInt32(ratio)) return E_UNEXPECTED;
  *x = static_cast<int>(ratio.X);
  *y = static_cast<int>(ratio.Y);
  return S_OK;
}

// The pointer leads into the TWLayoutNames table, not to a copy, so the caller must not free it,
// unlike the strings from GetDevices.
STDMETHODIMP CTW::GetLayoutName(int layout, const WCHAR** name) {
  if (!name) return E_POINTER;
  if (layout < 0 || layout >= TWLayoutCount) return E_UNEXPECTED;
  *name = TWLayoutNames[layout];
  return S_OK;
}

// The match is exact, including case, and the lowest index wins. Without a match the caller's
// layout value stays untouched.
STDMETHODIMP CTW::GetLayoutFromName(const WCHAR* name, int* layout) {
  if (!name || !layout) return E_POINTER;
  for (int i = 0; i < TWLayoutCount; ++i) {
    if (wcscmp(name, TWLayoutNames[i]) == 0) {
      *layout = i;
      return S_OK;
    }
  }
  return E_UNEXPECTED;
}
