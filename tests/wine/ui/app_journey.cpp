/*
 * Prepares the registry and a program folder so that the real program starts straight into a
 * preview, then observes it from outside. SetUpConfiguredProgram registers the test devices,
 * writes the settings, copies the program and registers its capture device; a test then calls
 * StartWithPreview, and TearDown undoes the capture device and the key. WaitForPreview turns an
 * early exit or a message box into a test failure with its reason. GraphsOfProcess reads the
 * filters and states of the program's graphs through the running object table, across the process
 * boundary.
 */
#include "app_journey.h"

#include <objbase.h>
#include <strmif.h>

#include <cwchar>

#include "app/ui/command_ids.h"
#include "app/winkit/exception.h"
#include "baseclasses/com_ptr.h"
#include "shared/tw_registry.h"

void PutDword(const wchar_t* name, DWORD value) {
    RegSetKeyValueW(HKEY_CURRENT_USER, TWRegistryKey, name, REG_DWORD, &value, sizeof value);
}

DWORD ReadDword(const wchar_t* name) {
    DWORD value = 7, size = sizeof value;
    // A value of another type is refused and gives 7 as well, so a caller cannot tell it from a
    // missing one.
    if (RegGetValueW(HKEY_CURRENT_USER, TWRegistryKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) !=
        ERROR_SUCCESS)
        return 7;
    return value;
}

void PutText(const wchar_t* name, const std::wstring& text) { PutTextUnder(TWRegistryKey, name, text); }

