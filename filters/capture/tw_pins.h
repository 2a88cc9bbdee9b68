// The capture filter's input and output pins.
#pragma once

#include <atomic>
#include <memory>

#include "baseclasses/streams.h"

class CTW;

// "Input 1" (side 0, left camera) and "Input 2" (side 1, right camera): accept exactly the
// configured format, pass end of stream, flushes and segments on to the outputs, and hand every
// sample, after its pacing wait, to the pairing.
class CTWInputPin : public CBaseInputPin, public CBaseStreamControl {
 public:
  CTWInputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int side);
  ~CTWInputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT CheckConnect(IPin* pin) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT CheckStreaming() override;

  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  // The pacing wait and the output buffer may block: always S_OK.
  STDMETHODIMP ReceiveCanBlock() override;

  int Side() const { return m_side; }
  const CMediaType& ConnectionType() const { return m_mt; }

  // Interfaces of the upstream device, found at connection (NULL when absent).
  IAMExtTransport* UpstreamTransport() const { return m_transport.Get(); }
  IAMVideoProcAmp* UpstreamProcAmp() const { return m_procAmp.Get(); }
  IAMCameraControl* UpstreamCameraControl() const { return m_cameraControl.Get(); }
  IAMTimecodeReader* UpstreamTimecodeReader() const { return m_timecodeReader.Get(); }
  // Whether the device interfaces are held, for threads that do not hold the filter lock.
  bool HoldsUpstreamProcAmp() const { return m_holdsProcAmp; }
  bool HoldsUpstreamCameraControl() const { return m_holdsCameraControl; }

 private:
  void ReleaseUpstreamInterfaces();

  CTW* m_tw;
  const int m_side;
  ComPtr<IAMVideoProcAmp> m_procAmp;
  ComPtr<IAMCameraControl> m_cameraControl;
  ComPtr<IKsPropertySet> m_propertySet;
  ComPtr<IAMExtTransport> m_transport;
  ComPtr<IAMTimecodeReader> m_timecodeReader;
  std::atomic<bool> m_holdsProcAmp{false};
  std::atomic<bool> m_holdsCameraControl{false};
};

// Looks for the interface on the filter that owns the output pin and, depth first, on the filters
// upstream of that filter's connected inputs. *out is set, with a reference, or NULL.
bool FindUpstreamInterface(REFIID iid, IPin* outputPin, void** out);

// "Output 1" (index 0) and "~Output 2" (index 1, DualStream only): offer the configured stereo
// format, answer as a capture pin, and deliver frames through an output queue of their own.
class CTWOutputPin : public CBaseOutputPin,
                     public CBaseStreamControl,
                     public ISpecifyPropertyPages,
                     public IKsPropertySet,
                     public IAMStreamConfig {
 public:
  CTWOutputPin(CTW* filter, CCritSec* lock, HRESULT* result, LPCWSTR name, int index);
  ~CTWOutputPin() override;

  DECLARE_IUNKNOWN
  STDMETHODIMP NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT Active() override;
  HRESULT Inactive() override;
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT BreakConnect() override;
  HRESULT CompleteConnect(IPin* pin) override;
  HRESULT GetMediaType(int position, CMediaType* type) override;

  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  // Takes over the caller's reference to the sample; waits while the queue is full.
  HRESULT Deliver(IMediaSample* sample) override;
  // Deliver, telling whether the frame was dropped because the queue did not move for a second.
  HRESULT DeliverFrame(IMediaSample* sample, bool* late);
  HRESULT DeliverEndOfStream() override;
  HRESULT DeliverBeginFlush() override;
  HRESULT DeliverEndFlush() override;
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // IQualityControl: quality messages are ignored.
  STDMETHODIMP Notify(IBaseFilter* sender, Quality q) override;

  // ISpecifyPropertyPages
  STDMETHODIMP GetPages(CAUUID* pages) override;

  // IKsPropertySet: only the pin category, read only.
  STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                   DWORD dataSize) override;
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data, DWORD dataSize,
                   DWORD* returned) override;
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  // IAMStreamConfig: one capability, the configured format; nothing is stored.
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* type) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** type) override;
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** type, BYTE* caps) override;

  int Index() const { return m_index; }
  const CMediaType& ConnectionType() const { return m_mt; }
  IMemAllocator* Allocator() const { return m_pAllocator; }

 private:
  // Waits until the queue holds fewer frames than would take a buffer a downstream copy needs; false
  // when it did not drain within a second (the frame is dropped then).
  bool WaitForQueueRoom();

  CTW* m_tw;
  const int m_index;
  ComPtr<IUnknown> m_seekingPassThru;
  std::unique_ptr<COutputQueue> m_queue;
  CAMEvent m_queuePopped;  // set by the queue's thread whenever it takes an entry
};
