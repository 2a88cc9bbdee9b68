#include "app/ui/test_device_graph.h"

#include "app/toolkit/filter_factory.h"
#include "app/winkit/com_cast.h"
#include "app/winkit/exception.h"
#include "shared/eff_config.h"
#include "shared/tw_guids.h"

namespace {

// Device, optional Enforce Format filter and renderer in one graph manager; the capture pin is
// rendered by the capture graph builder, which takes the Metadata Reader when the stream needs it.
class TDirectTestGraph : public TTestDeviceGraph {
public:
    ~TDirectTestGraph() override {
        if (m_control) m_control->Stop();
        if (m_window) {
            m_window->put_Visible(OAFALSE);
            m_window->put_Owner(0);
        }
    }

    void Open(const TWizardDevice& device, const TWizardFormat* format) override {
        OleCheck(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  m_graph.AsVoidOut()));
        OleCheck(CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER, IID_ICaptureGraphBuilder2,
                                  m_builder.AsVoidOut()));
        OleCheck(m_builder->SetFiltergraph(m_graph.Get()));
        ComPtr<IBaseFilter> source;
        if (!device.Moniker ||
            FAILED(device.Moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter, source.AsVoidOut())) || !source)
            throw Exception(L"Could not create capture device!");
        OleCheck(m_graph->AddFilter(source.Get(), device.Name.c_str()));

        ComPtr<IBaseFilter> enforce;
        if (format) {
            enforce = CreateFilterFromLibrary(FilterLibraryPath(), CLSID_EFF);
            ComPtr<IEFFConfig> config = InterfaceCast<IEFFConfig>(enforce.Get());
            if (config->SetFormat(format->Width, format->Height, format->BitCount, format->FourCC) != S_OK)
                throw Exception(L"Could not set format!");
            OleCheck(m_graph->AddFilter(enforce.Get(), L"Corvane Enforce Format Filter"));
        }
        ComPtr<IBaseFilter> reader = CreateFilterFromLibrary(FilterLibraryPath(), CLSID_MDR);
        OleCheck(m_graph->AddFilter(reader.Get(), L"Corvane Metadata Reader"));

        ComPtr<IPin> current;
        if (FAILED(m_builder->FindPin(source.Get(), PINDIR_OUTPUT, &PIN_CATEGORY_CAPTURE, &MEDIATYPE_Video, TRUE, 0,
                                      current.ReleaseAndGetAddressOf())) ||
            !current)
            throw Exception(L"Could not find capture output pin!");
        if (enforce) {
            ComPtr<IPin> input, output;
            m_builder->FindPin(enforce.Get(), PINDIR_INPUT, nullptr, nullptr, TRUE, 0, input.ReleaseAndGetAddressOf());
            m_builder->FindPin(enforce.Get(), PINDIR_OUTPUT, nullptr, nullptr, TRUE, 0, output.ReleaseAndGetAddressOf());
            if (!input || !output || FAILED(m_graph->Connect(current.Get(), input.Get())))
                throw Exception(L"Could not connect intermediate filter!");
            current = output;
        }
        if (FAILED(m_graph->Render(current.Get()))) throw Exception(L"Could not render capture device output!");
        if (!HasConnectedPin(reader.Get())) m_graph->RemoveFilter(reader.Get());
        m_control = InterfaceCast<IMediaControl>(m_graph.Get());
        OleCheck(m_graph->QueryInterface(IID_IVideoWindow, m_window.AsVoidOut()));
        OleCheck(m_graph->QueryInterface(IID_IBasicVideo, m_video.AsVoidOut()));
    }

    void SetVideoOwner(HWND owner) override {
        OleCheck(m_window->put_Owner(reinterpret_cast<OAHWND>(owner)));
        OleCheck(m_window->put_WindowStyle(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
        OleCheck(m_window->put_MessageDrain(reinterpret_cast<OAHWND>(owner)));
    }
    void GetVideoSize(int& width, int& height) override {
        long w = 0, h = 0;
        OleCheck(m_video->GetVideoSize(&w, &h));
        width = w;
        height = h;
    }
    void SetVideoPosition(int left, int top, int width, int height) override {
        OleCheck(m_window->SetWindowPosition(left, top, width, height));
    }
    void Run() override { OleCheck(m_control->Run()); }

private:
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<ICaptureGraphBuilder2> m_builder;
    ComPtr<IMediaControl> m_control;
    ComPtr<IVideoWindow> m_window;
    ComPtr<IBasicVideo> m_video;
};

TTestDeviceGraphFactory& Factory() {
    static TTestDeviceGraphFactory factory;
    return factory;
}

}  // namespace

std::unique_ptr<TTestDeviceGraph> CreateTestDeviceGraph() {
    if (Factory()) return Factory()();
    return std::make_unique<TDirectTestGraph>();
}

void SetTestDeviceGraphFactory(TTestDeviceGraphFactory factory) { Factory() = std::move(factory); }

std::wstring FilterLibraryPath() {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    folder.erase(folder.find_last_of(L'\\') + 1);
    return folder + L"Twinloom.dll";
}
