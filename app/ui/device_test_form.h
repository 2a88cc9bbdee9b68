// A window that shows one capture device alone in the format chosen in the wizard, so that the user
// sees whether the device delivers it. The open windows are listed so that the wizard and the end of
// the program can close them.
#pragma once

#include <memory>

#include "app/ui/test_device_graph.h"
#include "app/winkit/containers.h"
#include "app/winkit/form.h"

class TTestDeviceForm : public TForm {
public:
    explicit TTestDeviceForm(TForm* owner);
    ~TTestDeviceForm() override;

    TPanel* Panel;
    std::unique_ptr<TTestWindowGraph> Graph;  // none until the window runs one

private:
    void FormResize();
};

// Opens, shows and runs a test window (owner: the main window); none when the graph cannot be
// opened or shown, after the warning "Testing the capture device failed!".
TTestDeviceForm* ShowTestDeviceWindow(const TWizardDevice& device, const TWizardFormat* format, TForm* owner);
// Closes the window when it is still open; a window the user closed already is ignored.
void CloseTestDeviceWindow(TTestDeviceForm* window);
// Closes every open test window (at the end of the program).
void CloseAllTestDeviceWindows();
// The open test windows, in the order they opened.
const std::vector<TTestDeviceForm*>& OpenTestWindows();
