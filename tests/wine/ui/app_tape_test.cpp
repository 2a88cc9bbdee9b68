// Journey 7: the tape transport of the real Twinloom.exe on two virtual DV decks: the transport tool
// buttons enabled, each transport command and shortcut reaching both decks as its sequence of tape
// modes, Stop stopping only the tapes while the preview runs on, and the graph's own Pause when the
// tape refuses to freeze. The decks live in the program's process; their call log reaches the test
// through the file the fixture library also writes it to, their scripts through the environment.
#include <gtest/gtest.h>

#include <edevdefs.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "app_journey.h"
#include "shared/tw_registry.h"
#include "support/window_capture.h"
#include "tests/fixtures/devices/test_devices.h"

namespace {

using Modes = std::vector<long>;

constexpr long kPlayFastestForward = 0x13A5;  // ED_MODE_PLAY_FASTEST_FWD
constexpr long kPlayFastestReverse = 0x13A7;  // ED_MODE_PLAY_FASTEST_REV
// The left deck's script in the program's process (the fixture library reads it there).
const wchar_t kLeftDeckScript[] = L"TW_DECK_SCRIPT_TwVirtualDeckL";

std::string ModesText(const Modes& modes) {
    std::string text;
    for (long mode : modes) text += (text.empty() ? "" : " ") + std::to_string(mode);
    return "{" + text + "}";
}

// Every thread's stack of the process as Wine's debugger prints them, for the failure message of a
// program that stopped answering (a deadlock shows there); empty when the debugger could not be run.
std::string ThreadStacks(DWORD process, const std::wstring& folder) {
    const std::wstring path = folder + L"stacks.txt";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return "";
    STARTUPINFOW startup{sizeof startup};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = startup.hStdError = out;
    std::wstring commandLine = L"winedbg --command \"bt all\" " + std::to_wstring(process);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
        WaitForSingleObject(info.hProcess, 60000);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(out);
    std::string text;
    if (FILE* file = _wfopen(path.c_str(), L"rb")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        fclose(file);
    }
    // The debugger goes through every process: keep the blocks of this one's threads.
    char header[32];
    snprintf(header, sizeof header, " in process %04lx ", static_cast<unsigned long>(process));
    std::string stacks;
    for (size_t at = text.find("Backtracing for thread"); at != std::string::npos;) {
        const size_t next = text.find("Backtracing for thread", at + 1);
        const std::string block = text.substr(at, next == std::string::npos ? std::string::npos : next - at);
        if (block.substr(0, block.find('\n')).find(header) != std::string::npos) stacks += block;
        at = next;
    }
    return stacks;
}

class AppTape : public AppJourney {
protected:
    void SetUp() override {
        // Configured for the two DV decks at their PAL size, tapes not synchronised (the transport
        // alone moves them), with the values the capture filter adds.
        DeviceConfiguration decks;
        decks.device1 = std::wstring(twdev::kVideoInputMonikerPrefix) + twdev::kDecks[0].instance;
        decks.device2 = std::wstring(twdev::kVideoInputMonikerPrefix) + twdev::kDecks[1].instance;
        decks.width = 720;
        decks.height = 576;
        ASSERT_NO_FATAL_FAILURE(SetUpConfiguredProgram(L"twui-tape", decks));
        // The program inherits the variable: its decks write their log there.
        m_logFile = m_folder + L"devices.log";
        ASSERT_TRUE(SetEnvironmentVariableW(L"TW_DEVICE_LOG_FILE", m_logFile.c_str()));
    }
    void TearDown() override {
        m_app.Kill();
        SetEnvironmentVariableW(L"TW_DEVICE_LOG_FILE", nullptr);
        SetEnvironmentVariableW(kLeftDeckScript, nullptr);
        AppJourney::TearDown();
    }

