#include "app/ui/capture_device_source.h"

#include "app/winkit/exception.h"

namespace {

std::wstring ReadNameProperty(IPropertyBag* bag, const wchar_t* property) {
    VARIANT value;
    VariantInit(&value);
    std::wstring text;
    if (SUCCEEDED(bag->Read(property, &value, nullptr)) && value.vt == VT_BSTR && value.bstrVal) text = value.bstrVal;
    VariantClear(&value);
    return text;
}

TWizardDeviceList EnumSystemDevices() {
    TWizardDeviceList devices;
    ComPtr<ICreateDevEnum> enumerator;
    OleCheck(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                              enumerator.AsVoidOut()));
    ComPtr<IEnumMoniker> monikers;
    if (enumerator->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK || !monikers)
        return devices;
    for (;;) {
        ComPtr<IMoniker> moniker;
        if (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) != S_OK || !moniker) break;
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut())) || !bag) continue;
        std::wstring name = ReadNameProperty(bag.Get(), L"FriendlyName");
        if (name.empty()) name = ReadNameProperty(bag.Get(), L"Description");
        if (!name.empty()) devices.push_back({name, moniker});
    }
    return devices;
}

// The first output pin that offers video types.
TWizardFormatList EnumSystemFormats(const TWizardDevice& device) {
    TWizardFormatList formats;
    ComPtr<IBaseFilter> filter;
    HRESULT hr = device.Moniker ? device.Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.AsVoidOut())
                                : E_POINTER;
    if (FAILED(hr) || !filter) throw Exception(L"Could not create capture device!");
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.ReleaseAndGetAddressOf())) || !pins) return formats;
    for (;;) {
        ComPtr<IPin> pin;
        if (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) != S_OK || !pin) break;
        PIN_DIRECTION direction;
        if (FAILED(pin->QueryDirection(&direction)) || direction != PINDIR_OUTPUT) continue;
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) continue;
        AM_MEDIA_TYPE* type = nullptr;
        while (types->Next(1, &type, nullptr) == S_OK && type) {
            if (type->majortype == MEDIATYPE_Video && type->formattype == FORMAT_VideoInfo &&
                type->cbFormat >= sizeof(VIDEOINFOHEADER) && type->pbFormat) {
                const BITMAPINFOHEADER& header = reinterpret_cast<const VIDEOINFOHEADER*>(type->pbFormat)->bmiHeader;
                const uint32_t fourCC = header.biCompression == BI_RGB || header.biCompression == BI_BITFIELDS
                                            ? 0
                                            : header.biCompression;
                formats.push_back({fourCC, header.biWidth, header.biHeight, header.biBitCount});
            }
            if (type->cbFormat) CoTaskMemFree(type->pbFormat);
            if (type->pUnk) type->pUnk->Release();
            CoTaskMemFree(type);
            type = nullptr;
        }
        if (!formats.empty()) break;
    }
    return formats;
}

}  // namespace

TCaptureDeviceSource SystemCaptureDevices() { return {EnumSystemDevices, EnumSystemFormats}; }

std::wstring GetCaptureDeviceName(const TWizardDevice& device) {
    std::wstring text;
    if (!device.Moniker) return text;
    LPOLESTR name = nullptr;
    if (SUCCEEDED(device.Moniker->GetDisplayName(nullptr, nullptr, &name)) && name) text = name;
    if (name) CoTaskMemFree(name);
    return text;
}
