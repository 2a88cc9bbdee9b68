// CTW: the stereo capture filter. Two video inputs ("Input 1" left, "Input 2" right) and one or two
// outputs ("Output 1", and "~Output 2" in the DualStream layout).
//
// Locks, where two are held always in this order: filter lock, then receive lock; filter lock, then
// device-control lock. Nothing on the streaming path takes the filter lock while it holds the
// receive lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>
#include <functional>

#include "baseclasses/streams.h"
#include "filters/capture/slice_pool.h"
#include "pairing/frame_pairing.h"
#include "picture/levels_table.h"
#include "filters/capture/tw_settings.h"
#include "shared/tw_config.h"

class CTWInputPin;
class CTWOutputPin;
struct ChainPath;

class CTW : public CBaseFilter, public CPersistStream, public ITWConfig, public ISpecifyPropertyPages {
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

  CCritSec* FilterLock() { return &m_filterLock; }
  CCritSec* ReceiveLock() { return &m_receiveLock; }
  CCritSec* DeviceControlLock() { return &m_deviceControlLock; }
  const TWSettings& Settings() const { return m_settings; }
  bool NoOutputConnected() const { return m_noOutputConnected; }

  // Pins and streaming (tw_input_pin.cpp, tw_output_pin.cpp, sample_pairing.cpp).
  CTWInputPin* InputPin(int side) const { return m_inputs[side]; }
  CTWOutputPin* OutputPin(int index) const { return m_outputs[index]; }
  // Outputs that take part in streaming: 2 in DualStream, else 1.
  int OutputCount() const;
  // Calls fn on each active output that is connected; the first failure, else S_OK.
  HRESULT ForEachActiveOutput(const std::function<HRESULT(CTWOutputPin*)>& fn);
  void SetNoOutputConnected(bool none) { m_noOutputConnected = none; }
  // An input connected: an interlace-only change of "Input 1"'s format may be followed once.
  void AllowInterlaceAdoption() { m_interlaceAdoption = true; }
  // The side's pacing wait, before its receive lock.
  void WaitForPacing(int side);
  // One accepted sample of a side, under the receive lock.
  HRESULT ProcessSample(int side, IMediaSample* sample, bool hasArrival, DWORD arrivalMs);

  // Capture chain: builds the devices' chain to the inputs when "Output 1" connects, and takes
  // everything it added out of the graph again.
  HRESULT StartCapture();
  void TearDownCaptureChain();

  // Pairing: lets a paced input go on at once.
  void ResumeInput(int side);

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
  STDMETHODIMP GetProcessing(int* gamma, int* sharpness, int* whitelevel, int* blacklevel,
                             int* convertToITU) override;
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

  // Both device names set and the eye size positive.
  bool IsConfigured() const;

 protected:
  // CPersistStream
  int SizeMax() override;
  HRESULT WriteToStream(IStream* stream) override;
  HRESULT ReadFromStream(IStream* stream) override;

 private:
  CTW(LPUNKNOWN outer, HRESULT* result);

  // Tells the stream controls of both inputs and of the active outputs the new state.
  void NotifyStreamControls(FILTER_STATE state, REFERENCE_TIME start);
  HRESULT CreatePins();
  void DeletePins();
  void BuildLevelsTable();

  // Locks first: the pins are built on the filter lock.
  CCritSec m_filterLock;
  CCritSec m_receiveLock;
  CCritSec m_deviceControlLock;

  TWSettings m_settings;
  bool m_noOutputConnected = true;

  CTWInputPin* m_inputs[2] = {};
  CTWOutputPin* m_outputs[2] = {};

  // Pacing: one manual-reset event per input, created signalled.
  HANDLE m_pacingEvents[2] = {};
  std::atomic<DWORD> m_pacingTimeouts[2] = {};

  // Pairing state released by Stop.
  IMediaSample* m_heldOutputSamples[2] = {};
  bool m_outputBuffersTaken = false;
  LONG m_leftSampleCount = 0;

