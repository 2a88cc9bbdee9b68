// The "Processing" page: gamma, sharpness, white and black level, ITU conversion and the flips.
#pragma once

#include "baseclasses/streams.h"
#include "shared/tw_config.h"

class CTWProcessingProperties : public CBasePropertyPage {
public:
  CTWProcessingProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // The value text beside a slider, from its position.
  void ShowSliderValue(int sliderId);

  ComPtr<ITWConfig> m_config;
  bool m_active = false;

  // Read at connection.
  int m_gamma = 10;
  int m_sharpness = 0;
  int m_whitelevel = 0;
  int m_blacklevel = 0;
  int m_convertToITU = 0;
  int m_flips[4] = {};
  int m_colorspace = 0;
};
