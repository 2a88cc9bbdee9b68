/*
 * Connects the mirror to the devices behind the filter's two input pins. Start takes both sides'
 * interfaces, has records built for each kind that both sides offer, and launches a thread that
 * repeats RunPass until the stop event is set. Stop waits for that thread, writes the records'
 * options to their keys and lets the interfaces go. The calls for ranges, values and settings hand
 * no device to the mirror: they check that both pins still hold the interface and then ask the
 * records.
 */
#include "filters/capture/device_mirroring.h"

#include "filters/capture/control_device_adapter.h"
#include "filters/capture/device_control_keys.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "shared/tw_device_control.h"

namespace {

using tw::mirror::ControlKind;

constexpr DWORD kCadenceMs = 250;

bool IndexInRange(ControlKind kind, int index) { return index >= 0 && index < tw::mirror::RecordCount(kind); }

}  // namespace

// Members are built in their declared order, so the lock adapter exists before the mirror receives
// it.
DeviceMirroring::DeviceMirroring(CTW& filter) : m_filter(filter), m_lock(filter.DeviceControlLock()), m_mirror(m_lock) {}

// The thread works on this object's members, so it must have ended before they are destroyed.
DeviceMirroring::~DeviceMirroring() { Stop(); }

// Asks the pins themselves, not the references taken by Start, so one missing pin or interface is
// enough for a call to be refused as unsupported.
bool DeviceMirroring::BothPinsHold(Kind kind) const {
  for (int side = 0; side < 2; ++side) {
    const CTWInputPin* pin = m_filter.InputPin(side);
    if (!pin) return false;
    if (!(kind == Kind::ProcAmp ? pin->HoldsUpstreamProcAmp() : pin->HoldsUpstreamCameraControl())) return false;
  }
  return true;
}

void DeviceMirroring::Start() {
  if (m_thread.IsValid()) return;
  // A missing pin leaves a null reference. A kind with a null on either side gets no records here
  // and is passed over by RunPass and Stop too.
  for (int side = 0; side < 2; ++side) {
    CTWInputPin* pin = m_filter.InputPin(side);
    m_cameraControls[side] = ComPtr<IAMCameraControl>(pin ? pin->UpstreamCameraControl() : nullptr);
    m_procAmps[side] = ComPtr<IAMVideoProcAmp>(pin ? pin->UpstreamProcAmp() : nullptr);
  }
  const auto load = [](ControlKind kind, int index) { return LoadControlKey(kind, index); };
  // The records are built before the thread exists, so its first pass finds them complete. The
  // adapters are locals and last only for this call; each pass makes its own.
  if (m_cameraControls[0] && m_cameraControls[1]) {
    ControlDeviceOf<IAMCameraControl> left(m_cameraControls[0].Get()), right(m_cameraControls[1].Get());
    m_mirror.Start(Kind::CameraControl, left, right, load);
  }
  if (m_procAmps[0] && m_procAmps[1]) {
    ControlDeviceOf<IAMVideoProcAmp> left(m_procAmps[0].Get()), right(m_procAmps[1].Get());
    m_mirror.Start(Kind::ProcAmp, left, right, load);
  }
  // Manual reset: once set, the event stays set, so a stop signalled in the middle of a pass is
  // still seen at the next wait.
  m_stop.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!m_stop.IsValid()) return;
  DWORD id = 0;
  m_thread.Reset(CreateThread(nullptr, 0, ThreadProc, this, 0, &id));
  // Stop returns early without a thread, so the event is closed here.
  if (!m_thread.IsValid()) m_stop.Reset();
}

// The order matters: after the wait no pass can change the records or use the device references,
// so the options can be saved and the references released.
void DeviceMirroring::Stop() {
  if (!m_thread.IsValid()) return;
  SetEvent(m_stop.Get());
  WaitForSingleObject(m_thread.Get(), INFINITE);
  m_thread.Reset();
  m_stop.Reset();
  // Image records first, then camera control.
  const bool procAmp = m_procAmps[0] && m_procAmps[1];
  const bool camera = m_cameraControls[0] && m_cameraControls[1];
  for (Kind kind : {Kind::ProcAmp, Kind::CameraControl}) {
    if (!(kind == Kind::ProcAmp ? procAmp : camera)) continue;
    for (int i = 0; i < tw::mirror::RecordCount(kind); ++i) {
      tw::mirror::SavedOptions saved;
      // A record for which the mirror gives no options leaves its key untouched.
      if (m_mirror.SavedOptionsOf(kind, i, &saved)) SaveControlKey(kind, i, saved);
    }
  }
  for (int side = 0; side < 2; ++side) {
    m_cameraControls[side].Reset();
    m_procAmps[side].Reset();
  }
}

DWORD WINAPI DeviceMirroring::ThreadProc(void* self) {
  static_cast<DeviceMirroring*>(self)->RunThread();
  return 0;
}

// The wait is both the pause and the stop test. The pause begins when a pass ends, so passes of 40
// ms start about 290 ms apart. A stop signal ends the pause at once, and a failed wait also ends
// the loop.
void DeviceMirroring::RunThread() {
  while (WaitForSingleObject(m_stop.Get(), kCadenceMs) == WAIT_TIMEOUT) RunPass();
}

