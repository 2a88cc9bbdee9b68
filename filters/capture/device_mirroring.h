// The capture filter's device-control mirroring: keeps every image (IAMVideoProcAmp) and camera-
// control (IAMCameraControl) property of the right device in step with the left device's through
// a mirror thread that runs one pass every 250 ms, and answers ITWProcAmp and ITWCameraControl.
//
// Locks (a role of CTW): the records are guarded by the device-control lock; the mirror thread
// takes only that lock and releases it around every device call, so Stop may wait for the thread
// while its caller holds the filter lock. Start, Stop and SetSuspended are called with the filter
// lock held (SetSuspended then takes the device-control lock and holds it over its device calls).
// The interface calls take only the device-control lock.
#pragma once

#include <atomic>

#include "baseclasses/streams.h"
#include "mirroring/control_mirror.h"

class CTW;

class DeviceMirroring {
 public:
  using Kind = tw::mirror::ControlKind;

  explicit DeviceMirroring(CTW& filter);
  ~DeviceMirroring();
  DeviceMirroring(const DeviceMirroring&) = delete;
  DeviceMirroring& operator=(const DeviceMirroring&) = delete;

  // After both devices are connected: builds the records from the devices and their keys and
  // starts the mirror thread. Nothing while the thread runs.
  void Start();
  // Ends the thread (after its current pass) and stores the options of the active records.
  // Nothing without a thread.
  void Stop();
  bool Running() const { return m_thread.IsValid(); }

  // TWOption_SuspendMirroring through ITWConfig; nothing when the state is unchanged.
  void SetSuspended(bool suspended);
  // The flag of a persisted settings record, without device work.
  void SetSuspendedFlag(bool suspended) { m_mirror.SetSuspendedFlag(suspended); }

  // The bodies of ITWProcAmp and ITWCameraControl (the kind tells which).
  HRESULT GetRange(Kind kind, int index, long* min, long* max, long* step, long* def, long* caps);
  HRESULT Set(Kind kind, int index, long value, long flags);
  HRESULT Get(Kind kind, int index, long* value, long* flags);
  static HRESULT GetName(Kind kind, int index, const WCHAR** name);
  HRESULT SetSettings(Kind kind, int index, BOOL sync, BOOL correction, BOOL save);
  HRESULT GetSettings(Kind kind, int index, BOOL* sync, BOOL* calibrationAvailable, BOOL* correctionOn, BOOL* save,
                      BOOL* error);
  HRESULT IsSupported(Kind kind, BOOL* supported);

  // One pass over both kinds, as the thread runs it (for measurements).
  void RunPass();

 private:
  class LockAdapter : public tw::mirror::RecordLock {
   public:
    explicit LockAdapter(CCritSec* lock) : m_lock(lock) {}
    void Lock() override { m_lock->Lock(); }
    void Unlock() override { m_lock->Unlock(); }

   private:
    CCritSec* m_lock;
  };

  // Both input pins hold the kind's device interface now.
  bool BothPinsHold(Kind kind) const;
  static DWORD WINAPI ThreadProc(void* self);
  void RunThread();

  CTW& m_filter;
  LockAdapter m_lock;
  tw::mirror::ControlMirror m_mirror;
  // The devices the thread works on (index = side), taken at Start and released by Stop.
  ComPtr<IAMCameraControl> m_cameraControls[2];
  ComPtr<IAMVideoProcAmp> m_procAmps[2];
  CHandleOwner m_thread;
  CHandleOwner m_stop;
};
