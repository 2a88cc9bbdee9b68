// Self-registration of the module's classes and filters.
#pragma once

#include "baseclasses/class_factory.h"

// HKCR\CLSID\{clsid}: default value szDescription; subkey szServerType with the
// file name as default and ThreadingModel.
STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = L"Both", LPCWSTR szServerType = L"InprocServer32");
// Removes HKCR\CLSID\{clsid} with its subkeys; a missing key is not an error.
STDAPI AMovieSetupUnregisterServer(CLSID clsServer);

// TRUE: every class of g_Templates gets its class key (module path from g_hInst,
// ThreadingModel "Both"), and every template with a setup record is registered with the
// filter mapper. A failure rolls back what was written and is returned.
// FALSE: the mirror image; what is not registered counts as removed.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);
