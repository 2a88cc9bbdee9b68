// AM_MEDIA_TYPE with an owned format block, and the free media-type helpers.
#pragma once

#include "baseclasses/dshow_platform.h"

class CMediaType : public AM_MEDIA_TYPE {
public:
    CMediaType();
    CMediaType(const GUID* majortype);
    CMediaType(const AM_MEDIA_TYPE& rt, HRESULT* phr = nullptr);
    CMediaType(const CMediaType& rt, HRESULT* phr = nullptr);
    ~CMediaType();

    CMediaType& operator=(const CMediaType& rt);
    CMediaType& operator=(const AM_MEDIA_TYPE& rt);
    BOOL operator==(const CMediaType& rt) const;
    BOOL operator!=(const CMediaType& rt) const;

    // Deep copy; E_OUTOFMEMORY when the format block cannot be copied.
    HRESULT Set(const CMediaType& rt);
    HRESULT Set(const AM_MEDIA_TYPE& rt);

    BOOL IsValid() const;

    const GUID* Type() const { return &majortype; }
    void SetType(const GUID* ptype) { majortype = *ptype; }
    const GUID* Subtype() const { return &subtype; }
    void SetSubtype(const GUID* ptype) { subtype = *ptype; }
    BOOL IsFixedSize() const { return bFixedSizeSamples; }
    BOOL IsTemporalCompressed() const { return bTemporalCompression; }
    ULONG GetSampleSize() const;

    void SetSampleSize(ULONG sz);
    void SetVariableSize();
    void SetTemporalCompression(BOOL bCompressed);

    const GUID* FormatType() const { return &formattype; }
    void SetFormatType(const GUID* pformattype) { formattype = *pformattype; }
    BYTE* Format() const { return pbFormat; }
    ULONG FormatLength() const { return cbFormat; }

    // Copies cb bytes into a new format block; FALSE when it cannot be allocated.
    BOOL SetFormat(BYTE* pFormat, ULONG length);
    void ResetFormatBuffer();
    // A zeroed format block of length bytes, or NULL (the old block is kept then).
    BYTE* AllocFormatBuffer(ULONG length);
    // Resizes the format block, keeping the bytes that fit.
    BYTE* ReallocFormatBuffer(ULONG length);

    void InitMediaType();

    // TRUE when every field that ppartial specifies (non-null GUIDs) matches this type.
    BOOL MatchesPartial(const CMediaType* ppartial) const;
    BOOL IsPartiallySpecified() const;
};

// Media type in task memory with its format block; NULL on failure. DeleteMediaType frees it.
AM_MEDIA_TYPE* WINAPI CreateMediaType(const AM_MEDIA_TYPE* pSrc);
HRESULT WINAPI CopyMediaType(AM_MEDIA_TYPE* pmtTarget, const AM_MEDIA_TYPE* pmtSource);
// Frees the format block and the pUnk reference, leaving the structure itself.
void WINAPI FreeMediaType(AM_MEDIA_TYPE& mt);
// FreeMediaType and then CoTaskMemFree of the structure; NULL is allowed.
void WINAPI DeleteMediaType(AM_MEDIA_TYPE* pmt);
