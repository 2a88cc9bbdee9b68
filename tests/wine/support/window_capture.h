// Screenshots of windows as PNG files, for a person to look at.
#pragma once

#include <windows.h>

#include <string>

// The window as it is on the screen now, written to path; false when it could not be captured or saved.
bool CaptureWindowToPng(HWND window, const std::wstring& path);

// "<folder of the test program>\screenshots\<name>.png", the folder made when missing.
std::wstring ScreenshotPath(const std::wstring& name);