  // Frame statistics, shared between the streaming threads and the configuration interface.
  std::atomic<LONG> m_framesProcessed{0};
  std::atomic<LONG> m_framesDropped[2] = {};
  std::atomic<int64_t> m_lastSampleTime[2] = {};

  // Settings in the registry (tw_registry_settings.cpp): read once at construction, written once
  // at destruction.
  void LoadSettings();
  void SaveSettings();
  // Shows the property frame of a bound device filter (TWCommand 1 and 2).
  HRESULT ShowDeviceProperties(int side);

  // Device filters of the capture chain while it is bound; guarded by the filter lock.
  ComPtr<IBaseFilter> m_leftDevice;
  ComPtr<IBaseFilter> m_rightDevice;

  ULONG_PTR m_gdiplusToken = 0;
  bool m_gdiplusStarted = false;
  bool m_timerPeriodSet = false;

  // Capture chain (capture_chain.cpp, chain_connect.cpp, capture_format.cpp); all under the filter lock.
  bool BindDevices();
  bool BuildCaptureGraph();
  bool FailCaptureGraph();
  void SetCaptureFormat(IPin* capturePin);
  bool ConnectToInput(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                      ChainPath& path);
  bool ConnectThroughFilter(LPCWSTR name, IBaseFilter* filter, IPin* upstream, IPin* target,
                            IBaseFilter* next, LPCWSTR nextName, bool* used, ChainPath& path);
  bool ConnectThroughRegisteredFilter(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name,
                                      bool* used, ChainPath& path);
  bool ConnectMpeg2Demux(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                         ChainPath& path);
  void RemoveUpstreamChain(IPin* input, IFilterGraph* graph);
  void RemoveAudioBranch(IPin* output, IFilterGraph* graph);
  // Every filter the chain puts into the graph goes through these, so that a failed build and the
  // teardown can take all of them out again whatever the program disconnected first.
  bool AddChainFilter(IBaseFilter* filter, LPCWSTR name);
  void RemoveChainFilter(IBaseFilter* filter);
  void RemoveAllChainFilters();

  static constexpr int kDeviceNameChars = 256;
  wchar_t m_leftDeviceName[kDeviceNameChars] = {};
  wchar_t m_rightDeviceName[kDeviceNameChars] = {};
  // Shown at most once per filter object, shared by both sides.
  bool m_deviceLoadMessageShown = false;
  bool m_connectMessageShown = false;
  std::vector<ComPtr<IBaseFilter>> m_chainFilters;

  // Frame cycle (sample_pairing.cpp, frame_composition.cpp); guarded by the receive lock.
  HRESULT AbandonFrame(HRESULT hr);
  void ReleaseFrameInProgress();
  void ApplyPacing(const tw::PairingOutcome& outcome);
  HRESULT GetOutputBuffer(int index, IMediaSample* input, IMediaSample** out);
  void FollowInputFormat(int side, IMediaSample* sample);
  void FollowFormatChange();
  void PrepareOutputSample(int index, IMediaSample* input);
  HRESULT DeliverOutputFrame();
  // Writes the eye into its output's frame; false when the pictures do not fit (the eye is dropped).
  bool ComposeEye(int eye, IMediaSample* sample);

  tw::FramePairing m_pairing;
  int m_frameLayout = 0;  // layout and swap of the frame in progress, taken with its buffers
  bool m_frameSwapEyes = false;
  int64_t m_frameTimeInUse = 0;
  bool m_formatChange = false;
  std::atomic<bool> m_interlaceAdoption{true};
  // Whether a side's pacing event is known to be set: spares the event calls that change nothing.
  // Set before the event is set and cleared after it is reset, so "open" always means set.
  std::atomic<bool> m_pacingOpen[2] = {true, true};
  tw::LevelsTablePair m_levels;
  // Shares the rows of the heavy kernels while the filter streams: started by Pause from
  // Stopped, ended by Stop once the streaming threads are out; used under the receive lock.
  CSlicePool m_slicePool;
};

