// The parts of the test support library this folder uses, declared without the WRL pointer that
// support/tw_library.h brings along (these tests use the base classes' ComPtr).
#pragma once

#include <windows.h>

#include <string>

HMODULE TwLibrary();
HRESULT TwCreate(REFCLSID clsid, REFIID iid, void** out);
void DeleteSettingsKey();
