// The filter list: every filter of a graph, the pins of the selected one with their connections and
// media types, and the property pages of a filter.
#pragma once

#include <string>

#include "app/winkit/containers.h"
#include "app/winkit/controls.h"
#include "app/winkit/form.h"

class TGraph;

class TFilterListForm : public TForm {
public:
    static constexpr int kFormTag = 108;

    TFilterListForm();

    TLabel* Label1;
    TListBox* FilterListBox;
    TLabel* Label2;
    TScrollBox* PinsScrollBox;
    TLabel* PinsLabel;
    TButton* DetailsButton;
    TButton* CloseButton;
    TGraph* Graph = nullptr;  // not owned

    // Lists the graph's filters in its order and selects the first.
    void Fill(TGraph& graph);
    void LayoutButtons();
    void FilterListBoxClick();
    void DetailsButtonClick();
};

// "%1 connected to %2%3" with each placeholder replaced wherever it stands, whatever its letter case,
// in one pass (a name that holds a placeholder stays as it is).
std::wstring FormatPinLine(const std::wstring& pattern, const std::wstring& pin, const std::wstring& filter,
                           const std::wstring& type);
