// CTW: the stereo capture filter. Two video inputs ("Input 1" left, "Input 2" right) and one or two
// outputs ("Output 1", and "~Output 2" in the DualStream layout).
//
// The filter object keeps the pins, the settings and the locks; each of its roles is a class of its
// own that it owns as a member and calls: the capture chain (capture_chain.h), the frame cycle
// (frame_cycle.h), the overlay images (overlay_images.h), the device-control mirroring
// (device_mirroring.h) and the tape control (tape_control.h). A role is built with a reference to
// the filter (or only the parts it needs) and reaches the pins, the
// settings, the graph and the locks only through the accessors under "What the roles see"; its
// header says which of the filter's locks guards its state and which ones its callers hold.
//
// Locks, where two are held always in this order: filter lock, then receive lock; filter lock, then
// device-control lock. The streaming calls of the inputs (Receive, EndOfStream, NewSegment) take
// the receive lock and never the filter lock, so a sample the base pin refuses (it ends the stream
// from inside Receive) cannot wait for Stop, which holds the filter lock while it waits for the
// receive lock. The receive lock also guards the connection types that an in-band format change
// replaces: whatever reads a pin's format block outside the streaming path takes it.
#pragma once

#include <functional>

#include "baseclasses/streams.h"
#include "filters/capture/capture_chain.h"
#include "filters/capture/frame_cycle.h"
#include "filters/capture/device_mirroring.h"
#include "filters/capture/overlay_images.h"
#include "filters/capture/tape_control.h"
#include "filters/capture/tw_settings.h"
#include "shared/tw_config.h"
#include "shared/tw_device_control.h"
#include "shared/tw_overlay_config.h"

class CTWInputPin;
class CTWOutputPin;

