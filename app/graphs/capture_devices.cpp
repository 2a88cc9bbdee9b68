/*
 * Lists the video input devices DirectShow knows and the formats their capture pins offer, and
 * turns both into text. EnumCaptureDevices stores a moniker for each device instead of a filter;
 * EnumCaptureFormats and GetCaptureDeviceName work from that moniker later, so a filter is made
 * only when formats are asked for. Header fields are read through VideoBitmapHeader, which checks
 * the block's size before it hands out a pointer. COM must already be initialised on the calling
 * thread.
 */
#include "app/graphs/capture_devices.h"

#include <dvdmedia.h>

#include "app/graphs/graph_exceptions_stereo.h"
#include "app/toolkit/directshow_helpers.h"

namespace {

// Writes value only on success, so a failed read leaves the caller's string as it was.
// VariantClear runs on both outcomes, because Read may have answered with another type that owns
// memory.
bool ReadBagString(IPropertyBag* bag, const wchar_t* name, std::wstring& value) {
    VARIANT v;
    VariantInit(&v);
    bool ok = SUCCEEDED(bag->Read(name, &v, nullptr)) && v.vt == VT_BSTR && v.bstrVal;
    if (ok) value.assign(v.bstrVal, SysStringLen(v.bstrVal));
    VariantClear(&v);
    return ok;
}

// Frees a media type the enumerator handed out.
struct OwnedType {
    AM_MEDIA_TYPE* p = nullptr;
    ~OwnedType() {
        if (p) DeleteMediaType(p);
    }
};

}  // namespace

// The pointer leads into the type's own format block, so it must not be used after the type is
// freed. The formattype alone is not enough: cbFormat may state a block too short for the cast.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& type) {
    if (!type.pbFormat) return nullptr;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo) && type.cbFormat >= sizeof(VIDEOINFOHEADER))
        return &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
    if (IsEqualGUID(type.formattype, FORMAT_VideoInfo2) && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
        return &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
    return nullptr;
}

TCaptureDeviceList EnumCaptureDevices() {
    ComPtr<ICreateDevEnum> devices;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                devices.AsVoidOut())))
        throw EEnumDevices(L"Could not enum capture devices!");
    TCaptureDeviceList list;
    ComPtr<IEnumMoniker> monikers;
    // An empty category answers S_FALSE, a success code, and gives no enumerator. Comparing with
    // S_OK keeps the loop from calling through a null pointer.
    if (devices->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, monikers.ReleaseAndGetAddressOf(), 0) != S_OK)
        return list;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        ComPtr<IPropertyBag> bag;
        if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.AsVoidOut()))) continue;
        std::wstring name;
        // Description is tried only when FriendlyName cannot be read. A FriendlyName that is read
        // but empty ends the search, and the next test drops the device.
        if (!ReadBagString(bag.Get(), L"FriendlyName", name) && !ReadBagString(bag.Get(), L"Description", name)) continue;
        if (name.empty()) continue;
        auto device = std::make_unique<TCaptureDevice>();
        device->Name = name;
        device->Moniker = moniker;
        list.push_back(std::move(device));
    }
    return list;
}

TCaptureFormatList EnumCaptureFormats(const TCaptureDevice& device) {
    ComPtr<ICaptureGraphBuilder2> builder;
    if (FAILED(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                builder.AsVoidOut())))
        throw ECreateGraph(L"Could not create capture graph!");
    ComPtr<IBaseFilter> filter;
    if (!device.Moniker || FAILED(device.Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, filter.AsVoidOut())))
        throw ECreateGraph(L"Could not create capture device!");
    TCaptureFormatList list;
    ComPtr<IPin> pin;
    bool stream = false;
    if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, filter.Get(), IID_IPin, pin.AsVoidOut()))) {
        if (FAILED(builder->FindInterface(&PIN_CATEGORY_CAPTURE, &MEDIATYPE_Stream, filter.Get(), IID_IPin,
                                          pin.AsVoidOut())))
            return list;
        stream = true;
    }
    ComPtr<IEnumMediaTypes> types;
    if (FAILED(pin->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || FAILED(types->Reset())) return list;
    // The loop's increment frees the type of each pass, and continue reaches it too; clearing the
    // pointer keeps the destructor from freeing it twice. A break skips the increment and leaves
    // the type to the destructor.
    for (OwnedType type; types->Next(1, &type.p, nullptr) == S_OK; DeleteMediaType(type.p), type.p = nullptr) {
        if (stream) {
            if (IsEqualGUID(type.p->majortype, MEDIATYPE_Stream) &&
                IsEqualGUID(type.p->subtype, MEDIASUBTYPE_MPEG2_TRANSPORT)) {
                const uint32_t yuy2 = MAKEFOURCC('Y', 'U', 'Y', '2');
                for (uint32_t fourCC : {yuy2, 0u}) {
                    list.push_back(std::make_unique<TCaptureFormat>(fourCC, 1440, 1080, 16));
                    list.push_back(std::make_unique<TCaptureFormat>(fourCC, 720, 576, 16));
                    list.push_back(std::make_unique<TCaptureFormat>(fourCC, 720, 480, 16));
                }
                break;
            }
            continue;
        }
        // Only VideoInfo blocks, and only when the block holds its header.
        if (!IsEqualGUID(type.p->majortype, MEDIATYPE_Video) || !IsEqualGUID(type.p->formattype, FORMAT_VideoInfo))
            continue;
        const BITMAPINFOHEADER* bmi = VideoBitmapHeader(*type.p);
        if (!bmi) continue;
        list.push_back(std::make_unique<TCaptureFormat>(bmi->biCompression, bmi->biWidth, bmi->biHeight, bmi->biBitCount));
    }
    return list;
}

std::wstring GetCaptureDeviceName(const TCaptureDevice& device) {
    LPOLESTR name = nullptr;
    if (!device.Moniker || FAILED(device.Moniker->GetDisplayName(nullptr, nullptr, &name)) || !name) return L"";
    std::wstring text(name);
    // The caller owns the string GetDisplayName allocates, so the text is copied before the task
    // memory is freed.
    CoTaskMemFree(name);
    return text;
}

std::wstring GetColorspaceName(const TCaptureFormat& format) {
    // Bit counts matter only for FourCC 0: a format (0, 720, 576, 16) gives "RGB 16", while the
    // same size with YUY2 gives the FourCC's characters.
    if (format.FourCC != 0) return FourCCToString(format.FourCC);
    switch (format.BitCount) {
    case 32: return L"RGB 32";
    case 24: return L"RGB 24";
    case 16: return L"RGB 16";
    case 8: return L"RGB 8";
    default: return L"RGB";
    }
}
