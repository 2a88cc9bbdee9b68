// IPersistStream over the virtual record of a derived object, behind a version text.
#pragma once

#include "baseclasses/dshow_platform.h"

// Mixed into an object next to CUnknown; the object supplies IUnknown and GetClassID.
// The stream holds the software version as "%011d " (12 UTF-16 characters), then the record.
class CPersistStream : public IPersistStream {
public:
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream();

    HRESULT SetDirty(BOOL fDirty) {
        mPS_fDirty = fDirty;
        return S_OK;
    }

    // IPersistStream
    STDMETHODIMP IsDirty() override;
    STDMETHODIMP Load(LPSTREAM pStm) override;
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // Bytes of the record, without the version text.
    virtual int SizeMax() { return 0; }
    virtual HRESULT WriteToStream(IStream* /*pStream*/) { return S_OK; }
    virtual HRESULT ReadFromStream(IStream* /*pStream*/) { return S_OK; }
    virtual DWORD GetSoftwareVersion() { return 0; }

protected:
    DWORD mPS_dwFileVersion = 0;  // the version read by the last Load
    BOOL mPS_fDirty = FALSE;
};

// Writes n as "%011d " in 12 UTF-16 characters, no terminator.
STDAPI WriteInt(IStream* pIStream, int n);
// Reads what WriteInt wrote. A short read gives STG_E_READFAULT, text that is not a
// number VFW_E_INVALID_FILE_FORMAT; the result is 0 then.
STDAPI_(int) ReadInt(IStream* pIStream, HRESULT& hr);
