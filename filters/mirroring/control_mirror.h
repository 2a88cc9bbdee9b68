// Keeping the image (ProcAmp) and camera-control properties of a right device in step with a
// left device's: the per-property records, the requests of the configuration interfaces, and the
// mirror pass that carries values between the devices.
//
// The records are guarded by one lock (the filter's device-control lock), which the pass releases
// around every device call. Requests carry generation numbers, so a request that arrives while a
// device call runs is never cleared by the result of an older one.
#pragma once

#include <array>
#include <cstdint>

#include "mirroring/calibration_curve.h"

namespace tw::mirror {

enum class ControlKind { CameraControl = 0, ProcAmp = 1 };
constexpr int kCameraControlCount = 7;
constexpr int kProcAmpCount = 12;
constexpr int RecordCount(ControlKind kind) { return kind == ControlKind::CameraControl ? kCameraControlCount : kProcAmpCount; }
// Device property id of a record index (ProcAmp 10 and 11 are ids 100 and 101).
int32_t PropertyId(ControlKind kind, int index);

// A device read starts from this value; a read that leaves value or flags at it failed.
constexpr int32_t kReadMarker = 99999999;
constexpr int32_t kFlagsAuto = 1;
constexpr int32_t kFlagsManual = 2;
// Asks the device to adjust itself once; afterwards it reports auto or manual.
constexpr int32_t kFlagsOnePush = 4;

struct ControlRange {
  int32_t Min = 0, Max = 0, Step = 0, Default = 0, Caps = 0;
};

// One kind of property on one device. True only for a call that succeeded exactly (S_OK).
class ControlDevice {
 public:
  virtual ~ControlDevice() = default;
  virtual bool GetRange(int32_t property, ControlRange* range) = 0;
  virtual bool Get(int32_t property, int32_t* value, int32_t* flags) = 0;
  virtual bool Set(int32_t property, int32_t value, int32_t flags) = 0;
};

// The lock that guards the records.
class RecordLock {
 public:
  virtual ~RecordLock() = default;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
};

struct DeviceControlSetting {
  int32_t Active = 0;  // the property exists on both devices with the same range
  int32_t LeftValue = 0;
  int32_t RightValue = 0;
  int32_t Flags = 0;
  int32_t RequestedValue = 0;
  int32_t RequestedRightValue = 0;
  int32_t RequestedFlags = 0;
  int32_t SetPending = 0;
  int32_t PushPending = 0;
  int32_t Min = 0, Max = 0, Step = 0, Default = 0, Caps = 0;
  int32_t Save = 0;
  int32_t Sync = 0;
  int32_t Correction = 0;  // effective only while a curve exists
  int32_t LeftError = 0;
  int32_t RightError = 0;
  CalibrationCurve Curve;
  // Bumped by every new request for the left (SetPending) and the right device (PushPending).
  uint32_t SetRequest = 0;
  uint32_t PushRequest = 0;
};

// What a per-property key holds.
struct StoredOptions {
  bool HasSave = false, HasSync = false, HasLastValue = false, HasLastFlags = false;
  int32_t Save = 0, Sync = 0, LastValue = 0, LastFlags = 0;
  CalibrationCurve Curve;  // only a curve of at least two points counts
};

// What a stop stores for a record.
struct SavedOptions {
  int32_t Save = 0, Sync = 0, LastValue = 0, LastFlags = 0;
};

class ControlMirror {
 public:
  explicit ControlMirror(RecordLock& lock) : m_lock(lock) {}

  // Builds every record of the kind from the two devices and the stored options (load is called
  // outside the lock for each record whose ranges match), and sets the right device at once for
  // a synchronised property that has nothing pending.
  template <typename Load>
  void Start(ControlKind kind, ControlDevice& left, ControlDevice& right, Load&& load);

  // One pass over the kind's records; a suspended mirror leaves every record alone.
  void Pass(ControlKind kind, ControlDevice& left, ControlDevice& right);

  // Suspension. On: each device is set to its own last value in manual mode (the lock is held
  // across these calls). Off: every synchronised pair is requested again. Nothing when unchanged;
  // devices may be null for a kind that the inputs do not both have.
  void SetSuspended(bool suspended, ControlDevice* leftCamera, ControlDevice* rightCamera, ControlDevice* leftProcAmp,
                    ControlDevice* rightProcAmp);
  // The flag alone (a persisted record read back), no device work.
  void SetSuspendedFlag(bool suspended);
  bool Suspended() const;

  // The configuration interfaces; false for an index out of range or an inactive record.
  bool GetRange(ControlKind kind, int index, ControlRange* range) const;
  bool RequestValue(ControlKind kind, int index, int32_t value, int32_t flags);
  bool GetValue(ControlKind kind, int index, int32_t* value, int32_t* flags) const;
  bool ChangeSettings(ControlKind kind, int index, bool sync, bool correction, bool save);
  struct Settings {
    bool Sync, CalibrationAvailable, CorrectionOn, Save, Error;
  };
  bool GetSettings(ControlKind kind, int index, Settings* settings) const;
  bool AnyActive(ControlKind kind) const;

  // What a stop stores, for an active record; false for an inactive one.
  bool SavedOptionsOf(ControlKind kind, int index, SavedOptions* saved) const;

  // A copy of a record, for tests and measurements.
  DeviceControlSetting Record(ControlKind kind, int index) const;

 private:
  class Guard {
   public:
    explicit Guard(RecordLock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~Guard() { m_lock.Unlock(); }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
   private:
    RecordLock& m_lock;
  };

  DeviceControlSetting* Find(ControlKind kind, int index);
  const DeviceControlSetting* Find(ControlKind kind, int index) const;
  void StartRecord(ControlKind kind, int index, ControlDevice& right, const StoredOptions& stored, bool rangesMatch,
                   const ControlRange& range, int32_t value, int32_t flags);
  void PassRecord(ControlKind kind, int index, ControlDevice& left, ControlDevice& right);

  RecordLock& m_lock;
  std::array<DeviceControlSetting, kCameraControlCount> m_camera;
  std::array<DeviceControlSetting, kProcAmpCount> m_procAmp;
  bool m_suspended = false;
};

// Left value mapped to the right device (the curve when one exists and Correction is on).
int32_t MapToRight(const DeviceControlSetting& record, int32_t value);
int32_t MapToLeft(const DeviceControlSetting& record, int32_t value);

// Reads the device from the marker: false when the call failed or left value or flags at the
// marker. Flags 0 become manual unless keepZeroFlags.
bool ReadControl(ControlDevice& device, int32_t property, int32_t* value, int32_t* flags, bool keepZeroFlags = false);

template <typename Load>
void ControlMirror::Start(ControlKind kind, ControlDevice& left, ControlDevice& right, Load&& load) {
  for (int i = 0; i < RecordCount(kind); ++i) {
    const int32_t p = PropertyId(kind, i);
    ControlRange rightRange, leftRange;
    const bool rightOk = right.GetRange(p, &rightRange);
    const bool leftOk = left.GetRange(p, &leftRange);
    const bool match = rightOk && leftOk && leftRange.Min == rightRange.Min && leftRange.Max == rightRange.Max &&
                       leftRange.Caps == rightRange.Caps;
    int32_t v = kReadMarker, f = kReadMarker;
    StoredOptions stored;
    if (match) {
      // The result is not checked: a device that cannot report starts from the marker.
      ReadControl(left, p, &v, &f, kind == ControlKind::CameraControl);
      stored = load(kind, i);
    }
    StartRecord(kind, i, right, stored, match, leftRange, v, f);
  }
}

}  // namespace tw::mirror