void PutTextUnder(const wchar_t* key, const wchar_t* name, const std::wstring& text) {
    // The size is in bytes and includes the closing zero: a text of 3 characters gives (3 + 1) * 2
    // = 8.
    RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, text.c_str(),
                    static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

std::wstring VirtualCameraMoniker(const wchar_t* instance) {
    return std::wstring(L"@device:sw:{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\") + instance;
}

DeviceConfiguration TwoVirtualCameras(DWORD colorspace) {
    DeviceConfiguration configuration;
    configuration.device1 = VirtualCameraMoniker(L"TwVirtualCamA");
    configuration.device2 = VirtualCameraMoniker(L"TwVirtualCamB");
    configuration.colorspace = colorspace;
    return configuration;
}

void WriteConfiguration(const DeviceConfiguration& configuration) {
    PutText(TWRegDevice1, configuration.device1);
    PutText(TWRegDevice2, configuration.device2);
    PutDword(TWRegWidth, configuration.width);
    PutDword(TWRegHeight, configuration.height);
    PutDword(TWRegColorspace, configuration.colorspace);
    // These are written as explicit zeros, so a run does not depend on the program's own defaults
    // for missing values.
    for (const wchar_t* name : {TWRegUseTimestamps, TWRegSynchronizeTapes, TWRegRenderAudio, TWRegDeinterlace,
                                TWRegFlipLeftHorizontally, TWRegFlipLeftVertically, TWRegFlipRightHorizontally,
                                TWRegFlipRightVertically, TWRegSharpness, TWRegWhitelevel, TWRegBlacklevel,
                                TWRegConvertToITU}) {
        PutDword(name, 0);
    }
    PutDword(TWRegGamma, 10);
}

std::vector<RegisteredGraph> GraphsOfProcess(DWORD process) {
    wchar_t suffixText[32];
    // The id is padded to eight digits to match the end of the table's entry names: process 4660
    // gives " pid 00001234".
    swprintf(suffixText, 32, L" pid %08X", static_cast<unsigned>(process));
    const std::wstring suffix = suffixText;
    std::vector<RegisteredGraph> graphs;
    ComPtr<IRunningObjectTable> table;
    ComPtr<IEnumMoniker> monikers;
    ComPtr<IBindCtx> context;
    // A failure here gives an empty list, the same as a process without registered graphs.
    if (FAILED(GetRunningObjectTable(0, table.ReleaseAndGetAddressOf())) ||
        FAILED(table->EnumRunning(monikers.ReleaseAndGetAddressOf())) ||
        FAILED(CreateBindCtx(0, context.ReleaseAndGetAddressOf())))
        return graphs;
    ComPtr<IMoniker> moniker;
    while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        LPOLESTR name = nullptr;
        if (FAILED(moniker->GetDisplayName(context.Get(), nullptr, &name))) continue;
        RegisteredGraph graph;
        // The name is copied before its COM memory is freed on the next line.
        graph.name = name;
        CoTaskMemFree(name);
        // The length is compared before the subtraction, which would otherwise wrap around for a
        // name shorter than the 13 characters of the suffix. Both ends have to match, so entries
        // of other programs are dropped before their objects are touched.
        if (graph.name.rfind(L"!FilterGraph ", 0) != 0 || graph.name.size() < suffix.size() ||
            graph.name.compare(graph.name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        ComPtr<IUnknown> object;
        ComPtr<IFilterGraph> filterGraph;
        ComPtr<IEnumFilters> filters;
        // Each step runs only if the one before succeeded. A graph that fails here is still
        // returned, with no filters and the failure in its result.
        HRESULT hr = table->GetObject(moniker.Get(), object.ReleaseAndGetAddressOf());
        if (SUCCEEDED(hr)) hr = object.As(IID_IFilterGraph, &filterGraph);
        if (SUCCEEDED(hr)) hr = filterGraph->EnumFilters(filters.ReleaseAndGetAddressOf());
        ComPtr<IBaseFilter> filter;
        ULONG fetched = 0;  // a call to another process needs the count's address
        // The assignment keeps the code that ended the loop: S_FALSE at the normal end, or a
        // failure, for instance when the graph changes during the reading.
        while (SUCCEEDED(hr) && (hr = filters->Next(1, filter.ReleaseAndGetAddressOf(), &fetched)) == S_OK) {
            FILTER_INFO info = {};
            if (FAILED(hr = filter->QueryFilterInfo(&info))) break;
            // QueryFilterInfo hands out a counted reference to the graph; keeping it would hold
            // the other process's graph alive.
            if (info.pGraph) info.pGraph->Release();
            FILTER_STATE state = State_Stopped;
            // A timeout of 0 asks for the state at this moment and does not wait for a change to
            // finish.
            const HRESULT stateResult = filter->GetState(0, &state);
            // A renderer paused before the first frame of a live source stays on its way to the state.
            const bool known =
                stateResult == S_OK || stateResult == VFW_S_CANT_CUE || stateResult == VFW_S_STATE_INTERMEDIATE;
            // Name and state are added together, so the same index in both lists means the same
            // filter.
            graph.filters.push_back(info.achName);
            graph.states.push_back(known ? static_cast<int>(state) : -1);
        }
        // The S_FALSE of a finished enumeration becomes S_OK; only real failures are passed on.
        graph.result = FAILED(hr) ? hr : S_OK;
        graphs.push_back(std::move(graph));
    }
    return graphs;
}

bool IsDeviceStatus(const std::wstring& status) { return !status.empty() && status.rfind(L"Driver not", 0) != 0; }

bool WaitForPreview(AppProcess& app, const StatusTest& isPreview) {
    bool ready = WaitUntil(
        [&] {
            // The wait also stops at the program's end or at a dialog, so a failed start does not
            // use up the full 30 seconds.
            if (app.WaitForExit(0)) return true;
            std::wstring status = app.MainWindow() ? app.StatusText() : L"";
            return app.FindWindowOfClass(L"#32770") || isPreview(status);
        },
        30000);
    // The end of the program is checked first, because a process that is gone has neither a box
    // nor a status to read.
    if (app.WaitForExit(0)) {
        ADD_FAILURE() << "the program ended with code " << app.ExitCode();
        return false;
    }
    // This runs even if the status has passed the test, so a box that comes up with the preview
    // still counts as a failure.
    if (auto box = app.WaitForMessageBox(200)) {
        std::wstring text = box->text;
        // The text is saved and the box closed, so the program is not left waiting in it.
        app.Answer(*box, IDOK);
        ADD_FAILURE() << "the program says: " << NarrowText(text);
        return false;
    }
    EXPECT_TRUE(ready) << "no preview; status " << NarrowText(app.StatusText());
    return ready;
}

bool StartWithPreview(AppProcess& app, const std::wstring& folder, const StatusTest& isPreview) {
    if (!app.Start(folder) || !app.WaitForWindow(TW_CLASS_MAIN_FORM)) {
        // The function returns a bool, so the failure is recorded without ASSERT and the caller
        // decides whether to go on.
        ADD_FAILURE() << "no main window";
        return false;
    }
    return WaitForPreview(app, isPreview);
}

void AppJourney::RegisterTestDevices() {
    // Noted before SetUpConfiguredProgram registers the copied library, after which the answer
    // would no longer show the earlier state.
    m_wasRegistered = CaptureFilterRegistered();
    ASSERT_EQ(CallRegistrationEntry(BinFolder() + L"TwTestDevices.dll", true), S_OK);
}

void AppJourney::CopyProgram(const wchar_t* folderName) {
    m_folder = FreshFolder(folderName);
    for (const wchar_t* file : {L"Twinloom.exe", L"Twinloom.dll", L"TwinloomElevated.dll"})
        ASSERT_TRUE(CopyBeside(file, m_folder));
}

void AppJourney::SetUpConfiguredProgram(const wchar_t* folderName, const DeviceConfiguration& configuration) {
    // A fatal failure in a helper returns only from that helper; this wrapper makes it end the
    // setup too.
    ASSERT_NO_FATAL_FAILURE(RegisterTestDevices());
    RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
    HKEY key = nullptr;
    // The key is created empty and its handle closed at once, because the Put functions open it by
    // name.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, TWRegistryKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    WriteConfiguration(configuration);
    ASSERT_NO_FATAL_FAILURE(CopyProgram(folderName));
    // Has to follow CopyProgram, which sets m_folder and puts the library there.
    ASSERT_EQ(CallRegistrationEntry(m_folder + L"Twinloom.dll", true), S_OK);
}

void AppJourney::TearDown() {
    m_app.Kill();
    // The copy is unregistered before the build folder's library is registered again; in the other
    // order the restored capture device would be removed. The test devices stay registered.
    CallRegistrationEntry(m_folder + L"Twinloom.dll", false);
    if (m_wasRegistered) CallRegistrationEntry(BinFolder() + L"Twinloom.dll", true);
    RegDeleteTreeW(HKEY_CURRENT_USER, TWRegistryKey);
}
