// Threads and critical sections; an exception leaving a thread reaches the application's handler.
#include "app/winkit/application.h"
#include "app/winkit/exception.h"
#include "app/winkit/sync_objects.h"
#include "app/winkit/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// Runs lambdas on TThread workers and checks starting, stopping, waiting, exception delivery and
// locking from the test's own thread. FunctionThread passes itself to its body, so a lambda can
// poll Terminated, set ReturnValue or call WaitFor from inside the worker. HandledExceptions
// occupies the application-wide OnException slot while it lives and collects message texts under a
// mutex. Tests declare whatever a body captures before the thread itself, so it outlives the
// worker.
class FunctionThread : public TThread {
public:
    explicit FunctionThread(std::function<void(FunctionThread&)> body) : m_body(std::move(body)) {}
    // Ends the worker while m_body still exists, since Execute runs out of that member. This also
    // covers a test that returns early from a failed ASSERT.
    ~FunctionThread() override {
        Terminate();
        WaitFor();
    }
    using TThread::Terminated;

protected:
    void Execute() override { m_body(*this); }

private:
    std::function<void(FunctionThread&)> m_body;
};

// Replaces the application's handler for one test and keeps the messages it receives.
class HandledExceptions {
public:
    HandledExceptions() {
        Application().OnException = [this](std::exception_ptr e) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(TApplication::ExceptionMessage(e));
        };
    }
    // The handler captures this, so it must be cleared before the object goes away.
    ~HandledExceptions() { Application().OnException = nullptr; }
    std::vector<std::wstring> Messages() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }

private:
    std::mutex m_mutex;
    std::vector<std::wstring> m_messages;
};

TEST(Thread, StartsOnDemandRunsUntilTerminatedAndIsWaitedFor) {
    TEvent running;
    std::atomic<int> rounds{0};
    FunctionThread thread([&](FunctionThread& self) {
        running.SetEvent();
        while (!self.Terminated()) {
            ++rounds;
            Sleep(1);
        }
        self.ReturnValue = 42;
    });
    EXPECT_FALSE(running.WaitFor(50)) << "a thread runs only once started";
    thread.Start();
    // A second Start must not disturb the run; the checks below still expect one normal life
    // cycle.
    thread.Start();
    ASSERT_TRUE(running.WaitFor(5000));
    while (rounds < 3) Sleep(1);
    EXPECT_FALSE(thread.Finished()) << "it keeps running until told to end";
    thread.Terminate();
    EXPECT_EQ(thread.WaitFor(), 42u);
    EXPECT_TRUE(thread.Finished());
}

TEST(Thread, WaitingForItselfRaisesInsteadOfHanging) {
    HandledExceptions handled;
    FunctionThread thread([](FunctionThread& self) { self.WaitFor(); });
    thread.Start();
    thread.WaitFor();
    EXPECT_EQ(handled.Messages(), std::vector<std::wstring>{L"A thread cannot wait for itself!"});
}

TEST(Thread, NeverStartedIsDestroyedWithoutRunning) {
    // The destructor's Terminate and WaitFor must also return for a thread that never ran.
    bool ran = false;
    { FunctionThread thread([&](FunctionThread&) { ran = true; }); }
    EXPECT_FALSE(ran);
}

TEST(Thread, ExceptionLeavingExecuteReachesTheApplicationHandler) {
    HandledExceptions handled;
    FunctionThread thread([](FunctionThread&) { throw Exception(L"Worker failed!"); });
    thread.Start();
    thread.WaitFor();
    FunctionThread other([](FunctionThread&) { throw std::runtime_error("plain"); });
    other.Start();
    other.WaitFor();
    // The order is fixed because the first thread is waited for before the second starts.
    EXPECT_EQ(handled.Messages(), (std::vector<std::wstring>{L"Worker failed!", L"plain"}));
}

TEST(Thread, WaitForDeliversMessagesTheWorkerSendsToThisThread) {
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    // SendMessageW blocks until the thread that created the window handles the message. That
    // thread is inside WaitFor, which must therefore dispatch sent messages, or both would wait
    // forever.
    FunctionThread thread([&](FunctionThread&) { SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"sent")); });
    thread.Start();
    thread.WaitFor();
    wchar_t text[16] = {};
    GetWindowTextW(window, text, 16);
    EXPECT_STREQ(text, L"sent");
    DestroyWindow(window);
}

TEST(CriticalSection, GuardKeepsOtherThreadsOutAndIsRecursive) {
    TCriticalSection section;
    long inside = 0, most = 0;
    auto body = [&](FunctionThread&) {
        for (int i = 0; i < 2000; ++i) {
            TCriticalSectionGuard guard(section);
            // Entering again on the same thread would hang here if the section were not recursive.
            TCriticalSectionGuard again(section);
            // Both counters are plain longs protected only by the section; two threads inside
            // together could push most to 2.
            most = std::max(most, ++inside);
            --inside;
        }
    };
    FunctionThread a(body), b(body);
    a.Start();
    b.Start();
    a.WaitFor();
    b.WaitFor();
    EXPECT_EQ(most, 1);
    EXPECT_TRUE(section.TryEnter());
    section.Leave();
}

}  // namespace
