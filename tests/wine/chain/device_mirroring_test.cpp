// Device-control mirroring of "Twinloom" through a capture program's graph with two virtual cameras:
// the left camera's image and camera-control properties reach the right camera (through calibration
// curves), manual changes on the right go back, options persist in volatile keys, and the mirror
// thread follows the chain. The cadence-bound cases wait for conditions with generous limits.
#include <gtest/gtest.h>

#include <string>

#include "chain_environment.h"
#include "chain_graph.h"
#include "shared/tw_config.h"
#include "shared/tw_device_control.h"

namespace {

using twdev::TwDevKindCameraControl;
using twdev::TwDevKindProcAmp;

constexpr int kLeft = 0, kRight = 1;  // "Virtual Camera A" and "Virtual Camera B"
// Two passes of the 250 ms cadence and room for a loaded machine.
constexpr DWORD kTwoCadencesMs = 1000;
const wchar_t kControlRoot[] = L"Software\\Halvex";

std::wstring ProcAmpKey(int index) { return L"Software\\Halvex\\Twinloom\\1.0\\ProcAmp\\" + std::to_wstring(index); }

void WriteDword(const std::wstring& key, const wchar_t* name, DWORD value) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
  RegCloseKey(k);
}

// Returns false for a missing key, a missing value or a value of another type, so a test can also
// use it to show that nothing was stored.
bool ReadDword(const std::wstring& key, const wchar_t* name, DWORD* value) {
  HKEY k;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = sizeof(*value);
  const bool ok = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
                  type == REG_DWORD;
  RegCloseKey(k);
  return ok;
}

struct Mirroring : ::testing::Test {
  void SetUp() override {
    // Options stored by an earlier test would otherwise steer the chain this test builds.
    RegDeleteTreeW(HKEY_CURRENT_USER, kControlRoot);
    devices().ResetConfiguration();
    devices().ResetControls();
    devices().ClearLog();
  }
  void TearDown() override {
    // The graph goes first because its teardown stores the mirroring options, and stored after the
    // deletion below they would remain for the next test.
    graph.reset();
    devices().ResetControls();
    DeleteSettingsKey();
    RegDeleteTreeW(HKEY_CURRENT_USER, kControlRoot);
  }
  static TestDevices& devices() { return TestDevices::Get(); }

  // Renders "Twinloom" with the two cameras (the chain starts mirroring) and takes its interfaces.
  void Build() {
    // Calibration points, control ranges and offered interfaces that a test wants in force from
    // the start have to be set before Build, since rendering starts the mirroring.
    ChainSettings s;
    s.device1 = TestDevices::DisplayName(kLeft);
    s.device2 = TestDevices::DisplayName(kRight);
    s.colorspace = 1;
    WriteChainSettings(s);
    graph = std::make_unique<CaptureGraph>();
    ASSERT_EQ(graph->AddTwinloom(), S_OK);
    ASSERT_EQ(graph->Render(), S_OK);
    ASSERT_EQ(graph->twinloom->QueryInterface(IID_ITWProcAmp, procAmp.AsVoidOut()), S_OK);
    ASSERT_EQ(graph->twinloom->QueryInterface(IID_ITWCameraControl, camera.AsVoidOut()), S_OK);
    ASSERT_EQ(graph->twinloom->QueryInterface(IID_ITWConfig, config.AsVoidOut()), S_OK);
  }
  bool RightReaches(int kind, long property, long value) {
    // Polls the device's own value by property id, not by the interface's index. Returns as soon
    // as the value matches; a test that expects false waits out the whole 1000 ms.
    return WaitUntil([&] { return devices().ControlValue(kRight, kind, property) == value; }, kTwoCadencesMs);
  }
  bool LeftReaches(int kind, long property, long value) {
    return WaitUntil([&] { return devices().ControlValue(kLeft, kind, property) == value; }, kTwoCadencesMs);
  }
  // Device calls logged for the two interfaces.
  std::vector<std::wstring> ControlCalls() {
    // The entries come out grouped by camera and kind, not in the order of the calls. The tests
    // only ask whether there are any.
    std::vector<std::wstring> calls;
    for (const wchar_t* camera : {L"TwVirtualCamA ", L"TwVirtualCamB "})
      for (const wchar_t* kind : {L"ProcAmp ", L"CameraControl "})
        for (const std::wstring& e : devices().LogEntries(std::wstring(camera) + kind)) calls.push_back(e);
    return calls;
  }

