// The capture chain's tape, metadata and audio branches: a Media Sample Buffer behind each of two tape
// devices, a Metadata Reader offered as the first filter on each side's way to its input, and the left
// device's audio through the Audio Slaving filter into a DirectSound renderer.
#include <new>

#include "filters/capture/capture_chain.h"
#include "filters/capture/chain_helpers.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"
#include "filters/filter_names.h"
#include "filters/metadata_reader/metadata_reader.h"
#include "filters/sample_buffer/media_sample_buffer.h"
#include "shared/tw_guids.h"

namespace {

constexpr int kTapeBufferBudget = 7000000;
const wchar_t kAudioRendererName[] = L"Audio Renderer";

// Somewhere in the pin's media types: DV video or an MPEG-2 transport stream.
bool OffersTapeType(IPin* pin) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return false;
  AM_MEDIA_TYPE* raw = nullptr;
  while (types->Next(1, &raw, nullptr) == S_OK) {
    MediaTypePtr type(raw);
    if (type.Get() && (type->subtype == MEDIASUBTYPE_dvsd || type->subtype == MEDIASUBTYPE_MPEG2_TRANSPORT))
      return true;
  }
  return false;
}

bool IsTapeDevice(IBaseFilter* device) {
  ComPtr<IAMExtTransport> transport;
  ComPtr<IAMTimecodeReader> timecode;
  return SUCCEEDED(device->QueryInterface(IID_IAMExtTransport, transport.AsVoidOut())) && transport &&
         SUCCEEDED(device->QueryInterface(IID_IAMTimecodeReader, timecode.AsVoidOut())) && timecode;
}

// The first media type the pin enumerates has the audio major type.
bool FirstTypeIsAudio(IPin* pin) {
  ComPtr<IEnumMediaTypes> types;
  if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) return false;
  AM_MEDIA_TYPE* raw = nullptr;
  if (types->Next(1, &raw, nullptr) != S_OK) return false;
  MediaTypePtr type(raw);
  return type.Get() && type->majortype == MEDIATYPE_Audio;
}

// A filter of the library constructed directly, as its class factory would make it; NULL when it
// cannot be made.
template <class T>
ComPtr<IBaseFilter> ConstructFilter() {
  HRESULT hr = S_OK;
  T* object = new (std::nothrow) T(nullptr, &hr);
  if (!object) return nullptr;
  if (FAILED(hr)) {
    delete object;
    return nullptr;
  }
  ComPtr<IBaseFilter> filter;
  // Held while asked, so that a refusal destroys it.
  object->NonDelegatingAddRef();
  object->NonDelegatingQueryInterface(IID_IBaseFilter, filter.AsVoidOut());
  object->NonDelegatingRelease();
  return filter;
}

}  // namespace

void CaptureChain::InsertTapeBuffers(IBaseFilter* const devices[2], IPin* const capturePins[2], ComPtr<IPin> sources[2]) {
  IFilterGraph* graph = m_filter.Graph();
  for (int side = 0; side < 2; ++side) {
    if (!OffersTapeType(capturePins[side]) || !IsTapeDevice(devices[side])) return;
  }
  ComPtr<IBaseFilter> buffers[2];
  ComPtr<IPin> outputs[2];
  bool inserted = true;
  for (int side = 0; side < 2 && inserted; ++side) {
    inserted = false;
    buffers[side] = ConstructFilter<CMSB>();
    if (!buffers[side]) break;
    // Any result but a failure will do.
    if (FAILED(graph->AddFilter(buffers[side].Get(), TWMediaSampleBufferName))) {
      buffers[side].Reset();
      break;
    }
    m_chainFilters.emplace_back(buffers[side]);
    ComPtr<IPin> input;
    if (FAILED(buffers[side]->FindPin(L"Input", input.ReleaseAndGetAddressOf())) || !input) break;
    if (FAILED(graph->ConnectDirect(capturePins[side], input.Get(), nullptr))) break;
    if (FAILED(buffers[side].As(IID_IMSBConfig, &m_tape.bufferControls[side])) || !m_tape.bufferControls[side]) break;
    if (FAILED(m_tape.bufferControls[side]->SetParameter(MSBParam_BufferBudget, kTapeBufferBudget))) break;
    if (FAILED(buffers[side]->FindPin(L"Output", outputs[side].ReleaseAndGetAddressOf())) || !outputs[side]) break;
    inserted = true;
  }
  if (!inserted) {
    // Neither side keeps a buffer: the capture pins stay the source pins.
    for (const ComPtr<IBaseFilter>& buffer : buffers) {
      if (buffer) RemoveChainFilter(buffer.Get());
    }
    for (ComPtr<IMSBConfig>& control : m_tape.bufferControls) control.Reset();
    return;
  }
  for (int side = 0; side < 2; ++side) sources[side] = outputs[side];
}

bool CaptureChain::ConnectThroughReader(int side, IPin* source, ChainPath& path, bool* internalError) {
  *internalError = false;
  m_tape.readers[side] = ConstructFilter<CMDR>();
  if (!m_tape.readers[side]) {
    *internalError = true;
    return false;
  }
  bool used = false;
  if (!ConnectToInput(source, m_filter.InputPin(side), m_tape.readers[side].Get(), TWMetadataReaderName, &used, path)) {
    return false;
  }
  if (!used) {
    // Not on the way to the input, so no longer in the graph.
    m_tape.readers[side].Reset();
    return true;
  }
  if (FAILED(m_tape.readers[side].As(IID_IMDRConfig, &m_tape.metadata[side])) || !m_tape.metadata[side]) {
    *internalError = true;
    return false;
  }
  return true;
}

bool CaptureChain::ConnectAudioRenderer(IPin* input) {
  ComPtr<IPin> upstream;
  if (FAILED(input->ConnectedTo(upstream.ReleaseAndGetAddressOf())) || !upstream) return false;
  ComPtr<IBaseFilter> filter = OwnerOf(upstream.Get());
  if (!filter) return false;
  for (const ComPtr<IPin>& pin : AllPins(filter.Get())) {
    PIN_DIRECTION direction;
    if (FAILED(pin->QueryDirection(&direction))) continue;
    if (direction == PINDIR_INPUT) {
      if (ConnectAudioRenderer(pin.Get())) return true;
      continue;
    }
    ComPtr<IPin> connected;
    if (SUCCEEDED(pin->ConnectedTo(connected.ReleaseAndGetAddressOf())) && connected) continue;
    if (!FirstTypeIsAudio(pin.Get())) continue;
    // Either filter may be missing (no audio device, no registration): then there is no audio branch.
    ComPtr<IBaseFilter> slaving, renderer;
    if (FAILED(CoCreateInstance(CLSID_TSR, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, slaving.AsVoidOut())) ||
        !slaving)
      return false;
    if (FAILED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                renderer.AsVoidOut())) ||
        !renderer)
      return false;
    if (m_filter.Graph()->AddFilter(renderer.Get(), kAudioRendererName) != S_OK) return false;
    m_chainFilters.emplace_back(renderer);
    std::vector<ComPtr<IPin>> rendererPins = AllPins(renderer.Get());
    bool used = false;
    ChainPath path;
    if (!rendererPins.empty() &&
        ConnectToInput(pin.Get(), rendererPins.front().Get(), slaving.Get(), TWAudioSlavingName, &used, path)) {
      return true;
    }
    RemoveChainFilter(renderer.Get());
    return false;
  }
  return false;
}
