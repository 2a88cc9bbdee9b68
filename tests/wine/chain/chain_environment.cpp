/*
 * Runs COM as a multithreaded apartment around the tests and registers the virtual devices;
 * GoogleTest takes over the environment allocated at the bottom.
 */
#include "chain_environment.h"

#include <functional>

void ChainEnvironment::SetUp() {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
  ASSERT_TRUE(TestDevices::Get().Loaded());
  ASSERT_EQ(TestDevices::Get().RegisterWithLibrary(), S_OK);
}

void ChainEnvironment::TearDown() { CoUninitialize(); }

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  while (!done()) {
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps.
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(5);
  }
  return true;
}

namespace {
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ChainEnvironment);
}  // namespace
