/*
 * Runs the life of a property page: a frame sets the site and object, activates the dialog,
 * applies changes and tears it down again. Activate creates the window, and DialogProc finds the
 * page through DWLP_USER and forwards messages to OnReceiveMessage. SetObjects drives OnConnect
 * and OnDisconnect, with m_objectSet recording whether a connection stands. SetDirty marks a
 * change, which Apply commits through OnApplyChanges.
 */
#include "baseclasses/property_page.h"

#include "baseclasses/class_factory.h"

CBasePropertyPage::CBasePropertyPage(LPCTSTR pName, LPUNKNOWN pUnk, int dialogId, int titleId)
    : CUnknown(pName, pUnk), m_dialogId(dialogId), m_titleId(titleId) {}

CBasePropertyPage::~CBasePropertyPage() {
    if (m_hwnd) DestroyWindow(m_hwnd);
    if (m_pPageSite) m_pPageSite->Release();
}

STDMETHODIMP CBasePropertyPage::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IPropertyPage) return GetInterface(static_cast<IPropertyPage*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePropertyPage::NonDelegatingRelease() {
    LONG ref = InterlockedDecrement(&m_cRef);
    if (ref != 0) return static_cast<ULONG>(ref);
    // The hooks below may pass references through this object again.
    m_cRef = 1;
    // Both steps must come before the delete: once the base destructor runs, the derived overrides
    // can no longer be reached.
    if (m_hwnd) Deactivate();
    if (m_objectSet) {
        m_objectSet = false;
        OnDisconnect();
    }
    delete this;
    return 0;
}

STDMETHODIMP CBasePropertyPage::SetPageSite(LPPROPERTYPAGESITE pPageSite) {
    // A site can only be replaced by clearing it with null first.
    if (pPageSite) {
        if (m_pPageSite) return E_UNEXPECTED;
        m_pPageSite = pPageSite;
        m_pPageSite->AddRef();
    } else {
        if (!m_pPageSite) return E_UNEXPECTED;
        m_pPageSite->Release();
        m_pPageSite = nullptr;
    }
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Activate(HWND hwndParent, LPCRECT prect, BOOL /*fModal*/) {
    if (!prect) return E_POINTER;
    if (m_hwnd) return E_UNEXPECTED;
    m_hwnd = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_dialogId), hwndParent, DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (!m_hwnd) return E_OUTOFMEMORY;
    // Runs before the page is placed and shown, and with m_hwnd already set, so the hook can fill
    // its controls. Its result is not used.
    OnActivate();
    Move(prect);
    return Show(SW_SHOWNORMAL);
}

STDMETHODIMP CBasePropertyPage::Deactivate() {
    if (!m_hwnd) return E_UNEXPECTED;
    // A dialog that is a control parent inside the frame can make the frame's tab loop spin.
    LONG_PTR exStyle = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_CONTROLPARENT));
    // The window still exists here, so the hook can read its controls.
    OnDeactivate();
    DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::GetPageInfo(LPPROPPAGEINFO pPageInfo) {
    if (!pPageInfo) return E_POINTER;
    wchar_t title[256];
    int length = LoadStringW(g_hInst, m_titleId, title, 256);
    if (length <= 0) title[0] = L'\0';
    size_t bytes = (wcslen(title) + 1) * sizeof(wchar_t);
    // The caller frees the title with CoTaskMemFree. A five-letter title needs (5 + 1) * 2 = 12
    // bytes.
    LPOLESTR copy = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!copy) return E_OUTOFMEMORY;
    memcpy(copy, title, bytes);

    // The page's size in pixels: its dialog made once, hidden, and measured (no page behind it,
    // so the dialog procedure sees no object for this one).
    SIZE size = {0, 0};
    HWND probe = CreateDialogParamW(g_hInst, MAKEINTRESOURCEW(m_dialogId), GetDesktopWindow(), DialogProc, 0);
    // If the dialog cannot be made, the size stays 0 by 0 and the call still succeeds.
    if (probe) {
        RECT rect;
        GetWindowRect(probe, &rect);
        size.cx = rect.right - rect.left;
        size.cy = rect.bottom - rect.top;
        DestroyWindow(probe);
    }
    pPageInfo->cb = sizeof(PROPPAGEINFO);
    pPageInfo->pszTitle = copy;
    pPageInfo->size = size;
    pPageInfo->pszDocString = nullptr;
    pPageInfo->pszHelpFile = nullptr;
    pPageInfo->dwHelpContext = 0;
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::SetObjects(ULONG cObjects, LPUNKNOWN* ppUnk) {
    if (cObjects == 1) {
        if (!ppUnk || !*ppUnk) return E_POINTER;
        // A new object replaces the old one, which is disconnected first. If OnConnect fails, the
        // page is left without an object and Apply answers E_UNEXPECTED.
        if (m_objectSet) {
            m_objectSet = false;
            OnDisconnect();
        }
        HRESULT hr = OnConnect(*ppUnk);
        m_objectSet = SUCCEEDED(hr);
        return hr;
    }
    if (cObjects == 0) {
        m_objectSet = false;
        // Called even when nothing is connected, so an override of OnDisconnect must cope with
        // that.
        return OnDisconnect();
    }
    return E_UNEXPECTED;
}

STDMETHODIMP CBasePropertyPage::Show(UINT nCmdShow) {
    if (!m_hwnd) return E_UNEXPECTED;
    if (nCmdShow != SW_SHOW && nCmdShow != SW_SHOWNORMAL && nCmdShow != SW_HIDE) return E_INVALIDARG;
    ShowWindow(m_hwnd, static_cast<int>(nCmdShow));
    InvalidateRect(m_hwnd, nullptr, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Move(LPCRECT prect) {
    if (!prect) return E_POINTER;
    if (!m_hwnd) return E_UNEXPECTED;
    // MoveWindow wants width and height, not corners: left 10 and right 210 give 200.
    MoveWindow(m_hwnd, prect->left, prect->top, prect->right - prect->left, prect->bottom - prect->top, TRUE);
    return S_OK;
}

STDMETHODIMP CBasePropertyPage::Apply() {
    if (!m_objectSet || !m_pPageSite) return E_UNEXPECTED;
    if (!m_bDirty) return S_OK;
    HRESULT hr = OnApplyChanges();
    // A failed apply keeps the flag, so the next Apply tries again.
    if (SUCCEEDED(hr)) m_bDirty = FALSE;
    return hr;
}

void CBasePropertyPage::SetDirty() {
    // Set before the site is told, so a site that calls IsPageDirty in response gets S_OK.
    m_bDirty = TRUE;
    if (m_pPageSite) m_pPageSite->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

INT_PTR CBasePropertyPage::OnReceiveMessage(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

INT_PTR CALLBACK CBasePropertyPage::DialogProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CBasePropertyPage* page;
    if (uMsg == WM_INITDIALOG) {
        // lParam is the page, or 0 when GetPageInfo only measures the dialog.
        page = reinterpret_cast<CBasePropertyPage*>(lParam);
        SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
        if (!page) return TRUE;
        // Controls set up in OnActivate send notifications before Activate returns.
        page->m_hwnd = hwnd;
    } else {
        page = reinterpret_cast<CBasePropertyPage*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    // Messages sent before WM_INITDIALOG, such as WM_SETFONT, find DWLP_USER still 0 and take
    // default handling.
    if (!page) return FALSE;
    return page->OnReceiveMessage(hwnd, uMsg, wParam, lParam);
}
