// Drives a property page through IPropertyPage as a frame would: a page site of the test's own and a
// hidden parent window (Wine's property frame never calls Apply or IsPageDirty).
#pragma once

#include <string>

#include "baseclasses/streams.h"

// Counts the page's status changes.
class TestPageSite : public IPropertyPageSite {
 public:
  STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
  STDMETHODIMP_(ULONG) AddRef() override { return InterlockedIncrement(&m_refs); }
  STDMETHODIMP_(ULONG) Release() override { return InterlockedDecrement(&m_refs); }  // lives on the stack
  STDMETHODIMP OnStatusChange(DWORD flags) override;
  STDMETHODIMP GetLocaleID(LCID* locale) override;
  STDMETHODIMP GetPageContainer(IUnknown** container) override;
  STDMETHODIMP TranslateAccelerator(MSG*) override { return S_FALSE; }

  int dirtyNotifications = 0;
  LONG References() const { return m_refs; }

 private:
  volatile LONG m_refs = 0;
};

// One page of the library, connected to an object and activated in a hidden window.
class PageUnderTest {
 public:
  explicit PageUnderTest(REFCLSID page);
  ~PageUnderTest();

  bool Created() const { return static_cast<bool>(page); }
  HRESULT Connect(IUnknown* object);
  HRESULT Activate();
  HRESULT Deactivate();
  HRESULT Disconnect();

  HWND Dialog() const;
  HWND Item(int id) const { return GetDlgItem(Dialog(), id); }
  std::wstring Text(int id) const;
  void SetText(int id, const wchar_t* text) const;
  bool Enabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }
  bool Checked(int id) const;
  // Clicks a button or check box as the user would (the control's own notification).
  void Click(int id) const;
  // Entries of a list or combo box, and its selection (-1 for none).
  std::vector<std::wstring> ComboEntries(int id) const;
  int ComboSelection(int id) const;
  void SelectCombo(int id, int index) const;
  int SliderPosition(int id) const;
  // Moves a slider and sends the page the WM_HSCROLL a user's drag ends with.
  void MoveSlider(int id, int position) const;

  ComPtr<IPropertyPage> page;
  TestPageSite site;
  HWND parent = nullptr;
};
