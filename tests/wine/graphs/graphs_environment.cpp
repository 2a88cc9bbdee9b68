// The environment of the graph tests: COM on the test's thread, the virtual devices with
// "Twinloom.dll", the recording fixtures under the system's File Writer and AVI Mux classes.
#include <gtest/gtest.h>

#include "chain/test_devices_client.h"
#include "recording/recording_fixtures_client.h"

namespace {

class GraphsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The graphs' windows and the renderers' windows belong to this thread: an apartment with a loop.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    ASSERT_TRUE(TestDevices::Get().Loaded());
    ASSERT_EQ(TestDevices::Get().RegisterWithLibrary(), S_OK);
    ASSERT_TRUE(RecordingFixtures::Get().Loaded());
    ASSERT_EQ(RecordingFixtures::Get().Register(), S_OK);
  }
  void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GraphsEnvironment);

}  // namespace
