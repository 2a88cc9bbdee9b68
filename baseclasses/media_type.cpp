/*
 * Manages media types whose format block lives in COM task memory and whose pUnk is a counted
 * reference. The class methods build on the free functions at the end: CopyMediaType makes the
 * deep copy for construction and Set, and FreeMediaType releases what a type owns. pbFormat and
 * cbFormat change together, so an empty format is a null pointer with length zero. Copying and
 * initialising overwrite their target without freeing it, so anything it owns must be released
 * first.
 */
#include "baseclasses/media_type.h"

#include <cstring>

namespace {

// The base-class parameter limits the clearing to the AM_MEDIA_TYPE part, even when a CMediaType
// is passed.
void ZeroType(AM_MEDIA_TYPE& mt) {
    std::memset(&mt, 0, sizeof(mt));
}

}  // namespace

CMediaType::CMediaType() {
    InitMediaType();
}

CMediaType::CMediaType(const GUID* type) {
    InitMediaType();
    majortype = *type;
}

// phr is written only on failure, so the caller must set it to a success code beforehand.
CMediaType::CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr) {
    ZeroType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr) && phr) *phr = hr;
}

// The cast selects the AM_MEDIA_TYPE overload; without it the constructor would delegate to
// itself.
CMediaType::CMediaType(const CMediaType& rt, HRESULT* phr) : CMediaType(static_cast<const AM_MEDIA_TYPE&>(rt), phr) {}

CMediaType::~CMediaType() {
    FreeMediaType(*this);
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& rt) {
    Set(rt);
    return *this;
}

CMediaType& CMediaType::operator=(const CMediaType& rt) {
    Set(rt);
    return *this;
}

// Sample size and the compression flags are not compared: two types that differ only in
// lSampleSize are equal.
BOOL CMediaType::operator==(const CMediaType& rt) const {
    return IsEqualGUID(majortype, rt.majortype) && IsEqualGUID(subtype, rt.subtype) &&
           IsEqualGUID(formattype, rt.formattype) && cbFormat == rt.cbFormat &&
           (cbFormat == 0 || std::memcmp(pbFormat, rt.pbFormat, cbFormat) == 0);
}

BOOL CMediaType::operator!=(const CMediaType& rt) const {
    return !(*this == rt);
}

HRESULT CMediaType::Set(const CMediaType& rt) {
    return Set(static_cast<const AM_MEDIA_TYPE&>(rt));
}

