/*
 * Shows the filters of a graph and describes the pins of the selected one. ShowFilterList runs the
 * form modally; Fill stores the graph, translates and lays out the form, lists the filters and
 * triggers the first selection. From then on a row number in the list is used directly as the
 * filter's index in the graph, so the graph's filters must keep their order while the form is
 * open.
 */
#include "app/ui/filter_list_form.h"

#include <algorithm>

#include "app/toolkit/filter_factory.h"
#include "app/toolkit/graph.h"
#include "app/toolkit/localization.h"
#include "app/ui/application_dialogs.h"
#include "app/ui/command_ids.h"

std::wstring FormatPinLine(const std::wstring& pattern, const std::wstring& pin, const std::wstring& filter,
                           const std::wstring& type) {
    std::wstring line;
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Only %1 to %3 count as placeholders; a lone % at the end or a %4 is copied as it stands.
        // With pin "Output", filter "Renderer" and type " (RGB)", the pattern "%1 connected to
        // %2%3" gives "Output connected to Renderer (RGB)".
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] >= L'1' && pattern[i + 1] <= L'3') {
            const std::wstring* values[] = {&pin, &filter, &type};
            line += *values[pattern[i + 1] - L'1'];
            ++i;
        } else {
            line += pattern[i];
        }
    }
    return line;
}

TFilterListForm::TFilterListForm() : TForm(nullptr, TW_CLASS_FILTER_LIST_FORM) {
    Tag = kFormTag;
    SetCaption(L"Filters");
    SetBorderStyle(bsDialog);
    Position = poScreenCenter;
    SetClientSize(Scale(400), Scale(370));
    Label1 = new TLabel(this, L"Used filters:");
    Label1->SetBounds(Scale(8), Scale(8), Scale(200), Scale(13));
    FilterListBox = new TListBox(this);
    FilterListBox->SetControlId(idFilterListBox);
    FilterListBox->SetBounds(Scale(8), Scale(24), Scale(384), Scale(134));
    FilterListBox->OnClick = [this] { FilterListBoxClick(); };
    Label2 = new TLabel(this, L"Filter pins:");
    Label2->SetBounds(Scale(8), Scale(166), Scale(200), Scale(13));
    PinsScrollBox = new TScrollBox(this);
    PinsScrollBox->SetBorderless(true);
    PinsScrollBox->SetBounds(Scale(8), Scale(182), Scale(384), Scale(144));
    PinsLabel = new TLabel(PinsScrollBox, L"");
    PinsLabel->SetControlId(idFilterPinsLabel);
    PinsLabel->SetAutoSize(true);
    PinsLabel->SetBounds(0, 0, Scale(384), Scale(13));
    DetailsButton = new TButton(this, L"&Details...");
    DetailsButton->SetControlId(idFilterDetailsButton);
    DetailsButton->SetBounds(Scale(236), Scale(336), Scale(75), Scale(25));
    DetailsButton->OnClick = [this] { DetailsButtonClick(); };
    CloseButton = new TButton(this, L"&Close");
    CloseButton->SetControlId(idFilterCloseButton);
    CloseButton->SetBounds(Scale(317), Scale(336), Scale(75), Scale(25));
    CloseButton->SetCancel(true);
    CloseButton->ModalResult = mrCancel;
}

void TFilterListForm::LayoutButtons() {
    // The button grows to the left for a long translated caption and does not shrink below its
    // present width. At a scale of 1, a caption 80 wide needs 97, so the left edge moves to 317 -
    // 97 - 7 = 213.
    int width = std::max(DetailsButton->Width(), GetTextWidth(DetailsButton->Caption(), *this) + Scale(17));
    DetailsButton->SetBounds(CloseButton->Left() - width - Scale(7), DetailsButton->Top(), width,
                             DetailsButton->Height());
    // The client area follows from the controls: 2 * 8 + 384 = 400 wide and 361 + 9 = 370 high at
    // a scale of 1.
    SetClientSize(2 * FilterListBox->Left() + FilterListBox->Width(), CloseButton->Bottom() + Scale(9));
}

void TFilterListForm::FilterListBoxClick() {
    int index = FilterListBox->ItemIndex();
    // The index is negative when no row is selected, as in an empty list.
    if (index < 0 || !Graph) {
        PinsLabel->SetText(L"");
        return;
    }
    ComPtr<IBaseFilter> filter = Graph->GetFilter(index);
    DetailsButton->SetEnabled(filter && HasPropertyPages(filter.Get()));
    std::wstring text;
    // The patterns are translatable as whole sentences, so a translation may put the placeholders
    // in another order.
    const std::wstring connectedPattern = LocalizeString(kFormTag, 500, 0, L"%1 connected to %2%3");
    const std::wstring unconnectedPattern = LocalizeString(kFormTag, 501, 0, L"%1 not connected");
    int count = filter ? Graph->GetPinCount(filter.Get()) : 0;
    for (int i = 0; i < count; ++i) {
        ComPtr<IPin> pin = Graph->GetPin(filter.Get(), i);
        if (!pin) continue;
        std::wstring otherName;
        ComPtr<IPin> connectedPin;
        ComPtr<IBaseFilter> other;
        if (SUCCEEDED(Graph->GetConnectedFilter(pin.Get(), 0, connectedPin, other)) && other) {
            Graph->GetFilterName(other.Get(), otherName);
        }
        bool connected = false;
        std::wstring mediaText, name;
        Graph->GetPinDescription(pin.Get(), connected, mediaText, name);
        if (!text.empty()) text += L"\r";
        // The pin's own description decides which pattern is used, not whether the other filter
        // was found: if that lookup failed, the line still says connected, with an empty name.
        if (connected) {
            text += FormatPinLine(connectedPattern, name, otherName, mediaText.empty() ? L"" : L" (" + mediaText + L")");
        } else {
            text += FormatPinLine(unconnectedPattern, name, L"", L"");
        }
    }
    PinsLabel->SetText(text);
    // The label sizes itself to its text, so the scroll range can be worked out only after the new
    // text is set.
    PinsScrollBox->UpdateScrollRange();
}

void TFilterListForm::DetailsButtonClick() {
    int index = FilterListBox->ItemIndex();
    if (index < 0 || !Graph) return;
    ComPtr<IBaseFilter> filter = Graph->GetFilter(index);
    // The property pages are checked again here, so the handler does not rely on the button having
    // been disabled.
    if (filter && HasPropertyPages(filter.Get())) ShowPropertyPages(filter.Get(), Handle());
}

void TFilterListForm::Fill(TGraph& graph) {
    Graph = &graph;
    // Translation comes before the layout, because LayoutButtons measures the translated caption.
    LocalizeForm(*this);
    LayoutButtons();
    FilterListBox->Clear();
    int count = graph.GetFilterCount();
    for (int i = 0; i < count; ++i) {
        std::wstring name;
        ComPtr<IBaseFilter> filter = graph.GetFilter(i);
        // A filter that cannot be fetched still gets a row, with an empty name; leaving it out
        // would shift the later rows against the graph's indexes.
        if (filter) graph.GetFilterName(filter.Get(), name);
        FilterListBox->AddItem(name);
    }
    if (count > 0) FilterListBox->SetItemIndex(0);
    // Called directly to fill in the pins of the first filter, and to blank the pin text when the
    // graph has none.
    FilterListBoxClick();
}

void ShowFilterList(TGraph& graph) {
    // The form keeps a plain pointer to the graph; as it lives just for this modal call, the
    // caller's reference outlasts it.
    TFilterListForm form;
    form.Fill(graph);
    form.ShowModal();
}
