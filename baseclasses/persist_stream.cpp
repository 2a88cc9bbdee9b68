/*
 * Saves and loads an object's state as a fixed-width version text followed by a record that the
 * derived class writes and reads. Save and Load must keep the same order, version first. WriteInt
 * and ReadInt handle the text and have to agree on its format.
 */
#include "baseclasses/persist_stream.h"

#include <cstdio>

namespace {

const int kVersionChars = 12;

}  // namespace

CPersistStream::CPersistStream(IUnknown* /*punk*/, HRESULT* /*phr*/) {}

CPersistStream::~CPersistStream() = default;

STDMETHODIMP CPersistStream::IsDirty() {
    return mPS_fDirty ? S_OK : S_FALSE;
}

STDMETHODIMP CPersistStream::Load(LPSTREAM pStm) {
    if (!pStm) return E_POINTER;
    HRESULT hr = S_OK;
    int version = ReadInt(pStm, hr);
    if (FAILED(hr)) return hr;
    // Stored before ReadFromStream runs, so an override can choose its layout by version.
    mPS_dwFileVersion = static_cast<DWORD>(version);
    return ReadFromStream(pStm);
}

STDMETHODIMP CPersistStream::Save(LPSTREAM pStm, BOOL fClearDirty) {
    if (!pStm) return E_POINTER;
    HRESULT hr = WriteInt(pStm, static_cast<int>(GetSoftwareVersion()));
    if (FAILED(hr)) return hr;
    hr = WriteToStream(pStm);
    if (FAILED(hr)) return hr;
    // Reached only once both writes have succeeded, so a failed save leaves the object dirty.
    if (fClearDirty) mPS_fDirty = FALSE;
    return S_OK;
}

STDMETHODIMP CPersistStream::GetSizeMax(ULARGE_INTEGER* pcbSize) {
    if (!pcbSize) return E_POINTER;
    pcbSize->QuadPart = static_cast<ULONGLONG>(SizeMax()) + kVersionChars * sizeof(WCHAR);
    return S_OK;
}

STDAPI WriteInt(IStream* pIStream, int n) {
    if (!pIStream) return E_POINTER;
    char text[32];
    // The width of 11 fits every 32-bit int, sign included: -1 becomes "-0000000001 ", and the
    // longest, -2147483648, still fills 12 characters with its space.
    std::snprintf(text, sizeof(text), "%011d ", n);
    WCHAR wide[kVersionChars];
    for (int i = 0; i < kVersionChars; ++i) wide[i] = static_cast<WCHAR>(static_cast<unsigned char>(text[i]));
    ULONG written = 0;
    HRESULT hr = pIStream->Write(wide, sizeof(wide), &written);
    if (FAILED(hr)) return hr;
    return written == sizeof(wide) ? S_OK : STG_E_WRITEFAULT;
}

STDAPI_(int) ReadInt(IStream* pIStream, HRESULT& hr) {
    if (!pIStream) {
        hr = E_POINTER;
        return 0;
    }
    WCHAR wide[kVersionChars];
    ULONG read = 0;
    hr = pIStream->Read(wide, sizeof(wide), &read);
    if (FAILED(hr)) return 0;
    if (read != sizeof(wide)) {
        hr = STG_E_READFAULT;
        return 0;
    }
    int i = 0;
    bool negative = false;
    while (i < kVersionChars - 1 && wide[i] == L' ') ++i;
    if (wide[i] == L'-') {
        negative = true;
        ++i;
    }
    long long value = 0;
    int digits = 0;
    // At most 12 digits are read, so value cannot overflow.
    for (; i < kVersionChars && wide[i] >= L'0' && wide[i] <= L'9'; ++i, ++digits) {
        value = value * 10 + (wide[i] - L'0');
    }
    // The digits must end in a space inside the 12 characters. The negative limit is one higher,
    // so -2147483648 passes while 2147483648 is refused.
    if (digits == 0 || i >= kVersionChars || wide[i] != L' ' || value > 0x7FFFFFFFLL + (negative ? 1 : 0)) {
        hr = VFW_E_INVALID_FILE_FORMAT;
        return 0;
    }
    hr = S_OK;
    return static_cast<int>(negative ? -value : value);
}
