// A device's IAMVideoProcAmp or IAMCameraControl as the mirror's device: both interfaces have the
// same three calls, and only an exact S_OK counts as success.
#pragma once

#include <dshow.h>

#include "mirroring/control_mirror.h"

template <class Interface>
class ControlDeviceOf : public tw::mirror::ControlDevice {
 public:
  explicit ControlDeviceOf(Interface* device) : m_device(device) {}
  bool GetRange(int32_t property, tw::mirror::ControlRange* range) override {
    long min = 0, max = 0, step = 0, def = 0, caps = 0;
    if (m_device->GetRange(property, &min, &max, &step, &def, &caps) != S_OK) return false;
    *range = {min, max, step, def, caps};
    return true;
  }
  bool Get(int32_t property, int32_t* value, int32_t* flags) override {
    long v = *value, f = *flags;
    const HRESULT hr = m_device->Get(property, &v, &f);
    *value = v;
    *flags = f;
    return hr == S_OK;
  }
  bool Set(int32_t property, int32_t value, int32_t flags) override {
    return m_device->Set(property, value, flags) == S_OK;
  }

 private:
  Interface* m_device;
};
