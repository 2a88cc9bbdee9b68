// Property page: the page site, the dialog from the module's resources, the dirty flag,
// activation and apply. A page derives from it and overrides the On... hooks.
#pragma once

#include "baseclasses/unknown.h"

class CBasePropertyPage : public IPropertyPage, public CUnknown {
public:
    // dialogId and titleId name a dialog template and a string of the module's resources.
    CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int dialogId, int titleId);
    ~CBasePropertyPage() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The final release disconnects a page that is still connected: a frame may release its pages
    // without SetObjects(0), and the page must not keep its object (and the filter behind it) alive.
    STDMETHODIMP_(ULONG) NonDelegatingRelease() override;

    // IPropertyPage
    STDMETHODIMP SetPageSite(LPPROPERTYPAGESITE pPageSite) override;
    STDMETHODIMP Activate(HWND hwndParent, LPCRECT prect, BOOL fModal) override;
    STDMETHODIMP Deactivate() override;
    STDMETHODIMP GetPageInfo(LPPROPPAGEINFO pPageInfo) override;
    // One object connects (OnConnect), none disconnects (OnDisconnect); other counts: E_UNEXPECTED.
    STDMETHODIMP SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) override;
    STDMETHODIMP Show(UINT nCmdShow) override;
    STDMETHODIMP Move(LPCRECT prect) override;
    STDMETHODIMP IsPageDirty() override { return m_bDirty ? S_OK : S_FALSE; }
    // E_UNEXPECTED without an object or a site; a clean page succeeds without OnApplyChanges.
    STDMETHODIMP Apply() override;
    STDMETHODIMP Help(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP TranslateAccelerator(LPMSG) override { return S_FALSE; }

protected:
    virtual HRESULT OnConnect(IUnknown*) { return S_OK; }
    virtual HRESULT OnDisconnect() { return S_OK; }
    virtual HRESULT OnActivate() { return S_OK; }
    virtual HRESULT OnDeactivate() { return S_OK; }
    virtual HRESULT OnApplyChanges() { return S_OK; }
    // Every message of the page's dialog; the result is the dialog procedure's.
    virtual INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Sets the dirty flag and tells the page site.
    void SetDirty();

    HWND m_hwnd = nullptr;                     // the page's dialog while active
    IPropertyPageSite* m_pPageSite = nullptr;  // one reference while set
    BOOL m_bDirty = FALSE;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    const int m_dialogId;
    const int m_titleId;
    bool m_objectSet = false;
};
