/*
 * Creates filters, finds their pins, and turns decoder pictures and call log lines back into
 * numbers. A pin search without a match gives a null pointer, a log entry without the wanted mark
 * gives 0, and a picture that is too short gives -1. Nothing is kept between calls.
 */
#include "deck_graph.h"

#include <cwchar>

#include "test_devices_client.h"
#include "tests/fixtures/devices/test_devices.h"

ComPtr<IBaseFilter> CreateFilter(REFCLSID clsid) {
  ComPtr<IBaseFilter> filter;
  CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, filter.AsVoidOut());
  return filter;
}

ComPtr<IPin> NamedPin(IBaseFilter* filter, const wchar_t* name) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin;
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_INFO info{};
    pin->QueryPinInfo(&info);
    // QueryPinInfo hands out a reference to the filter, which would leak if it were not released.
    if (info.pFilter) info.pFilter->Release();
    if (wcscmp(info.achName, name) == 0) return pin;
  }
  return {};
}

ComPtr<IPin> FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  ComPtr<IPin> pin;
  if (!filter || FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf()))) return pin;
  while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin;
  }
  return {};
}

long DecodedNumber(const std::vector<BYTE>& picture, long stride, long x, bool uyvy) {
  const long row = twdev::kNumberRows / 2;
  long number = 0;
  for (int bit = 0; bit < twdev::kNumberBits; ++bit) {
    // The middle of the bit's cell, moved to an even pixel. Its brightness is byte 0 of the pair
    // in YUY2 and byte 1 in UYVY.
    const long px = (x + bit * twdev::kNumberBitPixels + twdev::kNumberBitPixels / 2) & ~1L;
    const size_t at = static_cast<size_t>(row * stride + px * 2 + (uyvy ? 1 : 0));
    if (at >= picture.size()) return -1;
    // The highest bit comes first: bright, dark, bright reads as 5.
    number = number << 1 | (picture[at] > 128 ? 1 : 0);
  }
  return number;
}

std::vector<std::wstring> DeckCalls(const wchar_t* instance, const wchar_t* method) {
  // The closing space keeps out longer method names with the same beginning.
  return TestDevices::Get().LogEntries(std::wstring(instance) + L" " + method + L" ");
}

unsigned long EntryThread(const std::wstring& entry) {
  const size_t at = entry.find(L" tid=");
  // 5 is the length of the mark, and wcstoul stops at the first character that is no digit.
  return at == std::wstring::npos ? 0 : std::wcstoul(entry.c_str() + at + 5, nullptr, 10);
}

double EntryTime(const std::wstring& entry) {
  const size_t at = entry.find(L" t=");
  return at == std::wstring::npos ? 0 : std::wcstod(entry.c_str() + at + 3, nullptr);
}
