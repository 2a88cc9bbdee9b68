// The capture filter's internal capture chain: binding the two configured devices, adding them to the
// filter's own graph, and taking everything the chain added out of the graph again.
#include "filters/capture/capture_chain.h"

#include "shared/tw_guids.h"

#include "filters/capture/chain_helpers.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "filters/capture/user_messages.h"

namespace {

// This table and the ones below are indexed by side, 0 left and 1 right, the same order as
// m_devices.
const wchar_t* const kDeviceNotFound[2] = {L"Could not find the left capture device!",
                                           L"Could not find the right capture device!"};
const wchar_t* const kDeviceNotLoaded[2] = {
    L"Twinloom could not load the left capture device! The device might be in use or is turned off.",
    L"Twinloom could not load the right capture device! The device might be in use or is turned off."};
const wchar_t* const kDeviceNotAdded[2] = {L"Could not add left device to capture graph!",
                                           L"Could not add right device to capture graph!"};
const wchar_t* const kNoVideoOutput[2] = {L"Left device doesn't support video output!",
                                          L"Right device doesn't support video output!"};
const wchar_t* const kCannotConnect[2] = {
    L"Twinloom could not connect to the left device! Maybe the device doesn't support the selected format."
    L"\n\nUse the configuration tool to select a different configuration.",
    L"Twinloom could not connect to the right device! Maybe the device doesn't support the selected format."
    L"\n\nUse the configuration tool to select a different configuration."};

// Finds the side's capture pin: unconnected, pin category capture, of the first major type that has one.
ComPtr<IPin> FindCapturePin(ICaptureGraphBuilder2* builder, IBaseFilter* device,
                            std::initializer_list<const GUID*> types) {
  // The order of the list is the preference: given interleaved, video and stream, a device that
  // has both an interleaved and a video pin yields the interleaved one.
  for (const GUID* type : types) {
    ComPtr<IPin> pin;
    if (SUCCEEDED(builder->FindPin(device, PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, type, TRUE, 0,
                                   pin.ReleaseAndGetAddressOf())) &&
        pin) {
      return pin;
    }
  }
  return nullptr;
}

}  // namespace

CaptureChain::CaptureChain(CTW& filter) : m_filter(filter) {}

ComPtr<IBaseFilter> CaptureChain::Device(int side) const {
  // The teardown may release the chain's reference on another thread: the caller gets its own.
  CAutoLock lock(m_filter.FilterLock());
  // An index other than 0 or 1 gives null instead of reading past the array.
  return side == 0 || side == 1 ? m_devices[side] : nullptr;
}

// BindDevices fills m_devices and the friendly names that BuildCaptureGraph reads, so their order
// is fixed. Device control starts on both successful paths, while the overlay pictures are
// reloaded only for a newly built chain.
HRESULT CaptureChain::Start() {
  if (!m_filter.Graph()) return S_OK;
  // The chain exists: Input 1 is connected while it does.
  CTWInputPin* left = m_filter.InputPin(0);
  if (left && left->IsConnected()) {
    m_filter.StartDeviceControl();
    return S_OK;
  }
  if (!m_filter.IsConfigured()) return S_FALSE;
  if (!BindDevices()) return E_FAIL;
  if (!BuildCaptureGraph()) return E_FAIL;
  // A new chain: the pictures at the height of its frames, then mirroring of the new devices.
  m_filter.ReloadOverlayPictures();
  m_filter.StartDeviceControl();
  return S_OK;
}

