// The "Overlay" page: the two overlay image files, whether they are drawn, their alignment,
// position and border, on a copy of the filter's overlay record.
#pragma once

#include "baseclasses/streams.h"
#include "shared/tw_overlay_config.h"

class CTWOverlayProperties : public CBasePropertyPage {
public:
  CTWOverlayProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // The position edits count only for the custom position.
  void EnablePositionEdits();
  void ChooseInto(int editId);

  ComPtr<ITWOverlayConfig> m_config;
  OverlaySettings* m_settings = nullptr;  // the page's copy, freed through m_config
  bool m_active = false;
};
