// COM server of the elevated install object "TwinloomElevated.dll".
#include "baseclasses/streams.h"
#include "outside/elevated_install/elevated_install.h"

// The base classes' class factory code finds this table by its global name. The two null entries
// mean no init routine and no filter registration data.
CFactoryTemplate g_Templates[] = {
    {L"Twinloom install object", &CLSID_TwinloomElevated, CTwinloomElevated::CreateInstance, nullptr, nullptr},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);

STDAPI DllRegisterServer() { return AMovieDllRegisterServer2(TRUE); }
STDAPI DllUnregisterServer() { return AMovieDllRegisterServer2(FALSE); }
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) { return AMovieDllGetClassObject(rclsid, riid, ppv); }
STDAPI DllCanUnloadNow() { return AMovieDllCanUnloadNow(); }

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    // DllEntryPoint stores the instance in g_hInst, which ModuleFolder needs to find this module's
    // path.
    return DllEntryPoint(instance, reason, reserved);
}
