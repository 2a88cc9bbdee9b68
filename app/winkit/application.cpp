#include "app/winkit/application.h"

#include "app/winkit/exception.h"
#include "app/winkit/form.h"

TApplication& Application() {
    static TApplication application;
    return application;
}

TApplication::TApplication() = default;

void TApplication::HandleException() noexcept { HandleException(std::current_exception()); }

void TApplication::HandleException(std::exception_ptr exception) noexcept {
    if (!exception) return;
    if (OnException) {
        try {
            OnException(exception);
            return;
        } catch (...) {
            // A failing replacement handler falls back to the default box for the original exception.
        }
    }
    ShowException(exception);
}

std::wstring TApplication::ExceptionMessage(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return WidenText(e.what());
    } catch (...) {
        return L"Unknown error!";
    }
}

void TApplication::ShowException(std::exception_ptr exception) noexcept {
    try {
        std::wstring message = ExceptionMessage(exception);
        // Owned by this thread's active window so that the box is modal to it; a worker thread has none.
        MessageBoxW(GetActiveWindow(), message.c_str(), Title.c_str(), MB_OK | MB_ICONERROR);
    } catch (...) {
        // Out of memory while building the text: nothing left to show.
    }
}

void TApplication::Run() {
    m_loopThread = GetCurrentThreadId();
    if (m_terminated) {
        // Terminated before the loop started: take back its quit message and end at once.
        MSG quit;
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
        m_terminated = false;
        return;
    }
    MSG message;
    while (HandleMessage(message)) {
    }
    // The loop is over; a later Run (tests run several) starts afresh.
    m_terminated = false;
}

void TApplication::ProcessMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // Leave the quit message for the loop that runs the program.
            m_terminated = true;
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        Dispatch(message);
    }
}

bool TApplication::HandleMessage(MSG& message) {
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) return false;
    Dispatch(message);
    return true;
}

void TApplication::Dispatch(MSG& message) {
    if (TForm::PreTranslate(message)) return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

void TApplication::Terminate() {
    m_terminated = true;
    DWORD thread = m_loopThread ? m_loopThread : GetCurrentThreadId();
    if (thread == GetCurrentThreadId()) {
        PostQuitMessage(0);
    } else {
        PostThreadMessageW(thread, WM_QUIT, 0, 0);
    }
}
