// The twin pages "Image Settings" and "Camera Control": one row per mirrored device property with a
// slider, its value, Auto, Corr, Sync and Save, and Push. Changes act at once; the pages are never dirty.
#pragma once

#include <vector>

#include "baseclasses/streams.h"
#include "shared/tw_device_control.h"

// The rows and their messages; the twins supply the interface calls and the property order.
class CTWDeviceControlProperties : public CBasePropertyPage {
protected:
  // Keeps the pointer and does not copy the array, so order must outlive the page. The twins pass
  // constant arrays of static storage.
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
  // From here on the calls need an interface obtained by QueryControl. The index is a record index
  // taken from the order array, never a row number. A failing GetRange is how a property stays off
  // the page.
  virtual HRESULT GetRange(int index, Range* range) = 0;
  virtual HRESULT Set(int index, long value, long flags) = 0;
  virtual HRESULT Get(int index, long* value, long* flags) = 0;
  virtual HRESULT GetName(int index, const WCHAR** name) = 0;
  // Replaces the three options together; a caller that changes one must pass the current state of
  // the others.
  virtual HRESULT SetOptions(int index, BOOL sync, BOOL correction, BOOL save) = 0;
  virtual HRESULT GetOptions(int index, Options* options) = 0;

private:
  HRESULT OnConnect(IUnknown* object) override;
  HRESULT OnDisconnect() override;
  HRESULT OnActivate() override;
  HRESULT OnDeactivate() override;
  INT_PTR OnReceiveMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;

  // BuildList, LayOutRows and RefreshValues build on each other in that order. Activation runs all
  // three, a scroll the last two, and the timer the last one.
  void BuildList();
  int ScrollPosition() const;
  void LayOutRows();
  void RefreshValues();
  // The record index shown in a row (0-based), or -1 when the row shows nothing.
  int PropertyOfRow(int row) const;
  // The row counts from 0, and k is the control's part of the id, the remainder after division by
  // 1000.
  void OnRowCommand(int row, int k, int notification);

  const int* const m_order;
  const int m_orderCount;
  bool m_active = false;
  std::vector<int> m_list;  // record indexes shown, in the twin's order
};

// The interface calls of one twin.
template <class Control>
struct DeviceControlCalls;

// Gives the methods of this interface common names, as member pointers fixed at compile time. The
// primary template has no definition, so a twin for a further interface does not compile until it
// has its own specialisation.
template <>
struct DeviceControlCalls<ITWProcAmp> {
  static constexpr const IID& Iid = IID_ITWProcAmp;
  static constexpr auto GetRange = &ITWProcAmp::GetProcAmpRange;
  static constexpr auto Set = &ITWProcAmp::SetProcAmp;
  static constexpr auto Get = &ITWProcAmp::GetProcAmp;
  static constexpr auto GetName = &ITWProcAmp::GetProcAmpName;
  static constexpr auto SetOptions = &ITWProcAmp::SetProcAmpSettings;
  static constexpr auto GetOptions = &ITWProcAmp::GetProcAmpSettings;
};

// The method names differ from those of the other interface, but the parameters must agree in
// order and type, because the twin calls both with the same argument lists.
template <>
struct DeviceControlCalls<ITWCameraControl> {
  static constexpr const IID& Iid = IID_ITWCameraControl;
  static constexpr auto GetRange = &ITWCameraControl::GetCameraControlRange;
  static constexpr auto Set = &ITWCameraControl::SetCameraControl;
  static constexpr auto Get = &ITWCameraControl::GetCameraControl;
  static constexpr auto GetName = &ITWCameraControl::GetCameraControlName;
  static constexpr auto SetOptions = &ITWCameraControl::SetCameraControlSettings;
  static constexpr auto GetOptions = &ITWCameraControl::GetCameraControlSettings;
};

// Implements the virtual calls once for both interfaces: each override looks up the member pointer
// in Calls and applies it to the held interface. The base class thus needs no knowledge of the
// interface type, and the derived pages add just their title and order.
template <class Control>
class CTWDeviceControlTwin : public CTWDeviceControlProperties {
protected:
  using CTWDeviceControlProperties::CTWDeviceControlProperties;

private:
  using Calls = DeviceControlCalls<Control>;
  // Null before QueryControl succeeds and after ReleaseControl. The forwarding methods use it
  // unchecked, so HasControl has to be true when they run.
  Control* C() const { return m_control.Get(); }

  HRESULT QueryControl(IUnknown* object) override { return object->QueryInterface(Calls::Iid, m_control.AsVoidOut()); }
  void ReleaseControl() override { m_control.Reset(); }
  bool HasControl() const override { return static_cast<bool>(m_control); }
  HRESULT GetRange(int index, Range* r) override {
    return (C()->*Calls::GetRange)(index, &r->min, &r->max, &r->step, &r->def, &r->caps);
  }
  HRESULT Set(int index, long value, long flags) override { return (C()->*Calls::Set)(index, value, flags); }
  HRESULT Get(int index, long* value, long* flags) override { return (C()->*Calls::Get)(index, value, flags); }
  HRESULT GetName(int index, const WCHAR** name) override { return (C()->*Calls::GetName)(index, name); }
  HRESULT SetOptions(int index, BOOL sync, BOOL correction, BOOL save) override {
    return (C()->*Calls::SetOptions)(index, sync, correction, save);
  }
  HRESULT GetOptions(int index, Options* o) override {
    return (C()->*Calls::GetOptions)(index, &o->sync, &o->calibrationAvailable, &o->correctionOn, &o->save, &o->error);
  }

  // Held from OnConnect to OnDisconnect. The reference keeps the object alive for that time, so a
  // missed release would keep it alive too.
  ComPtr<Control> m_control;
};

class CTWProcAmpProperties : public CTWDeviceControlTwin<ITWProcAmp> {
public:
  CTWProcAmpProperties(LPUNKNOWN pUnk, HRESULT* phr);
};

class CTWCameraControlProperties : public CTWDeviceControlTwin<ITWCameraControl> {
public:
  CTWCameraControlProperties(LPUNKNOWN pUnk, HRESULT* phr);
};