// Works in three passes over the sides: parse both display names, read both friendly names, then
// bind both devices. A name that cannot be resolved is thus reported before either device has been
// opened.
bool CaptureChain::BindDevices() {
  if (!m_filter.Graph()) return false;
  ComPtr<IBindCtx> bindContext;
  if (FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf())) || !bindContext) {
    ShowErrorMessage(L"Failed to load capture devices!");
    return false;
  }

  const TWSettings& settings = m_filter.Settings();
  const wchar_t* displayNames[2] = {settings.Device1, settings.Device2};
  ComPtr<IMoniker> monikers[2];
  for (int side = 0; side < 2; ++side) {
    ULONG eaten = 0;
    HRESULT hr =
        MkParseDisplayName(bindContext.Get(), displayNames[side], &eaten, monikers[side].ReleaseAndGetAddressOf());
    if (hr != S_OK || !monikers[side]) {
      ShowErrorMessage(kDeviceNotFound[side]);
      return false;
    }
  }

  // A missing friendly name is reported but does not stop the bind: the name stays empty, and
  // AddChainFilter then passes null to the graph in its place.
  m_friendlyNames[0][0] = m_friendlyNames[1][0] = 0;
  for (int side = 0; side < 2; ++side) {
    if (!ReadFriendlyName(monikers[side].Get(), m_friendlyNames[side], kFriendlyNameChars)) {
      m_friendlyNames[side][0] = 0;
      ShowErrorMessage(kInternalErrorText);
    }
  }

  for (int side = 0; side < 2; ++side) {
    HRESULT hr = monikers[side]->BindToObject(bindContext.Get(), nullptr, IID_IBaseFilter, m_devices[side].AsVoidOut());
    // The capture device "Twinloom" itself is no camera: bound as one, it would build its own chain
    // from the same settings and bind itself again, without end.
    CLSID deviceClass = CLSID_NULL;
    if (SUCCEEDED(hr) && m_devices[side] && SUCCEEDED(m_devices[side]->GetClassID(&deviceClass)) &&
        IsEqualCLSID(deviceClass, CLSID_TW))
      hr = E_FAIL;
    if (FAILED(hr) || !m_devices[side]) {
      m_devices[side].Reset();
      if (!m_deviceLoadMessageShown) {
        m_deviceLoadMessageShown = true;
        ShowErrorMessage(kDeviceNotLoaded[side]);
      }
      // When the right device fails, the left one is already bound. Releasing it here avoids a
      // half-bound pair that would keep the left device open without a chain.
      m_devices[0].Reset();
      return false;
    }
  }
  return true;
}