void DeviceMirroring::RunPass() {
  if (m_cameraControls[0] && m_cameraControls[1]) {
    ControlDeviceOf<IAMCameraControl> left(m_cameraControls[0].Get()), right(m_cameraControls[1].Get());
    m_mirror.Pass(Kind::CameraControl, left, right);
  }
  if (m_procAmps[0] && m_procAmps[1]) {
    ControlDeviceOf<IAMVideoProcAmp> left(m_procAmps[0].Get()), right(m_procAmps[1].Get());
    m_mirror.Pass(Kind::ProcAmp, left, right);
  }
}

// A missing interface leaves an adapter around null, which must not be called. Each kind is
// therefore handed over as a full pair or as two nulls.
void DeviceMirroring::SetSuspended(bool suspended) {
  // The pins' own references: the filter lock, which the caller holds, guards their connections.
  IAMCameraControl* cameras[2] = {};
  IAMVideoProcAmp* procAmps[2] = {};
  for (int side = 0; side < 2; ++side) {
    if (CTWInputPin* pin = m_filter.InputPin(side)) {
      cameras[side] = pin->UpstreamCameraControl();
      procAmps[side] = pin->UpstreamProcAmp();
    }
  }
  ControlDeviceOf<IAMCameraControl> leftCamera(cameras[0]), rightCamera(cameras[1]);
  ControlDeviceOf<IAMVideoProcAmp> leftProcAmp(procAmps[0]), rightProcAmp(procAmps[1]);
  const bool camera = cameras[0] && cameras[1], procAmp = procAmps[0] && procAmps[1];
  m_mirror.SetSuspended(suspended, camera ? &leftCamera : nullptr, camera ? &rightCamera : nullptr,
                        procAmp ? &leftProcAmp : nullptr, procAmp ? &rightProcAmp : nullptr);
}

// Results are written only on success; a refused call leaves the caller's variables alone.
HRESULT DeviceMirroring::GetRange(Kind kind, int index, long* min, long* max, long* step, long* def, long* caps) {
  if (!min || !max || !step || !def || !caps) return E_POINTER;
  tw::mirror::ControlRange range;
  if (!BothPinsHold(kind) || !m_mirror.GetRange(kind, index, &range)) return E_PROP_ID_UNSUPPORTED;
  *min = range.Min, *max = range.Max, *step = range.Step, *def = range.Default, *caps = range.Caps;
  return S_OK;
}

// S_OK means that the mirror accepted the request; no device is called from here.
HRESULT DeviceMirroring::Set(Kind kind, int index, long value, long flags) {
  if (!BothPinsHold(kind) || !m_mirror.RequestValue(kind, index, value, flags)) return E_PROP_ID_UNSUPPORTED;
  return S_OK;
}

HRESULT DeviceMirroring::Get(Kind kind, int index, long* value, long* flags) {
  if (!value || !flags) return E_POINTER;
  int32_t v = 0, f = 0;
  if (!BothPinsHold(kind) || !m_mirror.GetValue(kind, index, &v, &f)) return E_PROP_ID_UNSUPPORTED;
  *value = v;
  *flags = f;
  return S_OK;
}

// Static, so neither pins nor records are asked: names are available without devices, and the
// index must be checked here before it reaches the name tables.
HRESULT DeviceMirroring::GetName(Kind kind, int index, const WCHAR** name) {
  if (!name) return E_POINTER;
  if (!IndexInRange(kind, index)) return E_PROP_ID_UNSUPPORTED;
  *name = kind == Kind::ProcAmp ? TWProcAmpNames[index] : TWCameraControlNames[index];
  return S_OK;
}

HRESULT DeviceMirroring::SetSettings(Kind kind, int index, BOOL sync, BOOL correction, BOOL save) {
  if (!BothPinsHold(kind) || !m_mirror.ChangeSettings(kind, index, sync != FALSE, correction != FALSE, save != FALSE)) {
    return E_PROP_ID_UNSUPPORTED;
  }
  return S_OK;
}

HRESULT DeviceMirroring::GetSettings(Kind kind, int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn,
                                     BOOL* save, BOOL* error) {
  if (!sync || !calibrationAvailable || !correctionOn || !save || !error) return E_POINTER;
  tw::mirror::ControlMirror::Settings s{};
  if (!BothPinsHold(kind) || !m_mirror.GetSettings(kind, index, &s)) return E_PROP_ID_UNSUPPORTED;
  *sync = s.Sync, *calibrationAvailable = s.CalibrationAvailable, *correctionOn = s.CorrectionOn;
  *save = s.Save, *error = s.Error;
  return S_OK;
}

// A kind without support is an answer, FALSE with S_OK, and not an error as in the calls above.
HRESULT DeviceMirroring::IsSupported(Kind kind, BOOL* supported) {
  if (!supported) return E_POINTER;
  *supported = BothPinsHold(kind) && m_mirror.AnyActive(kind);
  return S_OK;
}
