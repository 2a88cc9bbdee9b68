// The "Source" page: the two capture devices, the per-eye output format and the options.
#pragma once

#include <string>
#include <vector>

#include "baseclasses/streams.h"
#include "shared/tw_config.h"

class CTWOutputProperties : public CBasePropertyPage {
public:
  CTWOutputProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  void FillColorspaces();
  void FillFramerates();
  // Lists every video input device but the capture filter itself, in enumeration order.
  void FillDevices();
  // The display name for a device list's selection; without one, the configured device.
  const std::wstring& SelectedDevice(int listId, const std::wstring& configured) const;

  ComPtr<ITWConfig> m_config;
  bool m_active = false;

  // Read at connection.
  bool m_noOutputConnected = false;
  bool m_lock = false;
  bool m_useTimestamps = false;
  bool m_synchronizeTapes = false;
  bool m_renderAudio = false;
  bool m_deinterlace = false;
  int m_width = 0;
  int m_height = 0;
  int m_colorspace = 0;
  double m_framesPerSecond = 0;
  std::wstring m_device1;
  std::wstring m_device2;

  // Display names of the listed devices; entry i belongs to list index i in both lists.
  std::vector<std::wstring> m_deviceNames;
};
