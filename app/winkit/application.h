// The application object: the program's title, its message loop and the handler that every entry point
// from the system (window procedures, timers, thread entries) hands its exceptions to.
#pragma once

#include "app/winkit/winkit_platform.h"

#include <atomic>
#include <exception>
#include <functional>
#include <string>

class TForm;

class TApplication {
public:
    TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Caption of the default error box.
    std::wstring Title = L"Twinloom";

    // Replaces the default handler when set; it runs on the thread that caught the exception and must
    // not throw.
    std::function<void(std::exception_ptr)> OnException;

    // Called inside a catch block: hands the exception being handled to OnException, or shows it.
    void HandleException() noexcept;
    void HandleException(std::exception_ptr exception) noexcept;
    // The default handler: the message, unchanged, in an error box captioned with the title.
    void ShowException(std::exception_ptr exception) noexcept;

    // The message of any exception: Exception's message, a standard exception's text, or a fixed text.
    static std::wstring ExceptionMessage(std::exception_ptr exception);

    // Runs the message loop until Terminate, or until the main form is closed. A Terminate before Run
    // makes Run return at once; Terminated holds until Run has returned.
    void Run();
    // Dispatches the messages waiting in this thread's queue, then returns.
    void ProcessMessages();
    // Ends Run at its next turn (posts a quit message on the loop's thread).
    void Terminate();
    bool Terminated() const { return m_terminated; }

    // The first form created is the main form; closing it ends Run.
    TForm* MainForm() const { return m_mainForm; }
    void SetMainForm(TForm* form) { m_mainForm = form; }
    // Dispatches one message (accelerators, dialog keys and key preview first); false on WM_QUIT.
    bool HandleMessage(MSG& message);

private:
    void Dispatch(MSG& message);

    std::atomic<bool> m_terminated{false};
    DWORD m_loopThread = 0;
    TForm* m_mainForm = nullptr;
};

// The process's one application object.
TApplication& Application();
