// The dialogs the main window opens, each in a file of its own.
#pragma once

#include <string>

#include "app/toolkit/toolkit_platform.h"

class TGraph;
class TTwinloomConfig;

// The configuration wizard over config; true when the user finished it.
bool ExecuteConfigWizard(TTwinloomConfig& config);
// Shows the filters of graph and their pins, modally.
void ShowFilterList(TGraph& graph);
// The About box, built for the screen's resolution, modally.
void ShowAboutBox(const std::wstring& caption, const std::wstring& title, const std::wstring& version, HICON icon,
                  const std::wstring& webAddress, const std::wstring& notice);
// The recording dialog: the encoder and the file of a starting recording. False cancels it.
bool ExecuteRecordDialog(HWND owner, ICaptureGraphBuilder2* builder, ComPtr<IPin>& pin, std::wstring& fileName);
