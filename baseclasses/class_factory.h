// Class factory over the module's template table, and the DLL entry helpers.
#pragma once

#include "baseclasses/setup_types.h"
#include "baseclasses/unknown.h"

typedef CUnknown*(CALLBACK* LPFNNewCOMObject)(LPUNKNOWN pUnkOuter, HRESULT* phr);
typedef void(CALLBACK* LPFNInitRoutine)(BOOL bLoading, const CLSID* rclsid);

// One creatable class of the module.
class CFactoryTemplate {
public:
    const WCHAR* m_Name;
    const CLSID* m_ClsID;
    LPFNNewCOMObject m_lpfnNew;
    LPFNInitRoutine m_lpfnInit;  // called on module load and unload; may be NULL
    const AMOVIESETUP_FILTER* m_pAMovieSetup_Filter;  // registration record, or NULL

    BOOL IsClassID(REFCLSID rclsid) const { return IsEqualCLSID(*m_ClsID, rclsid); }
    CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) const { return m_lpfnNew(pUnk, phr); }
};

// Defined by the module that links the factory.
extern CFactoryTemplate g_Templates[];
extern int g_cTemplates;

// The module's instance handle, kept by DllEntryPoint.
extern HINSTANCE g_hInst;

class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Aggregation only through IUnknown (CLASS_E_NOAGGREGATION otherwise); an object
    // made with a failure code is destroyed and the code returned.
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    static BOOL IsLocked() { return m_cLocked > 0; }

private:
    const CFactoryTemplate* const m_pTemplate;
    volatile LONG m_cRef = 0;
    static volatile LONG m_cLocked;
};

// Bodies for the DLL's exports DllGetClassObject and DllCanUnloadNow.
// Only IUnknown and IClassFactory are handed out (E_NOINTERFACE otherwise);
// a class not in the table gives CLASS_E_CLASSNOTAVAILABLE.
HRESULT AMovieDllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv);
// S_OK when no object of the module lives and the server is not locked.
HRESULT AMovieDllCanUnloadNow();

// To be called from the DLL's DllMain: keeps the instance handle and runs each
// template's m_lpfnInit on process attach (TRUE) and detach (FALSE).
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);
