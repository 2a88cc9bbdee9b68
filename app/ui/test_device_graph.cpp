/*
 * Builds a live preview graph for one capture device and offers it to the test window through a
 * replaceable interface. CreateTestWindowGraph asks the installed factory or, without one, returns
 * an adapter that converts the wizard's device and format and forwards each call to
 * TTestDeviceGraph. Its Open prepares the optional format filter and runs the base class's Open
 * with a temporary category builder in place.
 */
#include "app/ui/test_device_graph.h"

#include "app/toolkit/filter_factory.h"
#include "app/toolkit/graph_builder.h"
#include "app/winkit/com_cast.h"
#include "app/winkit/exception.h"
#include "shared/eff_config.h"
#include "shared/tw_guids.h"

void TTestDeviceGraph::Open(const TCaptureDevice& device, const TCaptureFormat* format) {
    ComPtr<IBaseFilter> enforce;
    std::wstring name;
    if (format) {
        enforce = CreateFilterFromLibrary(FilterLibraryPath(), CLSID_EFF);
        ComPtr<IEFFConfig> config = InterfaceCast<IEFFConfig>(enforce.Get());
        // Only S_OK counts; S_FALSE is treated as a refusal as well.
        if (config->SetFormat(format->Width, format->Height, format->BitCount, format->FourCC) != S_OK)
            throw Exception(L"Could not set format!");
        name = L"Corvane Enforce Format Filter";
    }
    // The category builder renders while the graph is built, and only then; it goes however the
    // build ends.
    auto builder = std::make_unique<TGraphBuilder>();
    builder->FillCategories();
    Builder = builder.get();
    try {
        TStereoLivePlaybackGraph::Open(device, enforce.Get(), name, false, nullptr);
    } catch (...) {
        // Builder is a raw pointer to the local object, so it is cleared on both ways out, before
        // that object is destroyed.
        Builder = nullptr;
        throw;
    }
    Builder = nullptr;
}

void TTestDeviceGraph::BuildCaptureGraph(const TCaptureFormat*) {
    ComPtr<IBaseFilter> reader = CreateFilterFromLibrary(FilterLibraryPath(), CLSID_MDR);
    AddFilter(reader.Get(), L"Corvane Metadata Reader");
    // The reader has to be in the graph already, so that rendering can route a matching stream
    // through it.
    TStereoLivePlaybackGraph::BuildCaptureGraph(nullptr);
    // If rendering made no use of the reader, it is taken out again.
    if (!HasConnectedPin(reader.Get())) RemoveFilter(reader.Get());
}

namespace {

class TLiveTestWindowGraph : public TTestWindowGraph {
public:
    void Open(const TWizardDevice& device, const TWizardFormat* format) override {
        TCaptureDevice captureDevice;
        captureDevice.Name = device.Name;
        captureDevice.Moniker = device.Moniker;
        if (format) {
            const TCaptureFormat captureFormat(format->FourCC, format->Width, format->Height, format->BitCount);
            m_graph.Open(captureDevice, &captureFormat);
        } else {
            m_graph.Open(captureDevice, nullptr);
        }
    }
    void SetVideoOwner(HWND owner) override { m_graph.SetVideoOwner(0, owner); }
    void GetVideoSize(int& width, int& height) override { m_graph.GetVideoSize(width, height); }
    void SetVideoPosition(int left, int top, int width, int height) override {
        m_graph.SetVideoPosition(0, left, top, width, height);
    }
    // Turns a failing result code into the exception the interface promises.
    void Run() override { OleCheck(m_graph.Run()); }

private:
    TTestDeviceGraph m_graph;
};

TTestWindowGraphFactory& Factory() {
    // Created on first use, so it is ready even when called during static initialization.
    static TTestWindowGraphFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<TTestWindowGraph> CreateTestWindowGraph() {
    if (Factory()) return Factory()();
    return std::make_unique<TLiveTestWindowGraph>();
}

void SetTestWindowGraphFactory(TTestWindowGraphFactory factory) { Factory() = std::move(factory); }

std::wstring FilterLibraryPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // Keeps the last backslash: "C:\App\x.exe" becomes "C:\App\".
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"Twinloom.dll";
}
