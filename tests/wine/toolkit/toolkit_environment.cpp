// COM for the whole program, and the virtual cameras and the filter library registered in the prefix.
#include <gtest/gtest.h>

#include "chain/test_devices_client.h"

namespace {

class ToolkitEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_TRUE(TestDevices::Get().Loaded());
        ASSERT_EQ(TestDevices::Get().RegisterWithLibrary(), S_OK);
    }
    void TearDown() override { CoUninitialize(); }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ToolkitEnvironment);

}  // namespace
