// The twin pages "Image Settings" and "Camera Control": one row per mirrored device property with a
// slider, its value, Auto, Corr, Sync and Save, and Push. Changes act at once; the pages are never dirty.
#pragma once

#include <vector>

#include "baseclasses/streams.h"
#include "shared/tw_device_control.h"

// The rows and their messages; the twins supply the interface calls and the property order.
class CTWDeviceControlProperties : public CBasePropertyPage {
protected:
  CTWDeviceControlProperties(LPCTSTR name, LPUNKNOWN pUnk, int titleId, const int* order, int orderCount);

  struct Range {
    long min = 0, max = 0, step = 0, def = 0, caps = 0;
  };
  struct Options {
    BOOL sync = FALSE, calibrationAvailable = FALSE, correctionOn = FALSE, save = FALSE, error = FALSE;
  };
  virtual HRESULT QueryControl(IUnknown* object) = 0;
  virtual void ReleaseControl() = 0;
  virtual bool HasControl() const = 0;
  virtual HRESULT GetRange(int index, Range* range) = 0;
  virtual HRESULT Set(int index, long value, long flags) = 0;
  virtual HRESULT Get(int index, long* value, long* flags) = 0;
  virtual HRESULT GetName(int index, const WCHAR** name) = 0;
  virtual HRESULT SetOptions(int index, BOOL sync, BOOL correction, BOOL save) = 0;
  virtual HRESULT GetOptions(int index, Options* options) = 0;

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  void BuildList();
  int ScrollPosition() const;
  void LayOutRows();
  void RefreshValues();
  // The record index shown in a row (0-based), or -1 when the row shows nothing.
  int PropertyOfRow(int row) const;
  void OnRowCommand(int row, int k, int notification);

  const int* const m_order;
  const int m_orderCount;
  bool m_active = false;
  std::vector<int> m_list;  // record indexes shown, in the twin's order
};

class CTWProcAmpProperties : public CTWDeviceControlProperties {
public:
  CTWProcAmpProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT QueryControl(IUnknown* object) override;
  void ReleaseControl() override { m_control.Reset(); }
  bool HasControl() const override { return static_cast<bool>(m_control); }
  HRESULT GetRange(int index, Range* r) override;
  HRESULT Set(int index, long value, long flags) override;
  HRESULT Get(int index, long* value, long* flags) override;
  HRESULT GetName(int index, const WCHAR** name) override;
  HRESULT SetOptions(int index, BOOL sync, BOOL correction, BOOL save) override;
  HRESULT GetOptions(int index, Options* o) override;

  ComPtr<ITWProcAmp> m_control;
};

class CTWCameraControlProperties : public CTWDeviceControlProperties {
public:
  CTWCameraControlProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT QueryControl(IUnknown* object) override;
  void ReleaseControl() override { m_control.Reset(); }
  bool HasControl() const override { return static_cast<bool>(m_control); }
  HRESULT GetRange(int index, Range* r) override;
  HRESULT Set(int index, long value, long flags) override;
  HRESULT Get(int index, long* value, long* flags) override;
  HRESULT GetName(int index, const WCHAR** name) override;
  HRESULT SetOptions(int index, BOOL sync, BOOL correction, BOOL save) override;
  HRESULT GetOptions(int index, Options* o) override;

  ComPtr<ITWCameraControl> m_control;
};