class CTW : public CBaseFilter,
            public CPersistStream,
            public ITWConfig,
            public ISpecifyPropertyPages,
            public ITWProcAmp,
            public ITWCameraControl,
            public ITWOverlayConfig {
 public:
  static CUnknown* WINAPI CreateInstance(LPUNKNOWN outer, HRESULT* result);
  ~CTW() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // CBaseFilter
  int GetPinCount() override;
  CBasePin* GetPin(int n) override;

  // IBaseFilter / IMediaFilter
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) override;

  // Size of one output frame for the current settings.
  void GetOutputSize(int* width, int* height) const;

  // What the roles see. The settings are written under the filter lock; the streaming path reads
  // them without it (a frame takes its placement once, when its buffers are taken).
  CCritSec* FilterLock() { return &m_filterLock; }
  CCritSec* ReceiveLock() { return &m_receiveLock; }
  CCritSec* DeviceControlLock() { return &m_deviceControlLock; }
  const TWSettings& Settings() const { return m_settings; }
  IFilterGraph* Graph() const { return m_pGraph; }
  CTWInputPin* InputPin(int side) const { return m_inputs[side]; }
  CTWOutputPin* OutputPin(int index) const { return m_outputs[index]; }
  // Outputs that take part in streaming: 2 in DualStream, else 1.
  int OutputCount() const;
  // Both device names set and the eye size positive.
  bool IsConfigured() const;
  bool Running() const { return m_State == State_Running; }

  // The roles, for the pins.
  CaptureChain& Chain() { return m_chain; }
  FrameCycle& Frames() { return m_frames; }
  // Drawn by the frame cycle inside the receive lock (overlay_images.h).
  const OverlayImages& Overlay() const { return m_overlay; }
  TapeControl& Tape() { return m_tape; }

  // Calls fn on each active output that is connected; the first failure, else S_OK.
  HRESULT ForEachActiveOutput(const std::function<HRESULT(CTWOutputPin*)>& fn);
  bool NoOutputConnected() const { return m_noOutputConnected; }
  void SetNoOutputConnected(bool none) { m_noOutputConnected = none; }

  // ITWConfig (tw_config.cpp)
  STDMETHODIMP GetDevices(WCHAR** left, WCHAR** right) override;
  STDMETHODIMP SetDevices(const WCHAR* left, const WCHAR* right) override;
  STDMETHODIMP GetDeviceCount(int* count) override;
  STDMETHODIMP GetDeviceArray(int count, WCHAR** names) override;
  STDMETHODIMP SetDeviceArray(int count, const WCHAR** names) override;
  STDMETHODIMP GetOutputFormat(int* width, int* height, int* colorspace, int* reserved, int* layout,
                               REFERENCE_TIME* frameTime) override;
  STDMETHODIMP SetOutputFormat(int width, int height, int colorspace, int reserved, int layout,
                               REFERENCE_TIME frameTime) override;
  STDMETHODIMP GetProcessing(int* gamma, int* sharpness, int* whitelevel, int* blacklevel, int* convertToITU) override;
  STDMETHODIMP SetProcessing(int gamma, int sharpness, int whitelevel, int blacklevel, int convertToITU) override;
  STDMETHODIMP GetFlips(int* leftH, int* leftV, int* rightH, int* rightV) override;
  STDMETHODIMP SetFlips(int leftH, int leftV, int rightH, int rightV) override;
  STDMETHODIMP GetProperty(int type, int* value) override;
  STDMETHODIMP SetProperty(int type, int value) override;
  STDMETHODIMP Command(int command, int* param) override;
  STDMETHODIMP GetAspectRatio(int* x, int* y) override;
  STDMETHODIMP GetLayoutName(int layout, const WCHAR** name) override;
  STDMETHODIMP GetLayoutFromName(const WCHAR* name, int* layout) override;

  // Device-control mirroring: suspended while recording.
  void SuspendMirroring(bool suspend);

  // ITWProcAmp and ITWCameraControl (tw_device_control.cpp), answered by the mirroring role.
  STDMETHODIMP GetProcAmpRange(int index, long* min, long* max, long* step, long* def, long* caps) override;
  STDMETHODIMP SetProcAmp(int index, long value, long flags) override;
  STDMETHODIMP GetProcAmp(int index, long* value, long* flags) override;
  STDMETHODIMP GetProcAmpName(int index, const WCHAR** name) override;
  STDMETHODIMP SetProcAmpSettings(int index, BOOL sync, BOOL correction, BOOL save) override;
  STDMETHODIMP GetProcAmpSettings(int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn, BOOL* save,
                                  BOOL* error) override;
  STDMETHODIMP IsProcAmpSupported(BOOL* supported) override;
  STDMETHODIMP GetCameraControlRange(int index, long* min, long* max, long* step, long* def, long* caps) override;
  STDMETHODIMP SetCameraControl(int index, long value, long flags) override;
  STDMETHODIMP GetCameraControl(int index, long* value, long* flags) override;
  STDMETHODIMP GetCameraControlName(int index, const WCHAR** name) override;
  STDMETHODIMP SetCameraControlSettings(int index, BOOL sync, BOOL correction, BOOL save) override;
  STDMETHODIMP GetCameraControlSettings(int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn,
                                        BOOL* save, BOOL* error) override;
  STDMETHODIMP IsCameraControlSupported(BOOL* supported) override;
  // After both devices are connected, and at teardown or an input's disconnection; filter lock held.
  void StartDeviceControl() { m_mirroring.Start(); }
  void StopDeviceControl() { m_mirroring.Stop(); }

  // ITWOverlayConfig (tw_overlay_config.cpp)
  STDMETHODIMP GetOverlayCount(int* count) override;
  STDMETHODIMP GetOverlay(int index, OverlaySettings** settings) override;
  STDMETHODIMP SetOverlay(int index, const OverlaySettings* settings) override;
  STDMETHODIMP Reserved6(int a) override;
  STDMETHODIMP Reserved7(int a, int b) override;
  STDMETHODIMP Reserved8(int a) override;
  STDMETHODIMP Reserved9(int a, int b) override;
  STDMETHODIMP FreeOverlaySettings(OverlaySettings* settings) override;
  STDMETHODIMP CloneOverlaySettings(const OverlaySettings* source, OverlaySettings** clone) override;
  // Loads both overlay pictures again from the record (a new chain); filter lock held.
  bool ReloadOverlayPictures();

 protected:
  // CPersistStream
  int SizeMax() override;
  HRESULT WriteToStream(IStream* stream) override;
  HRESULT ReadFromStream(IStream* stream) override;

 private:
  template <class T>
  friend CUnknown* WINAPI CreateFilterObject(LPUNKNOWN outer, HRESULT* result);
  CTW(LPUNKNOWN outer, HRESULT* result);

  // Tells the stream controls of both inputs and of the active outputs the new state.
  void NotifyStreamControls(FILTER_STATE state, REFERENCE_TIME start);
  HRESULT CreatePins();
  void DeletePins();

  // Settings in the registry (tw_registry_settings.cpp): read once at construction, written once
  // at destruction.
  void LoadSettings();
  void SaveSettings();
  // Shows the property frame of a bound device filter (TWCommand 1 and 2).
  HRESULT ShowDeviceProperties(int side);

  // Locks first: the pins are built on the filter lock.
  CCritSec m_filterLock;
  CCritSec m_receiveLock;
  CCritSec m_deviceControlLock;

  TWSettings m_settings;
  bool m_noOutputConnected = true;

  CTWInputPin* m_inputs[2] = {};
  CTWOutputPin* m_outputs[2] = {};

  CaptureChain m_chain{*this};
  FrameCycle m_frames{*this};
  // After the frame cycle: the synchronisation releases its inputs.
  TapeControl m_tape{GetOwner(), [this] { m_frames.ResumeInputs(); }};

  ULONG_PTR m_gdiplusToken = 0;
  bool m_gdiplusStarted = false;
  bool m_timerPeriodSet = false;

  // The overlay images and the device-control mirror (their headers say which locks guard them).
  OverlayImages m_overlay;
  DeviceMirroring m_mirroring{*this};
};
