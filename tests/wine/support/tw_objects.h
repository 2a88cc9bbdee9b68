// Objects of "Twinloom.dll" beside the test program, without any smart-pointer library, so that
// tests on the own base classes can use them too.
#pragma once

#include <windows.h>

// Creates an object through the library's own class factory (no registration needed).
HRESULT TwCreate(REFCLSID clsid, REFIID iid, void** out);

// Deletes HKCU\Software\Corvane\Twinloom so that a filter starts from its constructor values.
void DeleteSettingsKey();
