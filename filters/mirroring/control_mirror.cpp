/*
 * Keeps a left and a right device in step, with one record per camera or image property. Requests
 * and setting changes only fill the record and raise its pending marks; a pass then does the
 * device work, left device first. With nothing pending, a pass reads the devices for outside
 * changes and queues the carry-over for a later pass. A pass releases the lock around its device
 * calls, so new requests bump a counter, and a pass drops an outcome whose counter has moved on.
 * Until StartRecord has made a record active, passes and requests leave it alone.
 */
#include "mirroring/control_mirror.h"

namespace tw::mirror {
namespace {

constexpr int32_t kProcAmpIds[kProcAmpCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101};

// Flags the right device is set with: camera control follows the request but never hands "auto"
// on (the right device must take the left one's value); image properties are always manual.
int32_t RightDeviceFlags(ControlKind kind, int32_t requestedFlags) {
  if (kind == ControlKind::ProcAmp) return kFlagsManual;
  return requestedFlags == kFlagsAuto ? kFlagsManual : requestedFlags;
}

bool IsOnePush(int32_t flags) { return (flags & kFlagsOnePush) != 0; }

}  // namespace

int32_t PropertyId(ControlKind kind, int index) {
  // Image property indexes 10 and 11 give the ids 100 and 101; a camera control index is the id
  // itself. The table is read without a range check, so index has to be one that Find accepts.
  return kind == ControlKind::ProcAmp ? kProcAmpIds[index] : index;
}

int32_t MapToRight(const DeviceControlSetting& r, int32_t value) {
  // The value comes back unclamped here; r.Min and r.Max apply only along a curve.
  if (!r.Correction || !r.Curve.Exists()) return value;
  return r.Curve.MapLeftToRight(value, r.Min, r.Max);
}

int32_t MapToLeft(const DeviceControlSetting& r, int32_t value) {
  if (!r.Correction || !r.Curve.Exists()) return value;
  return r.Curve.MapRightToLeft(value, r.Min, r.Max);
}

bool ReadControl(ControlDevice& device, int32_t property, int32_t* value, int32_t* flags, bool keepZeroFlags) {
  *value = kReadMarker;
  *flags = kReadMarker;
  if (!device.Get(property, value, flags)) return false;
  // A Get that reports success without writing both results leaves a marker behind, and that
  // counts as a failed read.
  if (*value == kReadMarker || *flags == kReadMarker) return false;
  if (*flags == 0 && !keepZeroFlags) *flags = kFlagsManual;
  return true;
}

// Takes no lock itself, so methods that already hold m_lock can call it; they have to hold it for
// as long as they use the record.
DeviceControlSetting* ControlMirror::Find(ControlKind kind, int index) {
  if (index < 0 || index >= RecordCount(kind)) return nullptr;
  return kind == ControlKind::ProcAmp ? &m_procAmp[size_t(index)] : &m_camera[size_t(index)];
}

const DeviceControlSetting* ControlMirror::Find(ControlKind kind, int index) const {
  return const_cast<ControlMirror*>(this)->Find(kind, index);
}

void ControlMirror::StartRecord(ControlKind kind, int index, ControlDevice& right, const StoredOptions& stored,
                                bool match, const ControlRange& range, int32_t v, int32_t f) {
  bool pushNow = false;
  {
    Guard guard(m_lock);
    // index has to be below RecordCount(kind), since the result of Find is used directly.
    DeviceControlSetting& r = *Find(kind, index);
    if (!match) {
      r.Active = 0;
      return;
    }
    // The counters survive the reset and move on by one. A pass that is waiting on a device for
    // the old record then finds a different number and drops its outcome.
    const uint32_t setRequest = r.SetRequest + 1, pushRequest = r.PushRequest + 1;
    r = DeviceControlSetting{};
    r.SetRequest = setRequest;
    r.PushRequest = pushRequest;
    r.Min = range.Min;
    r.Max = range.Max;
    r.Step = range.Step;
    r.Default = range.Default;
    r.Caps = range.Caps;
    r.LeftValue = r.RightValue = v;
    r.Flags = f;
    r.Active = 1;
    r.Correction = 1;
    if (stored.HasSave) r.Save = stored.Save;
    // Stored values are taken up only while Save is on, and they reach the devices through the
    // normal pending path.
    if (stored.HasLastValue && r.Save) {
      r.LeftValue = r.RightValue = stored.LastValue;
      r.SetPending = r.PushPending = 1;
    }
    if (stored.HasLastFlags && r.Save) {
      r.Flags = stored.LastFlags;
      r.SetPending = r.PushPending = 1;
    }
    if (stored.HasSync) r.Sync = stored.Sync;
    if (stored.Curve.Exists()) {
      r.Curve = stored.Curve;
      // Maps the stored value if one was taken up above, else v, so this step has to come after
      // that one.
      r.RightValue = MapToRight(r, r.RightValue);
      r.PushPending = 1;
    }
    // Without a curve and with nothing pending, the right device takes the left value now.
    pushNow = r.Sync && !r.PushPending;
    r.RequestedValue = r.LeftValue;
    r.RequestedRightValue = r.RightValue;
    r.RequestedFlags = r.Flags;
  }
  // v is still the left value here, because a stored last value would have set PushPending. The
  // call comes after the guard's scope, so the lock is not held during it.
  if (pushNow) right.Set(PropertyId(kind, index), v, kFlagsManual);  // the next passes check the result
}

void ControlMirror::Pass(ControlKind kind, ControlDevice& left, ControlDevice& right) {
  for (int i = 0; i < RecordCount(kind); ++i) PassRecord(kind, i, left, right);
}

// Serves what is pending, or else reads the left device and, if that shows no change, the right
// one. A change found is only queued for a later pass. While the lock is released the record's
// fields can change, so they are copied before a device call and tested again after it. Each
// return needs its own Unlock.
void ControlMirror::PassRecord(ControlKind kind, int index, ControlDevice& left, ControlDevice& right) {
  const int32_t p = PropertyId(kind, index);
  m_lock.Lock();
  DeviceControlSetting& r = *Find(kind, index);
  if (!r.Active || m_suspended) {
    m_lock.Unlock();
    return;
  }
  if (r.SetPending || r.PushPending) {
    if (r.SetPending) {
      const int32_t value = r.RequestedValue, flags = r.RequestedFlags;
      const uint32_t request = r.SetRequest;
      m_lock.Unlock();
      const bool set = left.Set(p, value, flags);
      int32_t v = 0, f = 0;
      const bool read = ReadControl(left, p, &v, &f);
      m_lock.Lock();
      // A newer request came in meanwhile: it stays pending, whatever this one gave.
      if (r.SetRequest == request && r.SetPending) {
        // One push is done once the device has adjusted itself: what it reports then (auto or
        // manual, never one push) is the new state.
        const bool onePush = IsOnePush(flags);
        // In plain auto the device may settle on another value, but the flags have to read back as
        // sent; outside auto and one push, both have to match. Asking for 50 in manual and reading
        // 48 fails; in auto it passes, and the value mapped from 48 goes to the right device.
        const bool ok = set && read && (onePush || ((v == value || flags == kFlagsAuto) && f == flags));
        if (ok) {
          if (v != value) {
            r.RequestedRightValue = MapToRight(r, v);
            r.PushPending = 1;
            ++r.PushRequest;
          }
          r.Flags = onePush ? f : flags;
          if (onePush) {
            // The push below reads RequestedFlags and copies it into Flags, so the one-push
            // request is replaced by the settled state first.
            r.RequestedValue = v;
            r.RequestedFlags = f;
          }
          r.LeftValue = v;
          r.SetPending = 0;
          r.LeftError = 0;
        } else {
          // SetPending stays on, so the next pass tries again.
          r.LeftError = 1;
        }
      }
    }
    // The right device follows a one-push request only with the value the left one settled on.
    if (r.PushPending && !(r.SetPending && IsOnePush(r.RequestedFlags))) {
      // An ordinary request is pushed even if setting the left device has just failed.
      // RequestedRightValue is already mapped, so no curve is applied here.
      const int32_t value = r.RequestedRightValue, flags = RightDeviceFlags(kind, r.RequestedFlags);
      const uint32_t request = r.PushRequest;
      m_lock.Unlock();
      const bool set = right.Set(p, value, flags);
      int32_t v = 0, f = 0;
      const bool read = ReadControl(right, p, &v, &f);
      m_lock.Lock();
      if (r.PushRequest == request && r.PushPending) {
        // The flags read back are not compared, only the value. A mismatch leaves PushPending on
        // for the next pass.
        if (set && read && v == value) {
          r.RightValue = v;
          r.Flags = r.RequestedFlags;
          r.PushPending = 0;
          r.RightError = 0;
        } else {
          r.RightError = 1;
        }
      }
    }
    m_lock.Unlock();
    return;
  }

  // Nothing pending: look for a change made outside this filter, first on the left device.
  const uint32_t setRequest = r.SetRequest, pushRequest = r.PushRequest;
  m_lock.Unlock();
  int32_t v = 0, f = 0;
  bool read = ReadControl(left, p, &v, &f);
  m_lock.Lock();
  // Tested after each of the two reads, since a request may arrive during either; that request
  // then takes precedence over what was read.
  const auto unchanged = [&] { return r.SetRequest == setRequest && r.PushRequest == pushRequest && !r.SetPending && !r.PushPending; };
  if (!unchanged() || !r.Active) {
    m_lock.Unlock();
    return;
  }
  if (read && (v != r.LeftValue || f != r.Flags)) {
    r.LeftValue = v;
    r.RequestedFlags = f;
    if (r.Sync) {
      // The push itself waits for the next pass, and Flags keeps its old value until a push has
      // succeeded.
      r.RequestedRightValue = MapToRight(r, v);
      r.PushPending = 1;
      ++r.PushRequest;
    } else {
      // Nothing to carry over: the flags seen are the confirmed state.
      r.Flags = f;
    }
    m_lock.Unlock();
    return;
  }
  // Changes on the right device count only while the confirmed mode is manual; in other modes the
  // left device leads.
  if (r.Flags != kFlagsManual) {
    m_lock.Unlock();
    return;
  }
  // Then a manual change on the right device, which goes back to the left one.
  m_lock.Unlock();
  read = ReadControl(right, p, &v, &f);
  m_lock.Lock();
  if (unchanged() && r.Active && read && (v != r.RightValue || f != r.Flags) &&
      (kind != ControlKind::CameraControl || (f & r.Caps) > 0)) {
    r.RightValue = v;
    if (r.Sync) {
      // Only the left device gets a request, as the right one already has its value. With points
      // {0, 0} and {100, 50} and a range of 0 to 100, a right value of 30 asks the left device for
      // 60.
      r.RequestedValue = MapToLeft(r, v);
      r.RequestedFlags = f;
      r.SetPending = 1;
      ++r.SetRequest;
    }
  }
  m_lock.Unlock();
}

void ControlMirror::SetSuspended(bool suspended, ControlDevice* leftCamera, ControlDevice* rightCamera,
                                 ControlDevice* leftProcAmp, ControlDevice* rightProcAmp) {
  Guard guard(m_lock);
  // Repeating the current state does nothing, so values are neither set nor queued a second time.
  if (m_suspended == suspended) return;
  m_suspended = suspended;
  struct Pair {
    ControlKind kind;
    ControlDevice* left;
    ControlDevice* right;
  };
  const Pair pairs[] = {{ControlKind::CameraControl, leftCamera, rightCamera},
                        {ControlKind::ProcAmp, leftProcAmp, rightProcAmp}};
  for (const Pair& pair : pairs) {
    if (!pair.left || !pair.right) continue;
    for (int i = 0; i < RecordCount(pair.kind); ++i) {
      DeviceControlSetting& r = *Find(pair.kind, i);
      if (!r.Active || !r.Sync) continue;
      if (suspended) {
        // Each device keeps its own last value and stops adjusting itself.
        const int32_t p = PropertyId(pair.kind, i);
        // Set directly instead of queued, because passes do nothing while suspended.
        pair.left->Set(p, r.LeftValue, kFlagsManual);
        pair.right->Set(p, r.RightValue, kFlagsManual);
      } else if (!r.SetPending) {
        // A request made while suspended stays what is applied now; the others re-apply the pair.
        r.RequestedValue = r.LeftValue;
        // On resuming the left value wins: the right one is computed from it and not taken from
        // RightValue.
        r.RequestedRightValue = MapToRight(r, r.LeftValue);
        r.SetPending = r.PushPending = 1;
        ++r.SetRequest;
        ++r.PushRequest;
      }
    }
  }
}

// Only switches what PassRecord tests; unlike SetSuspended, it sets no device and queues nothing.
void ControlMirror::SetSuspendedFlag(bool suspended) {
  Guard guard(m_lock);
  m_suspended = suspended;
}

bool ControlMirror::Suspended() const {
  Guard guard(m_lock);
  return m_suspended;
}

bool ControlMirror::GetRange(ControlKind kind, int index, ControlRange* range) const {
  Guard guard(m_lock);
  const DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  *range = {r->Min, r->Max, r->Step, r->Default, r->Caps};
  return true;
}

// True means that the request was queued, not that a device took it; a later pass finds that out.
// The value is not checked against the range, and a second request before the pass replaces the
// first.
bool ControlMirror::RequestValue(ControlKind kind, int index, int32_t value, int32_t flags) {
  Guard guard(m_lock);
  DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  r->RequestedValue = value;
  r->RequestedRightValue = r->Curve.Exists() ? MapToRight(*r, value) : value;
  r->RequestedFlags = flags;
  r->SetPending = r->PushPending = 1;
  ++r->SetRequest;
  ++r->PushRequest;
  return true;
}

bool ControlMirror::GetValue(ControlKind kind, int index, int32_t* value, int32_t* flags) const {
  Guard guard(m_lock);
  const DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  // This lets a caller read back its own request at once, before a pass has applied it.
  const bool pending = r->SetPending || r->PushPending;
  *value = pending ? r->RequestedValue : r->LeftValue;
  *flags = pending ? r->RequestedFlags : r->Flags;
  return true;
}

bool ControlMirror::ChangeSettings(ControlKind kind, int index, bool sync, bool correction, bool save) {
  Guard guard(m_lock);
  DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  r->Sync = sync;
  r->Save = save;
  // Correction cannot be switched on without a curve of at least two points.
  r->Correction = correction && r->Curve.Exists();
  // Takes the value the left device is heading for, so that a request still waiting is mapped with
  // the new settings too. The push queued below carries the result to the right device.
  const int32_t left = r->SetPending ? r->RequestedValue : r->LeftValue;
  r->RequestedRightValue = r->Curve.Exists() ? MapToRight(*r, left) : left;
  r->PushPending = 1;
  ++r->PushRequest;
  return true;
}

bool ControlMirror::GetSettings(ControlKind kind, int index, Settings* s) const {
  Guard guard(m_lock);
  const DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  const bool curve = r->Curve.Exists();
  s->Sync = r->Sync != 0;
  s->CalibrationAvailable = curve;
  s->CorrectionOn = r->Correction && curve;
  s->Save = r->Save != 0;
  // Camera control reports trouble on the left device only, image properties on either. Each mark
  // clears once a set or push on its device succeeds.
  s->Error = kind == ControlKind::CameraControl ? r->LeftError != 0 : (r->LeftError || r->RightError);
  return true;
}

bool ControlMirror::AnyActive(ControlKind kind) const {
  Guard guard(m_lock);
  for (int i = 0; i < RecordCount(kind); ++i) {
    if (Find(kind, i)->Active) return true;
  }
  return false;
}

// Hands out LeftValue and Flags even while a request is pending, unlike GetValue.
bool ControlMirror::SavedOptionsOf(ControlKind kind, int index, SavedOptions* saved) const {
  Guard guard(m_lock);
  const DeviceControlSetting* r = Find(kind, index);
  if (!r || !r->Active) return false;
  *saved = {r->Save, r->Sync, r->LeftValue, r->Flags};
  return true;
}

// Returns a copy, so the caller can use it without the lock. An inactive record is returned as it
// is, and an index out of range gives a default one.
DeviceControlSetting ControlMirror::Record(ControlKind kind, int index) const {
  Guard guard(m_lock);
  const DeviceControlSetting* r = Find(kind, index);
  return r ? *r : DeviceControlSetting{};
}

}  // namespace tw::mirror
