// COM for the test program, and the library and the virtual devices registered in the prefix.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "baseclasses/streams.h"
#include "support/tw_library.h"
#include "test_devices_client.h"

class ChainEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;
};

// Waits until done() or the time is up.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs);
