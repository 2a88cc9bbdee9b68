// Pins, monikers and classes of the filters a capture chain goes through.
#include "filters/capture/chain_helpers.h"

#include <cwchar>

bool ChainPath::Contains(REFCLSID clsid) const {
  for (const CLSID& c : filters) {
    if (IsEqualCLSID(c, clsid)) return true;
  }
  return false;
}

// Returns a list with its own references, so callers can disconnect pins or remove the filter
// while they walk it. A failed enumeration gives an empty list.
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
    // QueryPinInfo returns the filter with a reference added; without this release each look at a
    // pin would keep the filter alive.
    if (info.pFilter) info.pFilter->Release();
    // A leading tilde is DirectShow's mark for a pin that is not to be shown or connected
    // automatically.
    if (info.dir == direction && info.achName[0] != L'~') visible.push_back(pin);
  }
  return visible;
}

ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  PIN_INFO info = {};
  if (FAILED(pin->QueryPinInfo(&info))) return nullptr;
  // Adopts the reference QueryPinInfo added instead of taking a second one.
  return ComPtr<IBaseFilter>::Adopt(info.pFilter);
}

// Needs room for at least the terminator. A longer name is cut: with 256 characters, 255 are
// copied and the last is zero. On failure the buffer is left untouched.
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

// CLSID_NULL stands for a class that could not be read, and callers must not take two such answers
// for the same class.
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
