// The capture filter's internal capture chain: binding the two configured devices, adding them to the
// filter's own graph, and taking everything the chain added out of the graph again.
#include "filters/capture/capture_chain.h"

#include <cwchar>

#include "filters/capture/message_boxes.h"
#include "filters/capture/tw_filter.h"
#include "filters/capture/tw_pins.h"

namespace {

const wchar_t kInternalError[] = L"An internal error occured!";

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
ComPtr<IPin> FindCapturePin(ICaptureGraphBuilder2* builder, IBaseFilter* device, std::initializer_list<const GUID*> types) {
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

bool ChainPath::Contains(REFCLSID clsid) const {
  for (const CLSID& c : filters) {
    if (IsEqualCLSID(c, clsid)) return true;
  }
  return false;
}

std::vector<ComPtr<IPin>> AllPins(IBaseFilter* filter) {
  std::vector<ComPtr<IPin>> pins;
  ComPtr<IEnumPins> pinEnum;
  if (FAILED(filter->EnumPins(pinEnum.ReleaseAndGetAddressOf())) || !pinEnum) return pins;
  ComPtr<IPin> pin;
  while (pinEnum->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) pins.push_back(pin);
  return pins;
}

std::vector<ComPtr<IPin>> VisiblePins(IBaseFilter* filter, PIN_DIRECTION direction) {
  std::vector<ComPtr<IPin>> visible;
  for (const ComPtr<IPin>& pin : AllPins(filter)) {
    PIN_INFO info = {};
    if (FAILED(pin->QueryPinInfo(&info))) continue;
    if (info.pFilter) info.pFilter->Release();
    if (info.dir == direction && info.achName[0] != L'~') visible.push_back(pin);
  }
  return visible;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  PIN_INFO info = {};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

bool ReadFriendlyName(IMoniker* moniker, wchar_t* name, size_t chars) {
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut())) || !bag) return false;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  bool ok = SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal;
  if (ok) {
    wcsncpy(name, value.bstrVal, chars - 1);
    name[chars - 1] = 0;
  }
  VariantClear(&value);
  return ok;
}

CLSID ReadMonikerClass(IMoniker* moniker) {
  CLSID clsid = CLSID_NULL;
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut())) || !bag) return clsid;
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_BSTR;
  if (SUCCEEDED(bag->Read(L"CLSID", &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) {
    if (FAILED(CLSIDFromString(value.bstrVal, &clsid))) clsid = CLSID_NULL;
  }
  VariantClear(&value);
  return clsid;
}

CLSID ClassOf(IBaseFilter* filter) {
  CLSID clsid = CLSID_NULL;
  if (FAILED(filter->GetClassID(&clsid))) clsid = CLSID_NULL;
  return clsid;
}

HRESULT CTW::StartCapture() {
  if (!m_pGraph) return S_OK;
  // The chain exists: Input 1 is connected while it does.
  if (m_inputs[0] && m_inputs[0]->IsConnected()) return S_OK;
  if (!IsConfigured()) return S_FALSE;
  if (!BindDevices()) return E_FAIL;
  if (!BuildCaptureGraph()) return E_FAIL;
  return S_OK;
}

bool CTW::BindDevices() {
  if (!m_pGraph) return false;
  ComPtr<IBindCtx> bindContext;
  if (FAILED(CreateBindCtx(0, bindContext.ReleaseAndGetAddressOf())) || !bindContext) {
    ShowErrorMessage(L"Failed to load capture devices!");
    return false;
  }

  const wchar_t* displayNames[2] = {m_settings.Device1, m_settings.Device2};
  ComPtr<IMoniker> monikers[2];
  for (int side = 0; side < 2; ++side) {
    ULONG eaten = 0;
    HRESULT hr = MkParseDisplayName(bindContext.Get(), displayNames[side], &eaten,
                                    monikers[side].ReleaseAndGetAddressOf());
    if (hr != S_OK || !monikers[side]) {
      ShowErrorMessage(kDeviceNotFound[side]);
      return false;
    }
  }

  wchar_t* names[2] = {m_leftDeviceName, m_rightDeviceName};
  names[0][0] = names[1][0] = 0;
  for (int side = 0; side < 2; ++side) {
    if (!ReadFriendlyName(monikers[side].Get(), names[side], kDeviceNameChars)) {
      names[side][0] = 0;
      ShowErrorMessage(kInternalError);
    }
  }

  ComPtr<IBaseFilter>* devices[2] = {&m_leftDevice, &m_rightDevice};
  for (int side = 0; side < 2; ++side) {
    HRESULT hr = monikers[side]->BindToObject(bindContext.Get(), nullptr, IID_IBaseFilter, devices[side]->AsVoidOut());
    if (FAILED(hr) || !*devices[side]) {
      devices[side]->Reset();
      if (!m_deviceLoadMessageShown) {
        m_deviceLoadMessageShown = true;
        ShowErrorMessage(kDeviceNotLoaded[side]);
      }
      m_leftDevice.Reset();
      return false;
    }
  }
  return true;
}

bool CTW::BuildCaptureGraph() {
  if (!m_leftDevice || !m_rightDevice || !m_pGraph) {
    ShowErrorMessage(kInternalError);
    return FailCaptureGraph();
  }
  IBaseFilter* devices[2] = {m_leftDevice.Get(), m_rightDevice.Get()};
  const wchar_t* names[2] = {m_leftDeviceName, m_rightDeviceName};
  for (int side = 0; side < 2; ++side) {
    if (!AddChainFilter(devices[side], names[side])) {
      ShowErrorMessage(kDeviceNotAdded[side]);
      return FailCaptureGraph();
    }
  }

  ComPtr<IGraphBuilder> graphBuilder;
  ComPtr<ICaptureGraphBuilder2> captureBuilder;
  if (FAILED(m_pGraph->QueryInterface(IID_IGraphBuilder, graphBuilder.AsVoidOut())) ||
      FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                              captureBuilder.AsVoidOut())) ||
      FAILED(captureBuilder->SetFiltergraph(graphBuilder.Get()))) {
    ShowErrorMessage(kInternalError);
    return FailCaptureGraph();
  }

  for (IBaseFilter* device : devices) {
    ComPtr<IUnknown> compression;
    captureBuilder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, device, IID_IAMVideoCompression,
                                  compression.AsVoidOut());
  }

  ComPtr<IPin> capturePins[2];
  if (m_settings.RenderAudio) {
    capturePins[0] = FindCapturePin(captureBuilder.Get(), devices[0],
                                    {&MEDIATYPE_Interleaved, &MEDIATYPE_Video, &MEDIATYPE_Stream});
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

  for (const ComPtr<IPin>& pin : capturePins) SetCaptureFormat(pin.Get());

  // Each side's source pin is its capture pin; buffers behind tape devices and metadata readers in front
  // of the inputs come in here.
  IPin* targets[2] = {m_inputs[0], m_inputs[1]};
  for (int side = 0; side < 2; ++side) {
    ChainPath path;
    if (!ConnectToInput(capturePins[side].Get(), targets[side], nullptr, nullptr, nullptr, path)) {
      if (!m_connectMessageShown) {
        m_connectMessageShown = true;
        ShowErrorMessage(kCannotConnect[side]);
      }
      return FailCaptureGraph();
    }
  }
  return true;
}

