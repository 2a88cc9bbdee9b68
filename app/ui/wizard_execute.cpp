// The configuration wizard as the main window runs it: owned by the main window, its choices into
// the application's configuration object.
#include "app/ui/application_dialogs.h"
#include "app/ui/twinloom_config.h"
#include "app/ui/wizard_form.h"
#include "app/winkit/application.h"

bool ExecuteConfigWizard(TTwinloomConfig& config) {
    return ExecuteConfigWizard(config, Application().MainForm(), SystemCaptureDevices());
}