    // The decks' log as the program wrote it so far, one entry a line.
    std::vector<std::wstring> LogEntries() const {
        std::vector<std::wstring> entries;
        HANDLE file = CreateFileW(m_logFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return entries;
        std::wstring text;
        wchar_t buffer[4096];
        DWORD read = 0;
        while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
            text.append(buffer, read / sizeof(wchar_t));
        CloseHandle(file);
        for (size_t start = 0, end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            entries.push_back(text.substr(start, end - start));
        return entries;
    }
    // The modes the deck was given, in order.
    Modes DeckModes(int deck) const {
        const std::wstring prefix = std::wstring(twdev::kDecks[deck].instance) + L" put_Mode ";
        Modes modes;
        for (const std::wstring& entry : LogEntries()) {
            if (entry.compare(0, prefix.size(), prefix) == 0) modes.push_back(std::wcstol(entry.c_str() + prefix.size(), nullptr, 10));
        }
        return modes;
    }
    // The deck filter's last state change ("Run", "Pause", "Stop"); empty before the first.
    std::wstring DeckState(int deck) const {
        const std::wstring instance = twdev::kDecks[deck].instance;
        std::wstring state;
        for (const std::wstring& entry : LogEntries()) {
            for (const wchar_t* change : {L"Run", L"Pause", L"Stop"}) {
                if (entry == instance + L" " + change) state = change;
            }
        }
        return state;
    }
    // The menu command, carried out: sent rather than posted, so the tapes have had their modes when
    // it returns. False when the program did not answer in time (a message box up, or a hang).
    // Command 0 is no command: answered once the program has done what it was doing.
    bool SendCommand(int command) const {
        DWORD_PTR result = 0;
        return SendMessageTimeoutW(m_app.MainWindow(), command ? WM_COMMAND : WM_NULL, command, 0, SMTO_NORMAL, 15000,
                                   &result) != 0;
    }
    // One menu command, the modes it gives both tapes, and the state the graph is in afterwards.
    struct Step {
        const char* name;
        int command;
        Modes modes;
        const wchar_t* graphState = L"Run";
    };
    // Starts the program, waits for the preview, checks the tool buttons and the tapes set playing.
    void StartOnTheDecks() {
        ASSERT_TRUE(StartWithPreview(m_app, m_folder));
        m_status = m_app.StatusText();
        EXPECT_EQ(m_status, L"720 x 576, YUY2 (YUV 4:2:2)");
        for (int command : {cmdPlay, cmdPause, cmdStop, cmdFastForward, cmdRewind, cmdStepForward, cmdStepBackward})
            EXPECT_TRUE(m_app.ToolButtonEnabled(command)) << "command " << command << ": two decks have a transport";
        // Loading runs the graph and then plays the tapes.
        for (int deck : {0, 1}) {
            EXPECT_EQ(DeckModes(deck), Modes{ED_MODE_PLAY}) << NarrowText(twdev::kDecks[deck].instance);
            EXPECT_EQ(DeckState(deck), L"Run");
            m_sent[deck] = DeckModes(deck);
        }
    }
    // Carries out the steps in order; each gives both tapes exactly its modes, the deck filters end in
    // its state, and the status text stays that of the preview.
    void Perform(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            Check(step.name, [&] { return SendCommand(step.command); }, step.modes, step.graphState);
            if (HasFatalFailure()) return;
        }
        EXPECT_EQ(m_app.FindWindowOfClass(L"#32770"), nullptr) << "no message box";
    }
    // The same for a shortcut: the keys go in as keyboard input to the main window, made the
    // foreground window first; the tapes have their modes once the program is idle again.
    void Press(const char* name, std::initializer_list<WORD> keys, const Modes& modes) {
        Check(
            name,
            [&] {
                HWND main = m_app.MainWindow();
                SetForegroundWindow(main);
                if (!WaitUntil([&] { return GetForegroundWindow() == main; }, 5000)) return false;
                std::vector<INPUT> input;
                for (WORD key : keys) input.push_back(KeyInput(key, 0));
                for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) input.push_back(KeyInput(*key, KEYEVENTF_KEYUP));
                if (SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT)) != input.size()) return false;
                WaitUntil([&] { return DeckModes(0).size() >= m_sent[0].size() + modes.size(); }, 5000);
                return SendCommand(0);  // answered once the key's command has run
            },
            modes, L"Run");
    }
    static INPUT KeyInput(WORD key, DWORD flags) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = flags;
        return input;
    }
    // Acts, then compares the modes both tapes were given since the last step with `modes`.
    void Check(const char* name, const std::function<bool()>& act, const Modes& modes, const wchar_t* graphState) {
        ASSERT_TRUE(act()) << name << ": the program did not answer; its threads:\n" << ThreadStacks(m_app.Id(), m_folder);
        for (int deck : {0, 1}) {
            const Modes all = DeckModes(deck);
            const Modes added(all.begin() + std::min(m_sent[deck].size(), all.size()), all.end());
            EXPECT_EQ(added, modes) << name << " on " << NarrowText(twdev::kDecks[deck].instance) << ": got "
                                    << ModesText(added) << ", expected " << ModesText(modes);
            m_sent[deck] = all;
            EXPECT_EQ(DeckState(deck), graphState) << name << ": the state of the graph";
        }
        EXPECT_EQ(m_app.StatusText(), m_status) << name;
        EXPECT_TRUE(m_app.ToolButtonEnabled(cmdFastForward)) << name;
    }

    std::wstring m_logFile;
    std::wstring m_status;
    Modes m_sent[2];  // the modes each tape had been given at the end of the last step
};