// The devices join the graph first, because the graph connects only pins of filters it holds. Then
// the capture pins are found and given their formats, tape buffers are put in, and each side is
// connected to its input. A step that fails leaves through FailCaptureGraph, which undoes the
// earlier ones.
bool CaptureChain::BuildCaptureGraph() {
  IFilterGraph* graph = m_filter.Graph();
  if (!m_devices[0] || !m_devices[1] || !graph) {
    ShowErrorMessage(kInternalErrorText);
    return FailCaptureGraph();
  }
  IBaseFilter* devices[2] = {m_devices[0].Get(), m_devices[1].Get()};
  for (int side = 0; side < 2; ++side) {
    if (!AddChainFilter(devices[side], m_friendlyNames[side])) {
      ShowErrorMessage(kDeviceNotAdded[side]);
      return FailCaptureGraph();
    }
  }

  ComPtr<IGraphBuilder> graphBuilder;
  ComPtr<ICaptureGraphBuilder2> captureBuilder;
  if (FAILED(graph->QueryInterface(IID_IGraphBuilder, graphBuilder.AsVoidOut())) ||
      FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              captureBuilder.AsVoidOut())) ||
      FAILED(captureBuilder->SetFiltergraph(graphBuilder.Get()))) {
    ShowErrorMessage(kInternalErrorText);
    return FailCaptureGraph();
  }

  for (IBaseFilter* device : devices) {
    ComPtr<IUnknown> compression;
    captureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, device, IID_IAMVideoCompression,
                                  compression.AsVoidOut());
  }

  ComPtr<IPin> capturePins[2];
  // Interleaved DV carries sound and picture in one stream, so it is preferred when audio is to be
  // rendered. Only the left side asks for it, because the audio renderer is attached upstream of
  // Input 1 alone.
  if (m_filter.Settings().RenderAudio) {
    capturePins[0] =
        FindCapturePin(captureBuilder.Get(), devices[0], {&MEDIATYPE_Interleaved, &MEDIATYPE_Video, &MEDIATYPE_Stream});
  } else {
    capturePins[0] = FindCapturePin(captureBuilder.Get(), devices[0], {&MEDIATYPE_Video, &MEDIATYPE_Stream});
  }
  if (!capturePins[0]) {
    ShowErrorMessage(kNoVideoOutput[0]);
    return FailCaptureGraph();
  }
  capturePins[1] = FindCapturePin(captureBuilder.Get(), devices[1], {&MEDIATYPE_Video, &MEDIATYPE_Stream});
  if (!capturePins[1]) {
    ShowErrorMessage(kNoVideoOutput[1]);
    return FailCaptureGraph();
  }

  // The formats are set before the chain connects these pins, so that the connections below are
  // negotiated with them.
  for (const ComPtr<IPin>& pin : capturePins) SetCaptureFormat(pin.Get());

  // Each side's source pin is its capture pin, or its tape buffer's output.
  ComPtr<IPin> sources[2] = {capturePins[0], capturePins[1]};
  // These raw pointers stay valid while capturePins holds the references, even when entries of
  // sources are replaced by buffer outputs.
  IPin* const pins[2] = {capturePins[0].Get(), capturePins[1].Get()};
  InsertTapeBuffers(devices, pins, sources);
  for (int side = 0; side < 2; ++side) {
    // Each side starts with an empty path, so a decoder class used on the left may be used again
    // on the right; the ban on repeated classes holds within one path.
    ChainPath path;
    bool internalError = false;
    if (!ConnectThroughReader(side, sources[side].Get(), path, &internalError)) {
      if (internalError) {
        ShowErrorMessage(kInternalErrorText);
      } else if (!m_connectMessageShown) {
        m_connectMessageShown = true;
        ShowErrorMessage(kCannotConnect[side]);
      }
      return FailCaptureGraph();
    }
    // Runs once the left side is connected, because the search for an audio output starts at Input
    // 1 and goes upstream. Its result is not looked at: a chain without sound still counts as
    // built.
    if (side == 0 && m_filter.Settings().RenderAudio) ConnectAudioRenderer(m_filter.InputPin(0));
  }
  return true;
}

// The answer is false in every case, so a failing build step can return this call directly.
bool CaptureChain::FailCaptureGraph() {
  // Everything the build added leaves the graph, so that Input 1 is free and the next connection of
  // Output 1 binds afresh.
  RemoveAllChainFilters();
  m_tape.Release();
  m_devices[0].Reset();
  m_devices[1].Reset();
  return false;
}

// A filter enters m_chainFilters only after the graph has accepted it, so the list holds nothing
// that was never added.
bool CaptureChain::AddChainFilter(IBaseFilter* filter, LPCWSTR name) {
  HRESULT hr = m_filter.Graph()->AddFilter(filter, name && name[0] ? name : nullptr);
  // Two devices of the same model can share a friendly name. The graph then adds the second under
  // a changed name and answers VFW_S_DUPLICATE_NAME, which is a success here.
  if (hr != S_OK && hr != VFW_S_DUPLICATE_NAME) return false;
  m_chainFilters.emplace_back(filter);
  return true;
}

void CaptureChain::RemoveChainFilter(IBaseFilter* filter) {
  if (IFilterGraph* graph = m_filter.Graph()) graph->RemoveFilter(filter);
  // The search starts only after RemoveFilter has returned, so a callback during the removal that
  // changes the list cannot invalidate the iterator.
  for (auto it = m_chainFilters.begin(); it != m_chainFilters.end(); ++it) {
    if (it->Get() == filter) {
      m_chainFilters.erase(it);
      break;
    }
  }
}

