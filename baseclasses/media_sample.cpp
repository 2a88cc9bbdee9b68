/*
 * Implements the media sample that carries data between filters: a pointer to a buffer it does not
 * free, with lengths, times, flags and an optional media type. At reference zero a sample is not
 * deleted; Release clears its state and hands it back to the allocator for reuse. m_dwFlags tells
 * which times and type are valid, so the getters test it and the setters keep it in step with the
 * values. GetProperties and SetProperties move most of this state in a single structure.
 */
#include "baseclasses/media_sample.h"

#include <cstddef>
#include <cstring>

#include "baseclasses/allocator.h"
#include "baseclasses/media_type.h"

// The whole buffer counts as data at first, since actual length and size both start as length. The
// constructor cannot return an error, so a negative length is reported through phr.
CMediaSample::CMediaSample(LPCTSTR /*pName*/, CBaseAllocator* pAllocator, HRESULT* phr, LPBYTE pBuffer,
                           LONG length)
    : m_pBuffer(pBuffer), m_lActual(length), m_cbBuffer(length), m_pAllocator(pAllocator) {
    if (length < 0 && phr) *phr = VFW_E_BUFFER_OVERFLOW;
}

CMediaSample::~CMediaSample() {
    DeleteMediaType(m_pMediaType);
}

STDMETHODIMP CMediaSample::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    // One pointer serves all three interfaces because IMediaSample2 derives from IMediaSample.
    if (IsEqualIID(riid, IID_IMediaSample) || IsEqualIID(riid, IID_IMediaSample2) ||
        IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<IMediaSample2*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CMediaSample::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CMediaSample::Release() {
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0) {
        // A sample goes back clean: no attached type, flags or stream id.
        if (m_dwFlags & Sample_TypeChanged) SetMediaType(nullptr);
        // The flags are cleared only after the test above, which needs Sample_TypeChanged to know
        // that a type must be freed. Clearing them also invalidates the old times, whose values
        // stay behind.
        m_dwFlags = 0;
        m_dwTypeSpecificFlags = 0;
        m_dwStreamId = AM_STREAM_MEDIA;
        // This must come last: the allocator may give the sample to another thread at once, so no
        // member is touched afterwards and the result comes from the local ref.
        m_pAllocator->ReleaseBuffer(this);
    }
    return static_cast<ULONG>(ref);
}

