// What the journeys on the real Twinloom.exe share: the program's settings key written as a
// configuration of two devices, a program folder of its own with its capture device registered and
// undone again, the wait for the preview, and the program's graphs read from the running object table.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app_process.h"

// A value of the program's settings key.
void PutDword(const wchar_t* name, DWORD value);
void PutText(const wchar_t* name, const std::wstring& text);
// A number of the program's settings key, or 7 when it is missing.
DWORD ReadDword(const wchar_t* name);
// A text value of any key of the current user.
void PutTextUnder(const wchar_t* key, const wchar_t* name, const std::wstring& text);

// The moniker of one of the test devices' virtual cameras by its instance ("TwVirtualCamA").
std::wstring VirtualCameraMoniker(const wchar_t* instance);

// The devices and the format a configuration names.
struct DeviceConfiguration {
    std::wstring device1, device2;
    DWORD width = 640, height = 480;
    DWORD colorspace = 1;  // YUY2
};
// Camera A as Device1, camera B as Device2, at 640 x 480 in that colour space.
DeviceConfiguration TwoVirtualCameras(DWORD colorspace = 1);
// The devices, the size, the colour space and the values the capture filter adds (every flag and
// adjustment off, gamma 10).
void WriteConfiguration(const DeviceConfiguration& configuration);

// A filter graph a process registered in the running object table ("!FilterGraph ... pid " and its
// id as eight upper-case hexadecimal digits), read through the marshalled graph: its filters in the
// graph's own order, each with its state (-1 when it did not say), and the failure that stopped the
// reading (S_OK when none did).
struct RegisteredGraph {
    std::wstring name;
    std::vector<std::wstring> filters;
    std::vector<int> states;
    HRESULT result = S_OK;
};
// The graphs that process registered. Only those are asked for their filters: an entry left by another
// program may lead to a process that no longer answers. The caller has COM initialised.
std::vector<RegisteredGraph> GraphsOfProcess(DWORD process);

using StatusTest = std::function<bool(const std::wstring& status)>;
// A status text of a loaded device: neither empty nor "Driver not ...".
bool IsDeviceStatus(const std::wstring& status);
// Waits for the preview (a status that passes the test); a message box instead of it, or the
// program's end, is a failure with the box's text or the exit code.
bool WaitForPreview(AppProcess& app, const StatusTest& isPreview = IsDeviceStatus);
// Starts the program of the folder and waits for its main window and its preview.
bool StartWithPreview(AppProcess& app, const std::wstring& folder, const StatusTest& isPreview = IsDeviceStatus);

// A journey's program in a folder of its own; TearDown kills it, unregisters that folder's capture
// device, registers the build folder's again when it was registered before and removes the key.
class AppJourney : public ::testing::Test {
protected:
    // Notes whether the build folder's capture device is registered, and registers the test devices.
    void RegisterTestDevices();
    // Twinloom.exe with its libraries copied into a fresh folder of that name (m_folder).
    void CopyProgram(const wchar_t* folderName);
    // The test devices registered, the key made anew with that configuration, the program copied and
    // its capture device registered.
    void SetUpConfiguredProgram(const wchar_t* folderName, const DeviceConfiguration& configuration);
    void TearDown() override;

    AppProcess m_app;
    std::wstring m_folder;
    bool m_wasRegistered = false;
};
