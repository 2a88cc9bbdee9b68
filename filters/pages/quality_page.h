// The "Quality" page: the pairing statistics, refreshed every 500 ms while the page is shown.
#pragma once

#include "baseclasses/streams.h"
#include "shared/tw_config.h"

class CTWQualityProperties : public CBasePropertyPage {
public:
  CTWQualityProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  void Refresh();

  ComPtr<ITWConfig> m_config;
  bool m_active = false;
};
