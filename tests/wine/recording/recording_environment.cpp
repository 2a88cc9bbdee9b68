// The environment of the recording test programs: COM, the virtual devices with "Twinloom.dll", and the
// recording fixtures under the system's File Writer and AVI Mux classes.
#include <gtest/gtest.h>

#include "chain/test_devices_client.h"
#include "recording_fixtures_client.h"

namespace {

class RecordingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    ASSERT_TRUE(TestDevices::Get().Loaded());
    ASSERT_EQ(TestDevices::Get().RegisterWithLibrary(), S_OK);
    ASSERT_TRUE(RecordingFixtures::Get().Loaded());
    ASSERT_EQ(RecordingFixtures::Get().Register(), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RecordingEnvironment);

}  // namespace