HRESULT CMediaType::Set(const AM_MEDIA_TYPE& rt) {
    // Setting a type to itself must stop here, since the next step would free the format block
    // about to be copied.
    if (&rt == static_cast<AM_MEDIA_TYPE*>(this)) return S_OK;
    FreeMediaType(*this);
    HRESULT hr = CopyMediaType(this, &rt);
    if (FAILED(hr)) {
        // The failed copy left the source's GUIDs behind without their format, so the type is
        // reset to blank; the previous contents are already gone.
        InitMediaType();
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

BOOL CMediaType::IsValid() const {
    return !IsEqualGUID(majortype, GUID_NULL);
}

ULONG CMediaType::GetSampleSize() const {
    return bFixedSizeSamples ? lSampleSize : 0;
}

void CMediaType::SetSampleSize(ULONG sz) {
    if (sz == 0) {
        SetVariableSize();
    } else {
        bFixedSizeSamples = TRUE;
        lSampleSize = sz;
    }
}

// lSampleSize keeps its old value, but GetSampleSize answers 0 from now on.
void CMediaType::SetVariableSize() {
    bFixedSizeSamples = FALSE;
}

void CMediaType::SetTemporalCompression(BOOL bCompressed) {
    bTemporalCompression = bCompressed;
}

BOOL CMediaType::SetFormat(BYTE* pformat, ULONG cb) {
    if (cb == 0) {
        ResetFormatBuffer();
        return TRUE;
    }
    BYTE* p = AllocFormatBuffer(cb);
    if (!p) return FALSE;
    std::memcpy(p, pformat, cb);
    return TRUE;
}

void CMediaType::ResetFormatBuffer() {
    if (pbFormat) CoTaskMemFree(pbFormat);
    pbFormat = nullptr;
    cbFormat = 0;
}

// A block of the same length is cleared and reused, so its address stays the same. Any other
// length replaces the block, and pointers obtained earlier from Format become invalid.
BYTE* CMediaType::AllocFormatBuffer(ULONG length) {
    if (length == 0) return nullptr;
    if (pbFormat && cbFormat == length) {
        std::memset(pbFormat, 0, length);
        return pbFormat;
    }
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p) return nullptr;
    std::memset(p, 0, length);
    // The old block is freed only after the new allocation has succeeded, which keeps the type
    // intact on failure.
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

// Growing from 40 to 60 bytes keeps the 40 and zeroes the last 20; shrinking from 60 to 40 keeps
// the first 40. An equal length leaves the contents alone, unlike AllocFormatBuffer.
BYTE* CMediaType::ReallocFormatBuffer(ULONG length) {
    if (length == 0) return nullptr;
    if (pbFormat && cbFormat == length) return pbFormat;
    BYTE* p = static_cast<BYTE*>(CoTaskMemAlloc(length));
    if (!p) return nullptr;
    std::memset(p, 0, length);
    if (pbFormat) std::memcpy(p, pbFormat, cbFormat < length ? cbFormat : length);
    ResetFormatBuffer();
    pbFormat = p;
    cbFormat = length;
    return p;
}

// Overwrites pbFormat and pUnk without releasing them, so call it only on a type that owns
// neither.
void CMediaType::InitMediaType() {
    ZeroType(*this);
    lSampleSize = 1;
    bFixedSizeSamples = TRUE;
}

// A null subtype alone does not make the type partial.
BOOL CMediaType::IsPartiallySpecified() const {
    return IsEqualGUID(majortype, GUID_NULL) || IsEqualGUID(formattype, GUID_NULL);
}

// Null GUIDs in ppartial act as wildcards. With only majortype set, it matches every type of that
// major type, whatever the format block holds.
BOOL CMediaType::MatchesPartial(const CMediaType* ppartial) const {
    if (!IsEqualGUID(ppartial->majortype, GUID_NULL) && !IsEqualGUID(majortype, ppartial->majortype)) return FALSE;
    if (!IsEqualGUID(ppartial->subtype, GUID_NULL) && !IsEqualGUID(subtype, ppartial->subtype)) return FALSE;
    if (!IsEqualGUID(ppartial->formattype, GUID_NULL)) {
        if (!IsEqualGUID(formattype, ppartial->formattype)) return FALSE;
        if (cbFormat != ppartial->cbFormat) return FALSE;
        if (cbFormat != 0 && std::memcmp(pbFormat, ppartial->pbFormat, cbFormat) != 0) return FALSE;
    }
    return TRUE;
}

AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc) {
    auto* pmt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
    if (!pmt) return nullptr;
    // Without a source the result is all zeroes, so it is not marked fixed-size as InitMediaType
    // would do.
    if (!pSrc) {
        ZeroType(*pmt);
        return pmt;
    }
    if (FAILED(CopyMediaType(pmt, pSrc))) {
        // Freeing the structure is enough, because a failed copy leaves no format block or
        // reference in it.
        CoTaskMemFree(pmt);
        return nullptr;
    }
    return pmt;
}

HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource) {
    if (!pmtTarget || !pmtSource) return E_POINTER;
    *pmtTarget = *pmtSource;
    if (pmtSource->cbFormat != 0 && pmtSource->pbFormat) {
        pmtTarget->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(pmtSource->cbFormat));
        if (!pmtTarget->pbFormat) {
            pmtTarget->cbFormat = 0;
            // No reference has been taken yet, so the copied pointer is cleared; otherwise a later
            // FreeMediaType would release one that this copy never held.
            pmtTarget->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(pmtTarget->pbFormat, pmtSource->pbFormat, pmtSource->cbFormat);
    } else {
        // A length without a block, or a block with length zero, becomes an empty format in the
        // copy.
        pmtTarget->pbFormat = nullptr;
        pmtTarget->cbFormat = 0;
    }
    if (pmtTarget->pUnk) pmtTarget->pUnk->AddRef();
    return S_OK;
}

// Clearing the members after release makes a second call on the same structure do nothing.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt) {
    if (mt.cbFormat != 0 || mt.pbFormat) {
        CoTaskMemFree(mt.pbFormat);
        mt.cbFormat = 0;
        mt.pbFormat = nullptr;
    }
    if (mt.pUnk) {
        mt.pUnk->Release();
        mt.pUnk = nullptr;
    }
}

void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return;
    FreeMediaType(*pmt);
    CoTaskMemFree(pmt);
}
