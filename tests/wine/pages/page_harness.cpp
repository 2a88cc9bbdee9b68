/*
 * Plays the part of a property frame: it creates a page, gives it a site and an undisplayed parent
 * window, and then works the page's controls with window messages. Connect and Activate come
 * first, because the control helpers look up their controls in the dialog that activation places
 * under the parent. Changes made through the controls reach the page as notifications, and the
 * dirty reports it sends back are counted in the site. The destructor undoes the steps in reverse.
 */
#include "page_harness.h"

#include <commctrl.h>

#include <vector>

#include "support/tw_library.h"

STDMETHODIMP TestPageSite::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IPropertyPageSite) {
    *ppv = static_cast<IPropertyPageSite*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP TestPageSite::OnStatusChange(DWORD flags) {
  // Other status flags are accepted but not counted.
  if (flags & PROPPAGESTATUS_DIRTY) ++dirtyNotifications;
  return S_OK;
}

STDMETHODIMP TestPageSite::GetLocaleID(LCID* locale) {
  if (!locale) return E_POINTER;
  *locale = LOCALE_USER_DEFAULT;
  return S_OK;
}

STDMETHODIMP TestPageSite::GetPageContainer(IUnknown** container) {
  if (container) *container = nullptr;
  return E_NOTIMPL;
}

PageUnderTest::PageUnderTest(REFCLSID clsid) {
  page = TwCreate<IPropertyPage>(clsid);
  parent = CreateWindowExW(0, L"STATIC", L"page parent", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
  if (page) page->SetPageSite(&site);
}

PageUnderTest::~PageUnderTest() {
  if (page) {
    // The dialog goes before the object and the site. The page is released here, not left to
    // member destruction, because the site is declared after it and would be destroyed first.
    if (Dialog()) page->Deactivate();
    page->SetObjects(0, nullptr);
    page->SetPageSite(nullptr);
    page.Reset();
  }
  if (parent) DestroyWindow(parent);
}

HRESULT PageUnderTest::Connect(IUnknown* object) { return page->SetObjects(1, &object); }

HRESULT PageUnderTest::Activate() {
  RECT rect = {0, 0, 500, 400};
  return page->Activate(parent, &rect, TRUE);
}

HRESULT PageUnderTest::Deactivate() { return page->Deactivate(); }

HRESULT PageUnderTest::Disconnect() { return page->SetObjects(0, nullptr); }

// The page's dialog is taken to be the parent's first child, so this is null until activation has
// created it.
HWND PageUnderTest::Dialog() const { return parent ? GetWindow(parent, GW_CHILD) : nullptr; }

std::wstring PageUnderTest::Text(int id) const {
  wchar_t text[512] = {};
  GetWindowTextW(Item(id), text, 512);
  return text;
}

void PageUnderTest::SetText(int id, const wchar_t* text) const { SetWindowTextW(Item(id), text); }

bool PageUnderTest::Checked(int id) const { return SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void PageUnderTest::Click(int id) const { SendMessageW(Item(id), BM_CLICK, 0, 0); }

std::vector<std::wstring> PageUnderTest::ComboEntries(int id) const {
  std::vector<std::wstring> entries;
  LRESULT count = SendMessageW(Item(id), CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // CB_GETLBTEXTLEN leaves out the terminator, hence the extra character.
    std::vector<wchar_t> text(static_cast<size_t>(SendMessageW(Item(id), CB_GETLBTEXTLEN, i, 0)) + 1);
    SendMessageW(Item(id), CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    entries.emplace_back(text.data());
  }
  return entries;
}

int PageUnderTest::ComboSelection(int id) const { return static_cast<int>(SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }

void PageUnderTest::SelectCombo(int id, int index) const {
  SendMessageW(Item(id), CB_SETCURSEL, index, 0);
  // CB_SETCURSEL does not send CBN_SELCHANGE, so without this message the page would not learn of
  // the choice.
  SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(Item(id)));
}

int PageUnderTest::SliderPosition(int id) const { return static_cast<int>(SendMessageW(Item(id), TBM_GETPOS, 0, 0)); }

void PageUnderTest::MoveSlider(int id, int position) const {
  SendMessageW(Item(id), TBM_SETPOS, TRUE, position);
  // TBM_SETPOS moves the thumb silently as well; the scroll message is what tells the page.
  SendMessageW(Dialog(), WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(Item(id)));
}