HRESULT CMediaSample::SetPointer(BYTE* ptr, LONG cBytes) {
    if (cBytes < 0) return VFW_E_BUFFER_OVERFLOW;
    m_pBuffer = ptr;
    m_cbBuffer = cBytes;
    // A new buffer counts as completely filled until SetActualDataLength says otherwise.
    m_lActual = cBytes;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetPointer(BYTE** ppBuffer) {
    if (!ppBuffer) return E_POINTER;
    *ppBuffer = m_pBuffer;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetSize() {
    return m_cbBuffer;
}

STDMETHODIMP CMediaSample::GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    // Three outcomes: no time at all is an error, a start alone is a success other than S_OK, and
    // both times give S_OK. With a start of 1000 and no stop, the caller gets 1000 and 1001 with
    // VFW_S_NO_STOP_TIME.
    if (!(m_dwFlags & Sample_StopValid)) {
        if (!(m_dwFlags & Sample_TimeValid)) return VFW_E_SAMPLE_TIME_NOT_SET;
        if (pTimeStart) *pTimeStart = m_Start;
        // Only the start is known: the stop is taken as one unit later.
        if (pTimeEnd) *pTimeEnd = m_Start + 1;
        return VFW_S_NO_STOP_TIME;
    }
    if (pTimeStart) *pTimeStart = m_Start;
    if (pTimeEnd) *pTimeEnd = m_End;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) {
    if (!pTimeStart) {
        // Without a start the stop has no meaning, so both bits go, whatever pTimeEnd holds.
        m_dwFlags &= ~(Sample_TimeValid | Sample_StopValid);
        return S_OK;
    }
    m_Start = *pTimeStart;
    m_dwFlags |= Sample_TimeValid;
    if (pTimeEnd) {
        m_End = *pTimeEnd;
        m_dwFlags |= Sample_StopValid;
    } else {
        // A stop left from an earlier call would otherwise be reported together with the new
        // start.
        m_dwFlags &= ~Sample_StopValid;
    }
    return S_OK;
}

STDMETHODIMP CMediaSample::IsSyncPoint() {
    return (m_dwFlags & Sample_SyncPoint) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetSyncPoint(BOOL bIsSyncPoint) {
    if (bIsSyncPoint) m_dwFlags |= Sample_SyncPoint; else m_dwFlags &= ~Sample_SyncPoint;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsPreroll() {
    return (m_dwFlags & Sample_Preroll) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetPreroll(BOOL bIsPreroll) {
    if (bIsPreroll) m_dwFlags |= Sample_Preroll; else m_dwFlags &= ~Sample_Preroll;
    return S_OK;
}

STDMETHODIMP_(LONG) CMediaSample::GetActualDataLength() {
    return m_lActual;
}

STDMETHODIMP CMediaSample::SetActualDataLength(LONG lActual) {
    // Keeps the actual length between 0 and the buffer size; a refused value leaves the old length
    // in place.
    if (lActual < 0 || lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
    m_lActual = lActual;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaType(AM_MEDIA_TYPE** ppMediaType) {
    if (!ppMediaType) return E_POINTER;
    *ppMediaType = nullptr;
    // S_FALSE means that the type has not changed, which is the normal case and no error.
    // Otherwise the caller receives a copy of its own and frees it with DeleteMediaType.
    if (!(m_dwFlags & Sample_TypeChanged) || !m_pMediaType) return S_FALSE;
    *ppMediaType = CreateMediaType(m_pMediaType);
    return *ppMediaType ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CMediaSample::SetMediaType(AM_MEDIA_TYPE* pMediaType) {
    DeleteMediaType(m_pMediaType);
    m_pMediaType = nullptr;
    if (!pMediaType) {
        m_dwFlags &= ~Sample_TypeChanged;
        return S_OK;
    }
    m_pMediaType = CreateMediaType(pMediaType);
    if (!m_pMediaType) {
        // The old type is already gone here, so the bit has to go too, or it would announce a type
        // that does not exist.
        m_dwFlags &= ~Sample_TypeChanged;
        return E_OUTOFMEMORY;
    }
    m_dwFlags |= Sample_TypeChanged;
    return S_OK;
}

STDMETHODIMP CMediaSample::IsDiscontinuity() {
    return (m_dwFlags & Sample_Discontinuity) ? S_OK : S_FALSE;
}

STDMETHODIMP CMediaSample::SetDiscontinuity(BOOL bDiscontinuity) {
    if (bDiscontinuity) m_dwFlags |= Sample_Discontinuity; else m_dwFlags &= ~Sample_Discontinuity;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!(m_dwFlags & Sample_MediaTimeValid)) return VFW_E_MEDIA_TIME_NOT_SET;
    if (pTimeStart) *pTimeStart = m_MediaStart;
    // m_MediaEnd holds the length of the span, not its end. Setting 100 and 130 stores 100 and 30,
    // and the sum gives 130 again.
    if (pTimeEnd) *pTimeEnd = m_MediaStart + m_MediaEnd;
    return S_OK;
}

STDMETHODIMP CMediaSample::SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) {
    if (!pTimeStart) {
        m_dwFlags &= ~Sample_MediaTimeValid;
        return S_OK;
    }
    // Unlike SetTime, a start without an end is refused, before anything is changed.
    if (!pTimeEnd) return E_POINTER;
    m_MediaStart = *pTimeStart;
    // Only the difference is narrowed to LONG, so the times themselves may be large but the span
    // has to fit.
    m_MediaEnd = static_cast<LONG>(*pTimeEnd - *pTimeStart);
    m_dwFlags |= Sample_MediaTimeValid;
    return S_OK;
}

STDMETHODIMP CMediaSample::GetProperties(DWORD cbProperties, BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props;
    // A caller with a shorter structure gets just its leading part, and cbData tells how many
    // bytes were filled in.
    props.cbData = cbProperties < sizeof(props) ? cbProperties : static_cast<DWORD>(sizeof(props));
    props.dwTypeSpecificFlags = m_dwTypeSpecificFlags;
    // The media time bit is internal to this class and has no counterpart in the structure, so it
    // is masked out.
    props.dwSampleFlags = m_dwFlags & ~Sample_MediaTimeValid;
    props.lActual = m_lActual;
    props.tStart = m_Start;
    props.tStop = m_End;
    props.dwStreamId = m_dwStreamId;
    // This is the sample's own pointer, not a copy: the caller must not free it, and it ends with
    // the next SetMediaType or the final Release.
    props.pMediaType = (m_dwFlags & AM_SAMPLE_TYPECHANGED) ? m_pMediaType : nullptr;
    props.pbBuffer = m_pBuffer;
    props.cbBuffer = m_cbBuffer;
    std::memcpy(pbProperties, &props, props.cbData);
    return S_OK;
}

STDMETHODIMP CMediaSample::SetProperties(DWORD cbProperties, const BYTE* pbProperties) {
    if (cbProperties == 0) return S_OK;
    if (!pbProperties) return E_POINTER;
    AM_SAMPLE2_PROPERTIES props;
    std::memset(&props, 0, sizeof(props));
    const DWORD full = sizeof(props);
    // Copies no more than either side has; fields beyond the caller's size stay zero from the
    // memset.
    std::memcpy(&props, pbProperties, cbProperties < full ? cbProperties : full);

    // A field counts as supplied when the size reaches the offset of the field after it. With 16
    // bytes the two flag fields and lActual are taken, but tStart is not, as it needs 24. Fields
    // are applied in order, so an error leaves the earlier ones changed.
    auto has = [&](size_t end) { return cbProperties >= end; };
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwSampleFlags))) m_dwTypeSpecificFlags = props.dwTypeSpecificFlags;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, lActual))) {
        if (props.dwSampleFlags & ~Sample_ValidFlags) return E_INVALIDARG;
        // A null type is an error only if the caller's structure includes pMediaType; in a shorter
        // one the null merely comes from the memset.
        if ((props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && !props.pMediaType &&
            has(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer))) {
            return E_INVALIDARG;
        }
        // The media time bit survives because the structure cannot express it. The type bit also
        // keeps its old value here, as only SetMediaType below may change it together with the
        // pointer.
        DWORD keep = m_dwFlags & Sample_MediaTimeValid;
        m_dwFlags = (props.dwSampleFlags & ~(Sample_TypeChanged | Sample_MediaTimeValid)) | keep |
                    (m_dwFlags & Sample_TypeChanged);
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStart))) {
        if (props.lActual < 0 || props.lActual > m_cbBuffer) return VFW_E_BUFFER_OVERFLOW;
        m_lActual = props.lActual;
    }
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, tStop))) m_Start = props.tStart;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId))) m_End = props.tStop;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pMediaType))) m_dwStreamId = props.dwStreamId;
    if (has(offsetof(AM_SAMPLE2_PROPERTIES, pbBuffer))) {
        if (props.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
            // SetMediaType stores a copy, so the caller keeps ownership of the type it passed in.
            HRESULT hr = SetMediaType(props.pMediaType);
            if (FAILED(hr)) return hr;
        } else {
            SetMediaType(nullptr);
        }
    }
    // The buffer itself belongs to the allocator and is not replaced here.
    return S_OK;
}
