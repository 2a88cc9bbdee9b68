// TStereoGraph: the graph core with the text of the outside multi-view media type and the renderer
// fields of the viewing-method layer (which nothing in this system sets).
#pragma once

#include <string>

#include "app/graphs/graph_exceptions_stereo.h"
#include "app/graphs/portable/stereo_layouts.h"
#include "app/graphs/viewing_method_interfaces.h"
#include "app/toolkit/graph.h"

// {DAF77710-F288-4AC9-8A3A-F849613C3D4F}: the multi-view format of other stereo filters.
inline constexpr GUID FORMAT_StereoVideo = {0xDAF77710, 0xF288, 0x4AC9, {0x8A, 0x3A, 0xF8, 0x49, 0x61, 0x3C, 0x3D, 0x4F}};

class TStereoGraph : public TGraph {
public:
    TStereoGraph();

    // FORMAT_StereoVideo: "YUY2, 16 bpp, 2 x 1920 x 1080, 16:9"; a missing or short block, and every
    // other format type, the core's text.
    std::wstring GetMediaTypeText(const AM_MEDIA_TYPE& mediaType) override;

    // The viewing-method filter ("Prm.dll" in ComponentFolder) added as "Corvane Prismat".
    ComPtr<IBaseFilter> AddPrismat();
    ComPtr<IPRMConfig> GetPrismatConfig(IBaseFilter* filter);
    // A renderer of the kind and its input pin; kind 0 takes PreferredRendererKind.
    void AddRenderer(twgraphs::RendererKind kind, ComPtr<IBaseFilter>& filter, ComPtr<IPin>& inputPin);
    void AddRendererForMethod(int method, ComPtr<IBaseFilter>& filter, twgraphs::RendererKind& kind,
                              ComPtr<IPin>& inputPin);

    // The folder of the outside components, with a trailing backslash (the program's folder).
    std::wstring ComponentFolder;

    ComPtr<IBaseFilter> SavedRenderer;
    twgraphs::RendererKind SavedRendererKind = twgraphs::RendererKind::Automatic;
    bool Strict = false;
    twgraphs::RendererKind PreferredRendererKind = twgraphs::RendererKind::Automatic;
};