  std::unique_ptr<CaptureGraph> graph;
  ComPtr<ITWProcAmp> procAmp;
  ComPtr<ITWCameraControl> camera;
  ComPtr<ITWConfig> config;
};

TEST_F(Mirroring, RangesNamesAndSupport) {
  // After the flag come minimum, maximum, step, default and capability flags, in the order the
  // range call returns them. A maximum of 500 on the right camera alone makes the two zoom ranges
  // differ, and index 3 is then expected to be refused.
  twdev::TwDevControlConfig zoom{TRUE, 0, 500, 1, 128, 3, 77, 0};
  ASSERT_EQ(devices().ConfigureControl(kRight, TwDevKindCameraControl, CameraControl_Zoom, zoom), S_OK);
  Build();
  long min = 0, max = 0, step = 0, def = 0, caps = 0;
  EXPECT_EQ(camera->GetCameraControlRange(3, &min, &max, &step, &def, &caps), E_PROP_ID_UNSUPPORTED)
      << "zoom ranges differ";
  EXPECT_EQ(camera->GetCameraControlRange(4, &min, &max, &step, &def, &caps), S_OK);
  EXPECT_EQ(std::vector<long>({min, max, step, def, caps}), std::vector<long>({0, 255, 1, 128, 3}));
  BOOL supported = FALSE;
  EXPECT_EQ(camera->IsCameraControlSupported(&supported), S_OK);
  EXPECT_TRUE(supported);
  const WCHAR* name = nullptr;
  const wchar_t* names[] = {L"Brightness", L"Contrast", L"Hue", L"Saturation", L"Sharpness", L"Gamma",
                            L"Color Enable", L"White Balance", L"Backlight Compensation", L"Gain",
                            L"Balance Green-Red", L"Balance Yellow-Blue"};
  // Twelve names fill indexes 0 to 11, so 12 is the first one refused, for the name and for
  // setting a value.
  for (int i = 0; i < 12; ++i) {
    ASSERT_EQ(procAmp->GetProcAmpName(i, &name), S_OK);
    EXPECT_EQ(std::wstring(name), names[i]);
  }
  EXPECT_EQ(procAmp->GetProcAmpName(12, &name), E_PROP_ID_UNSUPPORTED);
  ASSERT_EQ(camera->GetCameraControlName(6, &name), S_OK);
  EXPECT_EQ(std::wstring(name), L"Focus");
  EXPECT_EQ(procAmp->SetProcAmp(12, 1, 2), E_PROP_ID_UNSUPPORTED);

  // Index 10 and 11 are the property ids 100 and 101.
  devices().ClearLog();
  ASSERT_EQ(procAmp->SetProcAmp(11, 99, 2), S_OK);
  EXPECT_TRUE(LeftReaches(TwDevKindProcAmp, 101, 99));
  EXPECT_TRUE(RightReaches(TwDevKindProcAmp, 101, 99)) << "the right device is set whatever Sync says";
  // The log entry shows the property id, the value and the flags, which proves that index 11 was
  // turned into 101 before the device was called.
  EXPECT_FALSE(devices().LogEntries(L"TwVirtualCamA ProcAmp Set 101 99 2").empty());
}

