// The dialogs that are not built yet: each answers as if the user had cancelled it.
#include "app/ui/application_dialogs.h"

bool ExecuteConfigWizard(TTwinloomConfig&) { return false; }
bool ExecuteRecordDialog(HWND, ICaptureGraphBuilder2*, ComPtr<IPin>&, std::wstring&) { return false; }
