// The capture filter's capture chain: when "Output 1" connects, the two configured devices are
// bound from their moniker display names, added to the filter's own graph, set to the configured
// capture format and connected to "Input 1" and "Input 2", directly or through the filters a
// connection needs; when "Output 1" disconnects or the configuration changes, everything the chain
// added leaves the graph again.
//
// Locks (a role of CTW; see the role notes in tw_filter.h): all state here is guarded by the filter
// lock, and every method but Device is called with it held.
#pragma once

#include <vector>

#include "baseclasses/streams.h"
#include "filters/capture/tape_branches.h"

class CTW;
struct ChainPath;

class CaptureChain {
 public:
  explicit CaptureChain(CTW& filter);
  CaptureChain(const CaptureChain&) = delete;
  CaptureChain& operator=(const CaptureChain&) = delete;

  // Builds the chain to the inputs: S_OK when it stands (or the filter is in no graph), S_FALSE
  // when the filter is not configured, E_FAIL when it could not be built (its message was shown and
  // nothing it added is left in the graph).
  HRESULT Start();
  // Takes the devices and every filter the chain added out of the graph.
  void TearDown();

  // The side's bound device with a reference of the caller's, or NULL; takes the filter lock.
  ComPtr<IBaseFilter> Device(int side) const;
  // The readers and buffers of the chain's tape branches.
  const TapeBranches& Tape() const { return m_tape; }

 private:
  bool BindDevices();
  bool BuildCaptureGraph();
  bool FailCaptureGraph();
  // The device's capture format for the configured size, colour space and frame time
  // (capture_format.cpp).
  void SetCaptureFormat(IPin* capturePin);

  // Connections from a device output to an input (chain_connect.cpp).
  bool ConnectToInput(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used, ChainPath& path);
  bool ConnectThroughFilter(LPCWSTR name, IBaseFilter* filter, IPin* upstream, IPin* target, IBaseFilter* next,
                            LPCWSTR nextName, bool* used, ChainPath& path);
  bool ConnectThroughRegisteredFilter(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                                      ChainPath& path);
  bool ConnectMpeg2Demux(IPin* output, IPin* target, IBaseFilter* intermediate, LPCWSTR name, bool* used,
                         ChainPath& path);

  // Tape, metadata and audio branches (chain_tape_branches.cpp).
  // A buffer behind each capture pin when both devices are tape decks; sources become their outputs.
  void InsertTapeBuffers(IBaseFilter* const devices[2], IPin* const capturePins[2], ComPtr<IPin> sources[2]);
  // The side's way to its input, offered through a Metadata Reader first; false on a connect failure
  // (internalError: the reader could not be made or asked).
  bool ConnectThroughReader(int side, IPin* source, ChainPath& path, bool* internalError);
  // Renders the first free audio output upstream of the input; whether a branch was connected.
  bool ConnectAudioRenderer(IPin* input);

  void RemoveUpstreamChain(IPin* input, IFilterGraph* graph);
  void RemoveAudioBranch(IPin* output, IFilterGraph* graph);
  // Every filter the chain puts into the graph goes through these, so that a failed build and the
  // teardown can take all of them out again whatever the program disconnected first.
  bool AddChainFilter(IBaseFilter* filter, LPCWSTR name);
  void RemoveChainFilter(IBaseFilter* filter);
  void RemoveAllChainFilters();

  CTW& m_filter;

  // The devices while the chain is bound: 0 left, 1 right.
  ComPtr<IBaseFilter> m_devices[2];
  // Friendly names of the bound devices, the names they get in the graph.
  static constexpr int kFriendlyNameChars = 256;
  wchar_t m_friendlyNames[2][kFriendlyNameChars] = {};
  std::vector<ComPtr<IBaseFilter>> m_chainFilters;
  TapeBranches m_tape;
  // Shown at most once per filter object, shared by both sides.
  bool m_deviceLoadMessageShown = false;
  bool m_connectMessageShown = false;
};