TEST_F(Mirroring, ACameraWithoutTheInterfaceRefusesEverySlot) {
  // Takes the first kind of control away from the right camera only. One camera without it is
  // enough to refuse the slot, although the left one still offers it.
  devices().OfferControls(kRight, false, true);
  Build();
  long v = 0, f = 0, a = 0, b = 0, c = 0;
  BOOL x = FALSE, y = FALSE, z = FALSE, w = FALSE, e = FALSE;
  EXPECT_EQ(procAmp->GetProcAmpRange(0, &v, &f, &a, &b, &c), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(procAmp->SetProcAmp(0, 1, 2), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(procAmp->GetProcAmp(0, &v, &f), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(procAmp->SetProcAmpSettings(0, TRUE, TRUE, TRUE), E_PROP_ID_UNSUPPORTED);
  EXPECT_EQ(procAmp->GetProcAmpSettings(0, &x, &y, &z, &w, &e), E_PROP_ID_UNSUPPORTED);
  // Starts as TRUE so that the FALSE expected below can only come from the call.
  BOOL supported = TRUE;
  EXPECT_EQ(procAmp->IsProcAmpSupported(&supported), S_OK);
  EXPECT_FALSE(supported);
  EXPECT_EQ(camera->IsCameraControlSupported(&supported), S_OK);
  EXPECT_TRUE(supported) << "the other kind stands on its own";
}

TEST_F(Mirroring, LeftChangesReachTheRightThroughTheCurve) {
  // The value name is the left camera's setting and the data the right one's. The points 0 to 10
  // and 100 to 110 make a line that adds 10, which continues past the last point: 128 becomes 138.
  WriteDword(ProcAmpKey(0), L"0", 10);
  WriteDword(ProcAmpKey(0), L"100", 110);
  Build();
  BOOL sync = FALSE, available = FALSE, correction = FALSE, save = FALSE, error = TRUE;
  ASSERT_EQ(procAmp->GetProcAmpSettings(0, &sync, &available, &correction, &save, &error), S_OK);
  EXPECT_TRUE(available);
  EXPECT_TRUE(correction);
  // The arguments are sync, correction and save. Turning sync on is enough to send the left
  // camera's present value across, without a new change.
  ASSERT_EQ(procAmp->SetProcAmpSettings(0, TRUE, TRUE, FALSE), S_OK);
  EXPECT_TRUE(RightReaches(TwDevKindProcAmp, 0, 138)) << "the left 128 mapped";

  // Made on the left device itself (its automatic mode or another program).
  ASSERT_EQ(devices().SetControl(kLeft, TwDevKindProcAmp, 0, 50, 2), S_OK);
  EXPECT_TRUE(RightReaches(TwDevKindProcAmp, 0, 60));
  long value = 0, flags = 0;
  // The interface reports the left camera's 50, not the mapped 60 the right one received.
  EXPECT_EQ(procAmp->GetProcAmp(0, &value, &flags), S_OK);
  EXPECT_EQ(value, 50);

  // A manual change on the right device goes back to the left one, mapped right to left.
  ASSERT_EQ(devices().SetControl(kRight, TwDevKindProcAmp, 0, 80, 2), S_OK);
  EXPECT_TRUE(LeftReaches(TwDevKindProcAmp, 0, 70));
}

TEST_F(Mirroring, SyncOffKeepsTheDevicesApart) {
  Build();
  ASSERT_EQ(procAmp->SetProcAmpSettings(1, FALSE, FALSE, FALSE), S_OK);
  ASSERT_EQ(devices().SetControl(kLeft, TwDevKindProcAmp, 1, 30, 2), S_OK);
  // Property 2 gets no settings call, so this covers the state after a start with no stored
  // options, in the direction from right to left.
  ASSERT_EQ(devices().SetControl(kRight, TwDevKindProcAmp, 2, 31, 2), S_OK);
  // Waits the full second in vain, about four passes, so the left camera can be checked next
  // without another wait.
  EXPECT_FALSE(RightReaches(TwDevKindProcAmp, 1, 30));
  EXPECT_NE(devices().ControlValue(kLeft, TwDevKindProcAmp, 2), 31);
  long value = 0, flags = 0;
  EXPECT_EQ(procAmp->GetProcAmp(1, &value, &flags), S_OK);
  EXPECT_EQ(value, 30) << "the left change is seen";
}

TEST_F(Mirroring, AutoAndOnePushOnTheLeftGoManualToTheRight) {
  Build();
  ASSERT_EQ(camera->SetCameraControlSettings(4, TRUE, FALSE, FALSE), S_OK);
  // The value 0 is not what the test looks for: in automatic mode the camera chooses its own, and
  // 77 is expected to arrive on the right.
  ASSERT_EQ(camera->SetCameraControl(4, 0, CameraControl_Flags_Auto), S_OK);
  EXPECT_TRUE(RightReaches(TwDevKindCameraControl, 4, 77));
  long value = 0, flags = 0;
  devices().GetControl(kRight, TwDevKindCameraControl, 4, &value, &flags);
  EXPECT_EQ(flags, 2) << "the right device takes the chosen value in manual mode";

  devices().ClearLog();
  // Sync was not turned on for index 6. A value set through the interface still goes to both
  // cameras, as the first test expects for index 11.
  ASSERT_EQ(camera->SetCameraControl(6, 0, 4), S_OK);
  EXPECT_TRUE(RightReaches(TwDevKindCameraControl, 6, 77));
  Sleep(750);  // three more passes
  // A request repeated on each pass would have added about three more entries during the sleep.
  EXPECT_EQ(devices().LogEntries(L"TwVirtualCamA CameraControl Set 6").size(), 1u) << "one push is sent once";
  BOOL sync = FALSE, available = FALSE, correction = FALSE, save = FALSE, error = TRUE;
  ASSERT_EQ(camera->GetCameraControlSettings(6, &sync, &available, &correction, &save, &error), S_OK);
  EXPECT_FALSE(error);
  EXPECT_EQ(camera->GetCameraControl(6, &value, &flags), S_OK);
  // Once the push is done the slot must read as manual again, which is flag 2.
  EXPECT_EQ(flags, 2);
}

TEST_F(Mirroring, SuspensionHoldsAndResumingCatchesUp) {
  Build();
  ASSERT_EQ(procAmp->SetProcAmpSettings(3, TRUE, FALSE, FALSE), S_OK);
  int options = 0;
  ASSERT_EQ(config->GetProperty(TWProperty_Options, &options), S_OK);
  // The bit is added to the options just read so that the others stay as they are; writing the old
  // number back later clears it.
  ASSERT_EQ(config->SetProperty(TWProperty_Options, options | TWOption_SuspendMirroring), S_OK);
  ASSERT_EQ(procAmp->SetProcAmp(3, 90, 2), S_OK);
  long value = 0, flags = 0;
  EXPECT_EQ(procAmp->GetProcAmp(3, &value, &flags), S_OK);
  // While suspended, the interface already returns the requested 90 although neither camera has it
  // yet.
  EXPECT_EQ(value, 90);
  ASSERT_EQ(devices().SetControl(kLeft, TwDevKindProcAmp, 4, 5, 2), S_OK);
  EXPECT_FALSE(LeftReaches(TwDevKindProcAmp, 3, 90)) << "suspended: the request waits";
  EXPECT_NE(devices().ControlValue(kRight, TwDevKindProcAmp, 3), 90);
  ASSERT_EQ(config->SetProperty(TWProperty_Options, options), S_OK);
  // Nothing is set again after resuming, so the 90 can only be the request that was waiting.
  EXPECT_TRUE(LeftReaches(TwDevKindProcAmp, 3, 90));
  EXPECT_TRUE(RightReaches(TwDevKindProcAmp, 3, 90));
}

TEST_F(Mirroring, SavedValueReturnsAtTheNextStartAndKeysAreVolatile) {
  Build();
  // Index 5 is saved and index 6 below is not, so that the stored keys can be compared.
  ASSERT_EQ(procAmp->SetProcAmpSettings(5, TRUE, FALSE, TRUE), S_OK);
  ASSERT_EQ(procAmp->SetProcAmp(5, 42, 2), S_OK);
  // The value has to arrive before the chain is taken down, or the test could not tell a late
  // request from a value that was not saved.
  ASSERT_TRUE(RightReaches(TwDevKindProcAmp, 5, 42));
  ASSERT_EQ(procAmp->SetProcAmpSettings(6, TRUE, FALSE, FALSE), S_OK);
  ASSERT_EQ(graph->DisconnectOutput(), S_OK);  // the teardown stops mirroring and stores the options

  DWORD value = 0;
  ASSERT_TRUE(ReadDword(ProcAmpKey(5), L"LastValue", &value));
  EXPECT_EQ(value, 42u);
  ASSERT_TRUE(ReadDword(ProcAmpKey(5), L"LastFlags", &value));
  EXPECT_EQ(value, 2u);
  ASSERT_TRUE(ReadDword(ProcAmpKey(5), L"Save", &value));
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(ReadDword(ProcAmpKey(6), L"Sync", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(ReadDword(ProcAmpKey(6), L"LastValue", &value)) << "Save off keeps no value";
  HKEY key = nullptr, child = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, ProcAmpKey(5).c_str(), 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  // Options of 0 ask for a lasting subkey. Windows refuses one under a volatile key with this
  // error, so the failure is the proof.
  EXPECT_EQ(RegCreateKeyExW(key, L"child", 0, nullptr, 0, KEY_WRITE, nullptr, &child, nullptr),
            LONG(ERROR_CHILD_MUST_BE_VOLATILE))
      << "the key is volatile";
  if (child) RegCloseKey(child);
  RegCloseKey(key);

  // Both cameras are moved to other values while no chain runs. After the reconnect, 42 can only
  // come from the registry.
  ASSERT_EQ(devices().SetControl(kLeft, TwDevKindProcAmp, 5, 7, 2), S_OK);
  ASSERT_EQ(devices().SetControl(kRight, TwDevKindProcAmp, 5, 8, 2), S_OK);
  ASSERT_EQ(graph->ReconnectOutput(), S_OK);
  EXPECT_TRUE(LeftReaches(TwDevKindProcAmp, 5, 42));
  EXPECT_TRUE(RightReaches(TwDevKindProcAmp, 5, 42));
}

TEST_F(Mirroring, ARefusedValueShowsAnErrorAndIsSetAgainEachPass) {
  twdev::TwDevControlConfig keepsOther{TRUE, 0, 255, 1, 128, 3, 77, 1};  // keeps value + 1
  ASSERT_EQ(devices().ConfigureControl(kLeft, TwDevKindProcAmp, 7, keepsOther), S_OK);
  Build();
  // The left camera keeps 21 when asked for 20, so what it reports does not match the request and
  // the slot shows an error.
  ASSERT_EQ(procAmp->SetProcAmp(7, 20, 2), S_OK);
  BOOL sync = FALSE, available = FALSE, correction = FALSE, save = FALSE, error = FALSE;
  EXPECT_TRUE(WaitUntil([&] {
    procAmp->GetProcAmpSettings(7, &sync, &available, &correction, &save, &error);
    return error != FALSE;
  }, kTwoCadencesMs));
  devices().ClearLog();
  // 1100 ms hold four passes of 250 ms; asking for three leaves one to spare on a slow machine.
  Sleep(1100);
  EXPECT_GE(devices().LogEntries(L"TwVirtualCamA ProcAmp Set 7 20 2").size(), 3u) << "about four a second";

  // A value out of the range is passed on; the device's refusal shows as the error.
  ASSERT_EQ(camera->SetCameraControl(1, 300, 2), S_OK);
  EXPECT_TRUE(WaitUntil([&] {
    camera->GetCameraControlSettings(1, &sync, &available, &correction, &save, &error);
    return error != FALSE;
  }, kTwoCadencesMs));
  // Here the left camera accepts 30 and only the right one ends at 31, so the error must cover
  // both devices.
  ASSERT_EQ(devices().ConfigureControl(kRight, TwDevKindProcAmp, 8, {TRUE, 0, 255, 1, 128, 3, 77, 1}), S_OK);
  ASSERT_EQ(procAmp->SetProcAmp(8, 30, 2), S_OK);
  EXPECT_TRUE(WaitUntil([&] {
    procAmp->GetProcAmpSettings(8, &sync, &available, &correction, &save, &error);
    return error != FALSE;
  }, kTwoCadencesMs)) << "the right device keeps another value";
}

TEST_F(Mirroring, NoDeviceCallAfterTheChainOrAnInputGoes) {
  Build();
  // Shows that polling does appear in the log; without this, the silence checked below would prove
  // nothing.
  ASSERT_TRUE(WaitUntil([&] { return !ControlCalls().empty(); }, kTwoCadencesMs)) << "the thread polls";
  ASSERT_EQ(graph->DisconnectOutput(), S_OK);
  devices().ClearLog();
  // Longer than two passes, so a thread still running would have logged a call.
  Sleep(600);
  EXPECT_EQ(ControlCalls(), std::vector<std::wstring>{}) << "after the teardown";

  ASSERT_EQ(graph->ReconnectOutput(), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return !ControlCalls().empty(); }, kTwoCadencesMs)) << "started again";
  ComPtr<IPin> input = graph->TwinloomPin(L"Input 2");
  ASSERT_TRUE(input);
  ComPtr<IPin> upstream;
  // The upstream pin has to be fetched while the connection exists, because the input cannot name
  // it afterwards.
  ASSERT_EQ(input->ConnectedTo(upstream.ReleaseAndGetAddressOf()), S_OK);
  // Pins can only be disconnected in a stopped graph.
  ASSERT_EQ(graph->Stop(), S_OK);
  ASSERT_EQ(graph->graph->Disconnect(input.Get()), S_OK);
  devices().ClearLog();
  Sleep(600);
  EXPECT_EQ(ControlCalls(), std::vector<std::wstring>{}) << "after Input 2 disconnected";
  long v = 0, f = 0;
  EXPECT_EQ(procAmp->GetProcAmp(0, &v, &f), E_PROP_ID_UNSUPPORTED) << "the interface refuses once a device is gone";
  // Disconnect works on one pin at a time, so the camera's end needs its own call.
  graph->graph->Disconnect(upstream.Get());
}

}  // namespace