void CaptureChain::RemoveAllChainFilters() {
  // Removing a filter disconnects pins, which can call back into the chain: work on a list of our own.
  std::vector<ComPtr<IBaseFilter>> filters;
  filters.swap(m_chainFilters);
  IFilterGraph* graph = m_filter.Graph();
  // Goes from the last filter added to the first, so the two devices, which the build adds before
  // everything else, leave last. Without a graph the references are simply dropped with the local
  // list.
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if (graph) graph->RemoveFilter(it->Get());  // a filter the program removed already answers an error
  }
}

// Clears the graph in two ways. The walk upstream from each connected input finds what is linked
// to it now, including filters the chain did not record. The recorded list then covers what the
// walk cannot reach, such as filters whose connection was already broken.
void CaptureChain::TearDown() {
  IFilterGraph* graph = m_filter.Graph();
  if (!graph) return;
  m_filter.StopDeviceControl();
  // These references keep both devices alive through the loop, even if a callback during a removal
  // clears m_devices.
  ComPtr<IBaseFilter> devices[2] = {m_devices[0], m_devices[1]};
  for (int side = 0; side < 2; ++side) {
    if (!devices[side]) continue;
    CTWInputPin* input = m_filter.InputPin(side);
    if (input && input->IsConnected()) {
      RemoveUpstreamChain(input, graph);
    } else {
      // With the input unconnected there is nothing to walk, so the device is taken out by itself.
      graph->RemoveFilter(devices[side].Get());
    }
  }
  RemoveAllChainFilters();
  m_tape.Release();
  m_devices[0].Reset();
  m_devices[1].Reset();
}

// Walks depth first and removes a filter only after its pins have been followed, since removal
// breaks the connections the walk depends on. For device, demultiplexer, decoder, Input 1 it
// descends from the decoder to the device, then removes device, demultiplexer and decoder in that
// order. It ends at a filter with no connected input.
void CaptureChain::RemoveUpstreamChain(IPin* input, IFilterGraph* graph) {
  ComPtr<IPin> upstream;
  if (FAILED(input->ConnectedTo(upstream.ReleaseAndGetAddressOf())) || !upstream) return;
  ComPtr<IBaseFilter> filter = OwnerOf(upstream.Get());
  if (!filter) return;
  for (const ComPtr<IPin>& pin : AllPins(filter.Get())) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction))) continue;
    if (direction == PINDIR_INPUT) {
      RemoveUpstreamChain(pin.Get(), graph);
    } else {
      // An output may feed a sound branch that no input of the capture filter leads to, so it is
      // followed downstream from here.
      RemoveAudioBranch(pin.Get(), graph);
    }
  }
  graph->RemoveFilter(filter.Get());
}

// Follows audio connections downstream and removes the filters from the far end back. An
// unconnected output or one carrying another type ends the walk, which keeps it from running along
// the picture path into the capture filter itself.
void CaptureChain::RemoveAudioBranch(IPin* output, IFilterGraph* graph) {
  AM_MEDIA_TYPE type = {};
  if (output->ConnectionMediaType(&type) != S_OK) return;
  bool audio = type.majortype == MEDIATYPE_Audio;
  // The format block of this copy belongs to the caller, so it is freed before the early return as
  // well as on the audio path.
  FreeMediaType(type);
  if (!audio) return;
  ComPtr<IPin> downstream;
  if (FAILED(output->ConnectedTo(downstream.ReleaseAndGetAddressOf())) || !downstream) return;
  ComPtr<IBaseFilter> filter = OwnerOf(downstream.Get());
  if (!filter) return;
  for (const ComPtr<IPin>& pin : AllPins(filter.Get())) {
    PIN_DIRECTION direction;
    if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_OUTPUT) RemoveAudioBranch(pin.Get(), graph);
  }
  graph->RemoveFilter(filter.Get());
}
