// Elevation test and the creation of an object that needs administrator rights.
#pragma once

#include "app/toolkit/toolkit_platform.h"

bool IsElevated();
// In-process when the program is elevated, else through the elevation moniker (the prompt owned by
// owner). Raises EOleSysError with the failing call's result.
ComPtr<IUnknown> CreateElevatedObject(HWND owner, REFCLSID clsid, REFIID iid);