bool CTW::FailCaptureGraph() {
  // Everything the build added leaves the graph, so that Input 1 is free and the next connection of
  // Output 1 binds afresh.
  RemoveAllChainFilters();
  m_leftDevice.Reset();
  m_rightDevice.Reset();
  return false;
}

bool CTW::AddChainFilter(IBaseFilter* filter, LPCWSTR name) {
  HRESULT hr = m_pGraph->AddFilter(filter, name && name[0] ? name : nullptr);
  if (hr != S_OK && hr != VFW_S_DUPLICATE_NAME) return false;
  m_chainFilters.emplace_back(filter);
  return true;
}

void CTW::RemoveChainFilter(IBaseFilter* filter) {
  if (m_pGraph) m_pGraph->RemoveFilter(filter);
  for (auto it = m_chainFilters.begin(); it != m_chainFilters.end(); ++it) {
    if (it->Get() == filter) {
      m_chainFilters.erase(it);
      break;
    }
  }
}

void CTW::RemoveAllChainFilters() {
  // Removing a filter disconnects pins, which can call back into the chain: work on a list of our own.
  std::vector<ComPtr<IBaseFilter>> filters;
  filters.swap(m_chainFilters);
  for (auto it = filters.rbegin(); it != filters.rend(); ++it) {
    if (m_pGraph) m_pGraph->RemoveFilter(it->Get());  // a filter the program removed already answers an error
  }
}

void CTW::TearDownCaptureChain() {
  if (!m_pGraph) return;
  ComPtr<IBaseFilter> devices[2] = {m_leftDevice, m_rightDevice};
  for (int side = 0; side < 2; ++side) {
    if (!devices[side]) continue;
    if (m_inputs[side] && m_inputs[side]->IsConnected()) {
      RemoveUpstreamChain(m_inputs[side], m_pGraph);
    } else {
      m_pGraph->RemoveFilter(devices[side].Get());
    }
  }
  RemoveAllChainFilters();
  m_leftDevice.Reset();
  m_rightDevice.Reset();
}

void CTW::RemoveUpstreamChain(IPin* input, IFilterGraph* graph) {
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
      RemoveAudioBranch(pin.Get(), graph);
    }
  }
  graph->RemoveFilter(filter.Get());
}

void CTW::RemoveAudioBranch(IPin* output, IFilterGraph* graph) {
  AM_MEDIA_TYPE type = {};
  if (output->ConnectionMediaType(&type) != S_OK) return;
  bool audio = type.majortype == MEDIATYPE_Audio;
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
