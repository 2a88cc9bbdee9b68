// Twinloom.exe: the control application.
#include <objbase.h>

#include <memory>

#include "app/ui/main_form.h"
#include "app/winkit/application.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // COM must be ready before the forms are built, since they create COM objects. A failed
    // initialization needs no CoUninitialize, so this path returns directly.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES | ICC_BAR_CLASSES | ICC_TAB_CLASSES};
    InitCommonControlsEx(&controls);
    int exitCode = 0;
    try {
        Application().Title = L"Twinloom";
        auto mainForm = std::make_unique<TMainForm>();
        Application().SetMainForm(mainForm.get());
        auto properties = std::make_unique<TPropertiesForm>(mainForm.get());
        mainForm->PropertiesForm = properties.get();
        // A start-up that already asked to end (the library is missing) shows no window.
        if (!Application().Terminated()) mainForm->Show();
        Application().Run();
        // The pointer is cleared before its form is freed, so the main form cannot reach a dead
        // window. Both forms are gone before CoUninitialize, as their COM references must be.
        mainForm->PropertiesForm = nullptr;
        properties.reset();
        mainForm.reset();
    } catch (...) {
        Application().HandleException();
        exitCode = 1;
    }
    CoUninitialize();
    return exitCode;
}
