/*
 * Turns the rows of g_Templates into COM class objects and tells the host whether the module may
 * be unloaded. AMovieDllGetClassObject finds the row for a class and wraps it in a CClassFactory,
 * whose CreateInstance calls the row's creation function. The server lock count and the number of
 * live objects together decide AMovieDllCanUnloadNow. DllEntryPoint has to run first, as it stores
 * the instance handle and calls the rows' init routines.
 */
#include "baseclasses/class_factory.h"

#include <new>

HINSTANCE g_hInst = nullptr;

volatile LONG CClassFactory::m_cLocked = 0;

CClassFactory::CClassFactory(const CFactoryTemplate* pTemplate)
    : CBaseObject(L"Class factory"), m_pTemplate(pTemplate) {}

STDMETHODIMP CClassFactory::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
        *ppv = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CClassFactory::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CClassFactory::Release() {
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref == 0) delete this;
    return static_cast<ULONG>(ref);
}

STDMETHODIMP CClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** pv) {
    if (!pv) return E_POINTER;
    *pv = nullptr;
    if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;

    HRESULT hr = S_OK;
    CUnknown* obj = m_pTemplate->CreateInstance(pUnkOuter, &hr);
    // A null object must not be reported as success, so a creation function that left hr at S_OK
    // counts as out of memory.
    if (!obj) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        // No reference has been taken yet, so the object is deleted directly instead of released.
        delete obj;
        return hr;
    }
    // Hold the object while asking, so that a refusal destroys it.
    obj->NonDelegatingAddRef();
    hr = obj->NonDelegatingQueryInterface(riid, pv);
    obj->NonDelegatingRelease();
    if (FAILED(hr)) *pv = nullptr;
    return hr;
}

STDMETHODIMP CClassFactory::LockServer(BOOL fLock) {
    if (fLock) {
        InterlockedIncrement(&m_cLocked);
    } else if (InterlockedDecrement(&m_cLocked) < 0) {
        // An unlock without a matching lock takes the count from 0 to -1 and back to 0; left at
        // -1, it would cancel the next real lock.
        InterlockedIncrement(&m_cLocked);
    }
    return S_OK;
}

HRESULT AMovieDllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv) {
    if (!pv) return E_POINTER;
    *pv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate* t = &g_Templates[i];
        // IsClassID dereferences m_ClsID, so rows without a class ID must be skipped first.
        if (!t->m_ClsID || !t->IsClassID(rClsID)) continue;
        auto* factory = new (std::nothrow) CClassFactory(t);
        if (!factory) return E_OUTOFMEMORY;
        // The count goes from 0 to 1 here, to 2 when QueryInterface succeeds, and back to 1, the
        // caller's reference. On a refusal the Release destroys the factory.
        factory->AddRef();
        HRESULT hr = factory->QueryInterface(riid, pv);
        factory->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT AMovieDllCanUnloadNow() {
    if (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() != 0) return S_FALSE;
    return S_OK;
}

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID /*pv*/) {
    switch (ulReason) {
    case DLL_PROCESS_ATTACH:
        g_hInst = hInstance;
        DisableThreadLibraryCalls(hInstance);
        for (int i = 0; i < g_cTemplates; ++i) {
            if (g_Templates[i].m_lpfnInit) g_Templates[i].m_lpfnInit(TRUE, g_Templates[i].m_ClsID);
        }
        break;
    case DLL_PROCESS_DETACH:
        for (int i = 0; i < g_cTemplates; ++i) {
            if (g_Templates[i].m_lpfnInit) g_Templates[i].m_lpfnInit(FALSE, g_Templates[i].m_ClsID);
        }
        break;
    default:
        break;
    }
    return TRUE;
}
