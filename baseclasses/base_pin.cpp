/*
 * Implements a DirectShow pin's half of the connection protocol: finding a media type both pins
 * accept, keeping a counted pointer to the peer, and undoing the link. Connect takes the lock and
 * calls AgreeMediaType, which tries a complete type once or walks the type enumerators through
 * TryMediaTypes. Each try ends in AttemptConnection, which calls the peer's ReceiveConnection.
 * Derived classes steer the process by overriding the check, complete and break hooks. A non-null
 * m_Connected means connected and holds one reference.
 */
#include "baseclasses/base_pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "baseclasses/com_ptr.h"
#include "baseclasses/enumerators.h"

namespace {

// A refusal by the type check becomes the documented connection error.
HRESULT TypeRefusal(HRESULT hr) {
    // CheckMediaType can refuse with a success code such as S_FALSE. Returned as is, that would
    // look like a finished connection, so it is turned into an error; a specific failure such as
    // E_OUTOFMEMORY passes through.
    if (SUCCEEDED(hr) || hr == E_FAIL || hr == E_INVALIDARG) return VFW_E_TYPE_NOT_ACCEPTED;
    return hr;
}

// Failures that only mean "this type did not fit" do not replace a more telling one.
bool IsPlainTypeFailure(HRESULT hr) {
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED || hr == VFW_E_NO_ACCEPTABLE_TYPES;
}

}  // namespace

STDAPI AMGetWideString(LPCWSTR pszString, LPWSTR* ppszReturn) {
    if (!ppszReturn) return E_POINTER;
    *ppszReturn = nullptr;
    if (!pszString) return E_POINTER;
    // The terminator is included: L"In" takes 3 characters, 6 bytes with the two-byte WCHAR of
    // Windows. The caller frees the copy with CoTaskMemFree.
    size_t bytes = (std::wcslen(pszString) + 1) * sizeof(WCHAR);
    *ppszReturn = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*ppszReturn) return E_OUTOFMEMORY;
    std::memcpy(*ppszReturn, pszString, bytes);
    return S_OK;
}

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr, LPCWSTR pName,
                   PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_dir(dir), m_pLock(pLock), m_pFilter(pFilter) {
    // Without a name, or when the copy fails, m_pName stays null, and QueryId and QueryPinInfo
    // then report an empty name.
    if (pName) {
        size_t len = std::wcslen(pName) + 1;
        m_pName = new (std::nothrow) WCHAR[len];
        if (m_pName) {
            std::wmemcpy(m_pName, pName, len);
        } else if (phr) {
            *phr = E_OUTOFMEMORY;
        }
    }
}

