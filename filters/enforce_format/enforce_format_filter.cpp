/*
 * Lets video pass unchanged and does its work while pins connect, by refusing input types that
 * differ from the configured format. SetFormat stores four values that CheckInputType compares,
 * both under m_formatLock. Storing a new format does not recheck a connection that already exists.
 */
#include "filters/enforce_format/enforce_format_filter.h"

#include "filters/filter_factory.h"
#include "media/video_format_type.h"
#include "shared/tw_guids.h"

CUnknown* WINAPI CEFF::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    return CreateFilterObject<CEFF>(pUnk, phr);
}

// The final false tells the base class that samples are not modified, so Transform must not write
// to them.
CEFF::CEFF(LPUNKNOWN pUnk, HRESULT* phr) : CTransInPlaceFilter(nullptr, pUnk, CLSID_EFF, phr, false) {}

STDMETHODIMP CEFF::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IEFFConfig)) return GetInterface(static_cast<IEFFConfig*>(this), ppv);
    return CTransInPlaceFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CEFF::CheckInputType(const CMediaType* mtIn) {
    if (!IsEqualGUID(*mtIn->Type(), MEDIATYPE_Video) && !IsEqualGUID(*mtIn->Type(), MEDIATYPE_Interleaved)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // The header is read only from a format block that holds it.
    tw::VideoFormatFields format;
    if (!ReadVideoFormat(mtIn, &format)) return VFW_E_TYPE_NOT_ACCEPTED;
    const tw::BitmapFields& header = format.Bitmap;
    // The lock keeps a concurrent SetFormat from mixing old and new values. Heights compare with
    // their sign: with 480 configured, a type with -480 is refused.
    CAutoLock lock(&m_formatLock);
    if (header.Compression != m_compression || header.BitCount != m_bitCount || header.Width != m_width ||
        header.Height != m_height) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

// S_OK has the base class deliver the sample; S_FALSE would drop it.
HRESULT CEFF::Transform(IMediaSample* /*pSample*/) {
    return S_OK;
}

STDMETHODIMP CEFF::SetFormat(int width, int height, int bitCount, DWORD compression) {
    CAutoLock lock(&m_formatLock);
    m_width = width;
    m_height = height;
    m_bitCount = bitCount;
    m_compression = compression;
    return S_OK;
}

STDMETHODIMP CEFF::GetFormat(int* width, int* height, int* bitCount, DWORD* compression) {
    if (!width || !height || !bitCount || !compression) return E_POINTER;
    CAutoLock lock(&m_formatLock);
    *width = m_width;
    *height = m_height;
    *bitCount = m_bitCount;
    *compression = m_compression;
    return S_OK;
}