TEST_F(AppTape, TransportCommandsReachBothDecksAndStopKeepsThePreviewRunning) {
    StartOnTheDecks();
    if (HasFatalFailure()) return;
    // The tape's mode before a winding command decides between the plain and the fastest winding,
    // and whether a step freezes the tape first. Only the tapes move: Stop and Pause leave the
    // graph running.
    Perform({
        {"Pause", cmdPause, {ED_MODE_FREEZE}},
        {"Play", cmdPlay, {ED_MODE_PLAY}},
        {"Fast Forward while playing", cmdFastForward, {kPlayFastestForward}},
        {"Rewind while winding", cmdRewind, {kPlayFastestReverse}},
        {"Stop", cmdStop, {ED_MODE_STOP}},
        {"Fast Forward when stopped", cmdFastForward, {ED_MODE_FF}},
        {"Stop", cmdStop, {ED_MODE_STOP}},
        {"Rewind when stopped", cmdRewind, {ED_MODE_REW}},
        {"Step Forward while winding", cmdStepForward, {ED_MODE_FREEZE, ED_MODE_STEP_FWD}},
        {"Step Backward when frozen", cmdStepBackward, {ED_MODE_STEP_REV}},
        {"Play", cmdPlay, {ED_MODE_PLAY}},
        {"Stop", cmdStop, {ED_MODE_STOP}},
    });
    CaptureWindowToPng(m_app.MainWindow(), ScreenshotPath(L"main_window_tape"));
    EXPECT_TRUE(m_app.Quit());
}

TEST_F(AppTape, ATapeThatRefusesItsModesFallsBackToTheGraphAndThePlainWinding) {
    // The left deck answers for the capture filter's transport, and it refuses every mode.
    ASSERT_TRUE(SetEnvironmentVariableW(kLeftDeckScript, L"fail put_Mode"));
    StartOnTheDecks();
    if (HasFatalFailure()) return;
    Perform({
        {"Pause", cmdPause, {ED_MODE_FREEZE}, L"Pause"},
        {"Play", cmdPlay, {ED_MODE_PLAY}},
        {"Fast Forward while playing", cmdFastForward, {kPlayFastestForward, ED_MODE_FF}},
        {"Rewind while winding", cmdRewind, {kPlayFastestReverse, ED_MODE_REW}},
        {"Stop", cmdStop, {ED_MODE_STOP}},
    });
    EXPECT_TRUE(m_app.Quit());
}

TEST_F(AppTape, ShortcutKeysDriveTheTapes) {
    StartOnTheDecks();
    if (HasFatalFailure()) return;
    Press("Ctrl+B", {VK_CONTROL, 'B'}, {ED_MODE_FREEZE});
    Press("Ctrl+P", {VK_CONTROL, 'P'}, {ED_MODE_PLAY});
    Press("F12", {VK_F12}, {kPlayFastestForward});
    Press("Ctrl+S", {VK_CONTROL, 'S'}, {ED_MODE_STOP});
    Press("F11", {VK_F11}, {ED_MODE_REW});
    EXPECT_TRUE(m_app.Quit());
}

}  // namespace