CBasePin::~CBasePin() {
    delete[] m_pName;
    if (m_Connected) m_Connected->Release();
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IPin)) return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualIID(riid, IID_IQualityControl)) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    // The pin's own count does not control its lifetime. The filter's count does, so whoever holds
    // a pin keeps the whole filter alive.
    InterlockedIncrement(&m_cRef);
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    InterlockedDecrement(&m_cRef);
    return m_pFilter->Release();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;
    // A null pmt is passed on as null and means that any type will do.
    return AgreeMediaType(pReceivePin, reinterpret_cast<const CMediaType*>(pmt));
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // BreakConnect runs although no peer is recorded yet, so an override of CheckConnect can
        // leave its cleanup to it.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        // The peer is recorded before the type is set and the peer is called, so overrides that
        // run from here on already see IsConnected() as true.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr)) return hr;
                // The peer has already accepted, so it must drop its side as well; the code below
                // undoes only this pin's side.
                pReceivePin->Disconnect();
            }
        }
    } else {
        hr = TypeRefusal(hr);
    }
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    // Here m_Connected is already null, while DisconnectInternal calls BreakConnect with the peer
    // still set. An override must cope with both.
    BreakConnect();
    return hr;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    HRESULT hr = pEnum->Reset();
    if (FAILED(hr)) return hr;
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (;;) {
        AM_MEDIA_TYPE* candidate = nullptr;
        ULONG fetched = 0;
        hr = pEnum->Next(1, &candidate, &fetched);
        if (hr != S_OK || fetched != 1 || !candidate) {
            if (candidate) DeleteMediaType(candidate);
            return failure;
        }
        const CMediaType* type = reinterpret_cast<const CMediaType*>(candidate);
        // A partial pmt only filters the candidates; the enumerated type is the one proposed to
        // the peer, not pmt.
        if (!pmt || type->MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, type);
            if (SUCCEEDED(hr)) {
                DeleteMediaType(candidate);
                return hr;
            }
            // If one candidate fails with E_OUTOFMEMORY and the next with VFW_E_TYPE_NOT_ACCEPTED,
            // the caller still gets E_OUTOFMEMORY. Among several telling failures the last one
            // wins.
            if (!IsPlainTypeFailure(hr)) failure = hr;
        }
        DeleteMediaType(candidate);
    }
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);

    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int pass = 0; pass < 2; ++pass) {
        bool receiverFirst = !m_bTryMyTypesFirst;
        // By default receiverFirst is true, so pass 0 picks the receiver and pass 1 this pin. With
        // m_bTryMyTypesFirst set, pass 0 compares true with false and picks this pin, and pass 1
        // picks the receiver.
        IPin* source = ((pass == 0) == receiverFirst) ? pReceivePin : static_cast<IPin*>(this);
        ComPtr<IEnumMediaTypes> types;
        HRESULT hr = source->EnumMediaTypes(types.ReleaseAndGetAddressOf());
        // A pin that cannot enumerate its types is passed over, and its error is not reported.
        if (FAILED(hr) || !types) continue;
        hr = TryMediaTypes(pReceivePin, pmt, types.Get());
        if (SUCCEEDED(hr)) return hr;
        if (!IsPlainTypeFailure(hr)) failure = hr;
    }
    return failure;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive) return VFW_E_NOT_STOPPED;

    // These are the steps of AttemptConnection without the call to the peer: the connector is in
    // the middle of its own attempt and undoes its side when this returns a failure.
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType* type = reinterpret_cast<const CMediaType*>(pmt);
    hr = CheckMediaType(type);
    if (hr != S_OK) {
        BreakConnect();
        return TypeRefusal(hr);
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected) return S_FALSE;
    HRESULT hr = BreakConnect();
    // When BreakConnect fails, the pin stays connected and keeps its reference.
    if (FAILED(hr)) return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin) return E_POINTER;
    CAutoLock lock(m_pLock);
    *pPin = m_Connected;
    if (!m_Connected) return VFW_E_NOT_CONNECTED;
    // This reference belongs to the caller, who must release it.
    m_Connected->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // A zeroed type has null format and pUnk pointers, so a caller that frees it after the
        // failure has nothing to release.
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    pInfo->pFilter = m_pFilter;
    // The caller receives this reference with the structure and must release pFilter.
    if (m_pFilter) m_pFilter->AddRef();
    pInfo->achName[0] = L'\0';
    if (m_pName) {
        wcsncpy(pInfo->achName, m_pName, MAX_PIN_NAME - 1);
        // wcsncpy writes no terminator when the name fills the space, so the last element is set
        // by hand; longer names are cut to MAX_PIN_NAME - 1 characters.
        pInfo->achName[MAX_PIN_NAME - 1] = L'\0';
    }
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir) return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    return AMGetWideString(m_pName ? m_pName : L"", Id);
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    HRESULT hr = CheckMediaType(reinterpret_cast<const CMediaType*>(pmt));
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    auto* e = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    *ppEnum = e;
    if (!e) return E_OUTOFMEMORY;
    e->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin** /*apPin*/, ULONG* /*nPin*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter* /*pSender*/, Quality /*q*/) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION dir;
    HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr)) return hr;
    // Media flows from an output pin to an input pin, so two pins of the same direction cannot be
    // joined.
    if (dir == m_dir) return VFW_E_INVALID_DIRECTION;
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int /*iPosition*/, CMediaType* /*pMediaType*/) {
    // The base has no preferred types to offer; a pin that has some overrides this.
    return E_UNEXPECTED;
}
