/*
 * Drives a ControlMirror over two fake devices and checks which Set calls reach each of them. A
 * request stays pending until a Pass sends it to the left device, reads back what that device
 * settled on and sets the right one from it, through the calibration curve if there is one. The
 * tests call Pass by hand, so everything runs on one thread in a fixed order. Start comes first,
 * then requests or outside changes, then passes, and last the comparison of the logged "Set id
 * value flags" strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mirroring/control_mirror.h"

namespace tw::mirror {
namespace {

// Counts instead of blocking: depth is above zero while the mirror holds the lock, which is what
// FakeDevice::Note looks at during each device call.
class FakeLock : public RecordLock {
 public:
  void Lock() override { ++depth; }
  void Unlock() override { --depth; }
  int depth = 0;
};

struct FakeProperty {
  ControlRange range{0, 255, 1, 128, 3};
  int32_t value = 128;
  int32_t flags = kFlagsManual;
  int32_t autoValue = 77;     // what the device settles on in auto mode or after one push
  int32_t readBackOffset = 0; // a device that keeps another value than it was given
};

// A device of one kind: values per property id, a call log, and a hook that runs inside Set (as
// another thread's interface call would, while the mirror's lock is released).
class FakeDevice : public ControlDevice {
 public:
  FakeDevice(ControlKind kind, FakeLock& lock) : m_lock(lock) {
    for (int i = 0; i < RecordCount(kind); ++i) props[PropertyId(kind, i)] = {};
  }
  bool GetRange(int32_t p, ControlRange* range) override {
    Note();
    // The lookup has to come before props[p], because operator[] on a map would create a missing
    // property and make an unknown id look supported.
    if (!props.count(p)) return false;
    *range = props[p].range;
    return true;
  }
  bool Get(int32_t p, int32_t* v, int32_t* f) override {
    Note();
    if (!props.count(p)) return false;
    *v = props[p].value;
    *f = props[p].flags;
    return true;
  }
  bool Set(int32_t p, int32_t v, int32_t f) override {
    Note();
    // Logged before the hook and the id check, so a refused call shows up in the log too. The hook
    // then runs while the device still holds its old value.
    sets.push_back("Set " + std::to_string(p) + " " + std::to_string(v) + " " + std::to_string(f));
    if (onSet) onSet();
    if (!props.count(p)) return false;
    FakeProperty& prop = props[p];
    // Auto mode ignores the given value: a Set of 10 with auto flags leaves 77 in the device.
    if (f == kFlagsAuto) {
      prop.value = prop.autoValue, prop.flags = kFlagsAuto;
    } else if (f & kFlagsOnePush) {
      // One push also settles on autoValue but ends in manual, so a later Get does not report the
      // one-push flag.
      prop.value = prop.autoValue, prop.flags = kFlagsManual;
    } else {
      prop.value = v + prop.readBackOffset, prop.flags = f;
    }
    return true;
  }
  // A change made on the device itself (its automatic mode or another program).
  void Change(int32_t p, int32_t v, int32_t f) { props[p].value = v, props[p].flags = f; }

  std::map<int32_t, FakeProperty> props;
  std::vector<std::string> sets;
  std::function<void()> onSet;
  int callsUnderLock = 0;

 private:
  // Adds one for each call that arrives while the lock is held; the total must stay 0.
  void Note() { callsUnderLock += m_lock.depth > 0; }
  FakeLock& m_lock;
};

StoredOptions NoneStored(ControlKind, int) { return {}; }

struct Mirror {
  explicit Mirror(ControlKind k) : kind(k), left(k, lock), right(k, lock), mirror(lock) {}
  // The default template argument is needed for Start() without arguments, since a type cannot be
  // deduced from a default function argument. Lambdas get their own type deduced.
  template <typename Load = decltype(&NoneStored)>
  void Start(Load load = &NoneStored) {
    mirror.Start(kind, left, right, load);
    // Drops what Start itself sent, so the logs hold only what later passes do. Tests that need
    // the calls made by Start call mirror.Start directly.
    left.sets.clear();
    right.sets.clear();
  }
  void Pass(int n = 1) {
    for (int i = 0; i < n; ++i) mirror.Pass(kind, left, right);
  }
  ControlKind kind;
  // Declared before the devices and the mirror because members are built in this order and all
  // three are constructed from this lock.
  FakeLock lock;
  FakeDevice left, right;
  ControlMirror mirror;
};

StoredOptions WithCurve(std::initializer_list<CalibrationPoint> points) {
  StoredOptions s;
  for (const CalibrationPoint& p : points) s.Curve.Insert(p);
  return s;
}

TEST(ControlMirror, PropertiesWithDifferentRangesStayInactive) {
  Mirror m(ControlKind::CameraControl);
  // The left device keeps its maximum of 255, so the two ranges no longer match and index 3
  // refuses both GetRange and RequestValue.
  m.right.props[3].range.Max = 500;  // Zoom
  m.Start();
  ControlRange range;
  EXPECT_FALSE(m.mirror.GetRange(ControlKind::CameraControl, 3, &range));
  EXPECT_TRUE(m.mirror.GetRange(ControlKind::CameraControl, 4, &range));
  EXPECT_TRUE(m.mirror.AnyActive(ControlKind::CameraControl));
  EXPECT_FALSE(m.mirror.RequestValue(ControlKind::CameraControl, 3, 1, 2));
  EXPECT_FALSE(m.mirror.RequestValue(ControlKind::CameraControl, 7, 1, 2)) << "index out of range";

  Mirror none(ControlKind::CameraControl);
  // A difference in Caps alone is enough: with it on every property, nothing of this kind is
  // active.
  for (auto& [id, prop] : none.right.props) prop.range.Caps = 1;
  none.Start();
  EXPECT_FALSE(none.mirror.AnyActive(ControlKind::CameraControl));
}

TEST(ControlMirror, ARequestReachesBothDevicesThroughTheCurve) {
  Mirror m(ControlKind::ProcAmp);
  // Both sides get the same range, or the properties would be inactive. The maximum of 150 lies
  // low enough for the curve to overshoot it.
  for (auto& [id, prop] : m.left.props) prop.range = {0, 150, 1, 75, 3};
  for (auto& [id, prop] : m.right.props) prop.range = {0, 150, 1, 75, 3};
  // The curve adds 10, so 50 becomes 60 on the right and 150 becomes 160, which is then limited to
  // 150. Only index 0 has a curve.
  m.Start([](ControlKind, int i) { return i == 0 ? WithCurve({{0, 10}, {100, 110}}) : StoredOptions{}; });
  ControlMirror::Settings s{};
  ASSERT_TRUE(m.mirror.GetSettings(ControlKind::ProcAmp, 0, &s));
  EXPECT_TRUE(s.CalibrationAvailable);
  // Nothing is stored about correction here; having a curve is enough to turn it on.
  EXPECT_TRUE(s.CorrectionOn);
  m.Pass();  // the start's pending push of the mapped value
  m.right.sets.clear();

  ASSERT_TRUE(m.mirror.RequestValue(ControlKind::ProcAmp, 0, 50, kFlagsManual));
  int32_t v = 0, f = 0;
  m.mirror.GetValue(ControlKind::ProcAmp, 0, &v, &f);
  EXPECT_EQ(v, 50) << "a pending request is what the interface reports";
  m.Pass();
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 0 50 2"});
  EXPECT_EQ(m.right.sets, std::vector<std::string>{"Set 0 60 2"});
  ASSERT_TRUE(m.mirror.RequestValue(ControlKind::ProcAmp, 0, 150, kFlagsManual));
  m.Pass();
  EXPECT_EQ(m.right.sets.back(), "Set 0 150 2") << "160 clamped to the maximum";
  EXPECT_EQ(m.left.callsUnderLock + m.right.callsUnderLock, 0) << "no device call inside the lock";
}

TEST(ControlMirror, SavedValueIsSetAtTheNextStart) {
  Mirror m(ControlKind::ProcAmp);
  m.mirror.Start(ControlKind::ProcAmp, m.left, m.right, [](ControlKind, int i) {
    StoredOptions s = i == 1 ? WithCurve({{0, 5}, {255, 260}}) : StoredOptions{};
    // The Has fields mark which values were really stored. The curve for this index adds 5, so the
    // saved 40 goes to the left as it is and to the right as 45.
    if (i == 1) s.HasSave = s.HasLastValue = s.HasLastFlags = true, s.Save = 1, s.LastValue = 40, s.LastFlags = 2;
    return s;
  });
  m.left.sets.clear();
  m.right.sets.clear();
  // Start leaves the saved value pending and this pass sends it. The exact logs also show that no
  // other property is touched.
  m.Pass();
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 1 40 2"});
  EXPECT_EQ(m.right.sets, std::vector<std::string>{"Set 1 45 2"});
  SavedOptions saved;
  ASSERT_TRUE(m.mirror.SavedOptionsOf(ControlKind::ProcAmp, 1, &saved));
  EXPECT_EQ(saved.LastValue, 40);
  EXPECT_EQ(saved.Save, 1);
}

TEST(ControlMirror, SynchronisedPropertyIsPushedAtStart) {
  Mirror m(ControlKind::ProcAmp);
  m.left.props[2].value = 33;
  m.mirror.Start(ControlKind::ProcAmp, m.left, m.right, [](ControlKind, int i) {
    StoredOptions s;
    // HasSync is set for every index, so the others have a stored "off" rather than no stored
    // choice.
    s.HasSync = true, s.Sync = i == 2;
    return s;
  });
  // No Pass has run: the left value 33 is copied to the right within Start.
  EXPECT_EQ(m.right.sets, std::vector<std::string>{"Set 2 33 2"});
}

TEST(ControlMirror, SyncOffStillSetsTheRightDeviceOnARequest) {
  Mirror m(ControlKind::ProcAmp);
  m.Start();
  m.mirror.RequestValue(ControlKind::ProcAmp, 4, 90, kFlagsManual);
  m.Pass();
  EXPECT_EQ(m.right.sets, std::vector<std::string>{"Set 4 90 2"});
}

TEST(ControlMirror, OutsideChangesFollowOnlyWithSync) {
  for (bool sync : {true, false}) {
    Mirror m(ControlKind::ProcAmp);
    m.Start();
    m.mirror.ChangeSettings(ControlKind::ProcAmp, 0, sync, false, false);
    // Lets the settings change settle first, so that the cleared log shows only the reaction to
    // the outside change.
    m.Pass();
    m.right.sets.clear();
    m.left.Change(0, 200, kFlagsManual);
    m.Pass(2);
    EXPECT_EQ(m.right.sets, sync ? std::vector<std::string>{"Set 0 200 2"} : std::vector<std::string>{})
        << (sync ? "sync on" : "sync off");
    int32_t v = 0, f = 0;
    // The left device's new value is reported in both cases; sync only decides whether the right
    // device follows.
    m.mirror.GetValue(ControlKind::ProcAmp, 0, &v, &f);
    EXPECT_EQ(v, 200);
  }
}

TEST(ControlMirror, AutoModeValueIsMirroredInManual) {
  Mirror m(ControlKind::CameraControl);
  m.Start();
  m.mirror.ChangeSettings(ControlKind::CameraControl, 4, true, true, false);
  // The left device is given 10 in auto mode but settles on 77, and that settled value is what the
  // right device must get.
  m.mirror.RequestValue(ControlKind::CameraControl, 4, 10, kFlagsAuto);
  m.Pass(2);
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 4 10 1"});
  EXPECT_EQ(m.right.sets.back(), "Set 4 77 2") << "the value the left device chose, manual";
  m.right.sets.clear();
  // The left stays in auto and the right in manual, both at 77. The differing flags must not count
  // as a change, or the mirror would send on every pass.
  m.Pass(3);
  EXPECT_TRUE(m.right.sets.empty()) << "settled: nothing is sent again";
}

TEST(ControlMirror, ManualChangeOnTheRightGoesBack) {
  Mirror m(ControlKind::ProcAmp);
  m.Start([](ControlKind, int i) { return i == 3 ? WithCurve({{0, 10}, {100, 110}}) : StoredOptions{}; });
  m.mirror.ChangeSettings(ControlKind::ProcAmp, 3, true, true, false);
  m.Pass();
  m.left.sets.clear();
  // The curve maps left to right by adding 10, so 70 on the right goes back through its inverse as
  // 60 on the left.
  m.right.Change(3, 70, kFlagsManual);
  m.Pass(2);
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 3 60 2"}) << "mapped right to left";
}

TEST(ControlMirror, CameraControlCountsARightChangeOnlyWithFlagsInCaps) {
  Mirror m(ControlKind::CameraControl);
  // The caps are narrowed alike on both devices, since unequal caps would make the properties
  // inactive and the test would prove nothing.
  for (auto& [id, prop] : m.left.props) prop.range.Caps = kFlagsManual;
  for (auto& [id, prop] : m.right.props) prop.range.Caps = kFlagsManual;
  m.Start();
  m.mirror.ChangeSettings(ControlKind::CameraControl, 6, true, false, false);
  m.Pass();
  m.left.sets.clear();
  m.right.Change(6, 50, kFlagsAuto);  // auto is not among the caps
  m.Pass(2);
  EXPECT_TRUE(m.left.sets.empty());
  // A new value with flags that are among the caps does count, and is carried to the left.
  m.right.Change(6, 51, kFlagsManual);
  m.Pass(2);
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 6 51 2"});
}

TEST(ControlMirror, SuspensionHoldsRequestsAndResumeCatchesUp) {
  Mirror m(ControlKind::ProcAmp);
  m.Start();
  m.mirror.ChangeSettings(ControlKind::ProcAmp, 0, true, false, false);
  m.Pass();
  m.left.sets.clear();
  m.right.sets.clear();
  // The ProcAmp pair goes in the last two pointers; the first two are null here. Only index 0,
  // which has sync on, is set on suspending.
  m.mirror.SetSuspended(true, nullptr, nullptr, &m.left, &m.right);
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 0 128 2"}) << "each device keeps its own value, manual";
  m.left.sets.clear();
  m.right.sets.clear();
  EXPECT_TRUE(m.mirror.RequestValue(ControlKind::ProcAmp, 0, 99, kFlagsManual));
  int32_t v = 0, f = 0;
  m.mirror.GetValue(ControlKind::ProcAmp, 0, &v, &f);
  EXPECT_EQ(v, 99);
  // An outside change during suspension must neither be mirrored nor replace the pending 99.
  m.left.Change(0, 10, kFlagsManual);
  m.Pass(3);
  EXPECT_TRUE(m.left.sets.empty());
  EXPECT_TRUE(m.right.sets.empty());
  m.mirror.SetSuspended(true, nullptr, nullptr, &m.left, &m.right);
  EXPECT_TRUE(m.left.sets.empty()) << "unchanged state: nothing";
  m.mirror.SetSuspended(false, nullptr, nullptr, &m.left, &m.right);
  m.Pass();
  EXPECT_EQ(m.left.props[0].value, 99) << "the request made while suspended is applied";
  EXPECT_EQ(m.right.props[0].value, 99);

  // Without a request, resuming applies the pair of the last values again.
  m.mirror.SetSuspended(true, nullptr, nullptr, &m.left, &m.right);
  // If resuming took this for a change on the right, 3 would stay there and travel to the left.
  // The last pair wins instead, so the right returns to 99.
  m.right.Change(0, 3, kFlagsManual);
  m.mirror.SetSuspended(false, nullptr, nullptr, &m.left, &m.right);
  m.Pass();
  EXPECT_EQ(m.right.props[0].value, 99);
}

TEST(ControlMirror, ADeviceThatKeepsAnotherValueIsRetriedWithAnError) {
  Mirror m(ControlKind::ProcAmp);
  // A request for 20 is kept as 21, so the read-back never matches and each of the four passes
  // sends it again.
  m.left.props[5].readBackOffset = 1;
  m.Start();
  m.mirror.RequestValue(ControlKind::ProcAmp, 5, 20, kFlagsManual);
  m.Pass(4);
  EXPECT_EQ(m.left.sets.size(), 4u) << "set again every pass";
  ControlMirror::Settings s{};
  m.mirror.GetSettings(ControlKind::ProcAmp, 5, &s);
  EXPECT_TRUE(s.Error);
}

TEST(ControlMirror, RightDeviceFlagsByKind) {
  Mirror camera(ControlKind::CameraControl);
  camera.Start();
  camera.mirror.RequestValue(ControlKind::CameraControl, 0, 5, kFlagsAuto);
  camera.Pass();
  // The first value the right device sees is already 77, not the requested 5, so the left is set
  // and read back before the right is set, all in one pass.
  EXPECT_EQ(camera.right.sets.front(), "Set 0 77 2") << "auto on the left, manual on the right";
  Mirror image(ControlKind::ProcAmp);
  image.Start();
  image.mirror.RequestValue(ControlKind::ProcAmp, 0, 5, kFlagsAuto);
  image.Pass();
  EXPECT_EQ(image.right.sets.front(), "Set 0 77 2");
}

TEST(ControlMirror, OnePushIsAOneShot) {
  Mirror m(ControlKind::CameraControl);
  m.Start();
  m.mirror.RequestValue(ControlKind::CameraControl, 6, 0, kFlagsOnePush);
  // The device ends at 77 although 0 was requested. For a one push this mismatch must cause
  // neither a retry nor an error, unlike a manual request.
  m.Pass(4);
  EXPECT_EQ(m.left.sets, std::vector<std::string>{"Set 6 0 4"}) << "sent once";
  EXPECT_EQ(m.right.sets, std::vector<std::string>{"Set 6 77 2"}) << "the right device takes the settled value";
  ControlMirror::Settings s{};
  m.mirror.GetSettings(ControlKind::CameraControl, 6, &s);
  EXPECT_FALSE(s.Error);
  int32_t v = 0, f = 0;
  m.mirror.GetValue(ControlKind::CameraControl, 6, &v, &f);
  EXPECT_EQ(v, 77);
  EXPECT_EQ(f, kFlagsManual) << "what the device reports after the push";
}

TEST(ControlMirror, ARequestDuringADeviceCallIsNotLost) {
  Mirror m(ControlKind::ProcAmp);
  m.Start();
  m.mirror.RequestValue(ControlKind::ProcAmp, 0, 10, kFlagsManual);
  bool once = true;
  m.left.onSet = [&] {
    // Queued only once: a second request during the next pass's Set would leave SetPending true at
    // the end of the test.
    if (once) m.mirror.RequestValue(ControlKind::ProcAmp, 0, 20, kFlagsManual);
    once = false;
  };
  // This pass is sending 10 when 20 arrives. Finishing the call for 10 must not clear the pending
  // mark that now belongs to 20.
  m.Pass();
  int32_t v = 0, f = 0;
  m.mirror.GetValue(ControlKind::ProcAmp, 0, &v, &f);
  EXPECT_EQ(v, 20) << "the newer request is still pending";
  m.Pass();
  EXPECT_EQ(m.left.props[0].value, 20);
  EXPECT_EQ(m.right.props[0].value, 20);
  EXPECT_FALSE(m.mirror.Record(ControlKind::ProcAmp, 0).SetPending);

  // The same while the thread reads the left device for an outside change.
  m.left.onSet = nullptr;
  m.left.Change(0, 30, kFlagsManual);
  struct Reader : FakeDevice {
    using FakeDevice::FakeDevice;
    std::function<void()> onGet;
    bool Get(int32_t p, int32_t* v, int32_t* f) override {
      // The request comes in just before the read returns the old 30. Clearing the hook afterwards
      // keeps later reads from asking again.
      if (onGet) onGet(), onGet = nullptr;
      return FakeDevice::Get(p, v, f);
    }
  };
  Reader left(ControlKind::ProcAmp, m.lock);
  // Copies the properties so that the replacement device still holds the outside change to 30,
  // which the mirror has not seen yet.
  left.props = m.left.props;
  left.onGet = [&] { m.mirror.RequestValue(ControlKind::ProcAmp, 0, 40, kFlagsManual); };
  m.mirror.Pass(ControlKind::ProcAmp, left, m.right);
  m.mirror.GetValue(ControlKind::ProcAmp, 0, &v, &f);
  EXPECT_EQ(v, 40) << "the observed 30 does not replace the request";
  m.mirror.Pass(ControlKind::ProcAmp, left, m.right);
  EXPECT_EQ(left.props[0].value, 40);
}

}  // namespace
}  // namespace tw::mirror
