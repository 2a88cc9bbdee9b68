// Objects straight from "Twinloom.dll" beside the test program, without any smart-pointer
// type, so that tests on the project's own base classes can use it too.
#pragma once

#include <windows.h>

// Loads the library once per process.
HMODULE TwLibrary();

// Creates an object through the library's own class factory (no registration needed).
HRESULT TwCreate(REFCLSID clsid, REFIID iid, void** out);
