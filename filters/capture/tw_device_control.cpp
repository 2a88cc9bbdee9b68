// ITWProcAmp and ITWCameraControl on the capture filter: the twin interfaces of device-control
// mirroring, one for each kind of property.
#include "filters/capture/tw_filter.h"

namespace {
// The two groups of methods below differ only in which of these constants they pass, so a change
// to one usually belongs in its twin as well. None of them takes the filter lock or checks its
// arguments: indexes and pointers reach DeviceMirroring as they came.
constexpr auto kProcAmp = DeviceMirroring::Kind::ProcAmp;
constexpr auto kCamera = DeviceMirroring::Kind::CameraControl;
}  // namespace

STDMETHODIMP CTW::GetProcAmpRange(int index, long* min, long* max, long* step, long* def, long* caps) {
  return m_mirroring.GetRange(kProcAmp, index, min, max, step, def, caps);
}
STDMETHODIMP CTW::SetProcAmp(int index, long value, long flags) { return m_mirroring.Set(kProcAmp, index, value, flags); }
STDMETHODIMP CTW::GetProcAmp(int index, long* value, long* flags) { return m_mirroring.Get(kProcAmp, index, value, flags); }
// GetName is a static function, so a name can be asked for without any device or mirroring state.
STDMETHODIMP CTW::GetProcAmpName(int index, const WCHAR** name) { return DeviceMirroring::GetName(kProcAmp, index, name); }
STDMETHODIMP CTW::SetProcAmpSettings(int index, BOOL sync, BOOL correction, BOOL save) {
  return m_mirroring.SetSettings(kProcAmp, index, sync, correction, save);
}
// Returns two values that SetProcAmpSettings has no parameter for: calibrationAvailable and error
// can be read here but not set.
STDMETHODIMP CTW::GetProcAmpSettings(int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn, BOOL* save,
                                     BOOL* error) {
  return m_mirroring.GetSettings(kProcAmp, index, sync, calibrationAvailable, correctionOn, save, error);
}
// GetPages uses this answer to decide whether the image property page is offered.
STDMETHODIMP CTW::IsProcAmpSupported(BOOL* supported) { return m_mirroring.IsSupported(kProcAmp, supported); }

STDMETHODIMP CTW::GetCameraControlRange(int index, long* min, long* max, long* step, long* def, long* caps) {
  return m_mirroring.GetRange(kCamera, index, min, max, step, def, caps);
}
STDMETHODIMP CTW::SetCameraControl(int index, long value, long flags) {
  return m_mirroring.Set(kCamera, index, value, flags);
}
STDMETHODIMP CTW::GetCameraControl(int index, long* value, long* flags) {
  return m_mirroring.Get(kCamera, index, value, flags);
}
STDMETHODIMP CTW::GetCameraControlName(int index, const WCHAR** name) {
  return DeviceMirroring::GetName(kCamera, index, name);
}
// The argument order is sync, correction, save; all three are BOOL, so the compiler would not
// notice a swap.
STDMETHODIMP CTW::SetCameraControlSettings(int index, BOOL sync, BOOL correction, BOOL save) {
  return m_mirroring.SetSettings(kCamera, index, sync, correction, save);
}
STDMETHODIMP CTW::GetCameraControlSettings(int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn,
                                           BOOL* save, BOOL* error) {
  return m_mirroring.GetSettings(kCamera, index, sync, calibrationAvailable, correctionOn, save, error);
}
// Decides in GetPages about the camera control page, as its twin does for the image page.
STDMETHODIMP CTW::IsCameraControlSupported(BOOL* supported) { return m_mirroring.IsSupported(kCamera, supported); }
