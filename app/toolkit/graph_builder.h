// The category graph builder: renders a pin (or a file) by trying known kinds of filters category by
// category, and writes every attempt to the debug log. The graph manager's own intelligent connect is
// used where a category allows intermediate filters and when no category helps.
//
// Every filter chain it builds is bounded: at most kMaxChainFilters filters on one path and no class
// twice on a path, whatever filters a caller puts into the categories.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/toolkit/base_graph_builder.h"
#include "app/toolkit/filter_category.h"

class TGraphBuilder : public TBaseGraphBuilder {
public:
    static constexpr size_t kMaxChainFilters = 8;

    // The 20 categories with their extensions and flags and no filters; call FillCategories before use
    // (a category a caller has filled first is left alone).
    TGraphBuilder();

    HRESULT RenderFile(const std::wstring& fileName, IGraphBuilder* graphBuilder, ComPtr<IBaseFilter>& source) override;
    HRESULT RenderPin(IPin* pin, IGraphBuilder* graphBuilder) override;
    bool ConnectWithEffectFilter(IPin* outPin, IPin* inPin, IGraphBuilder* graphBuilder, int category) override;
    void FillCategories() override;

    TFilterCategory& GetCategory(int index) { return *Categories.at(static_cast<size_t>(index)); }
    // A new list of the category's media types, in table order.
    static TDSMediatypeList GetCategoryMediaTypes(int category);

private:
    // path: the class identifiers of the filters between the first pin and outPin.
    HRESULT RenderPinRecursive(IPin* outPin, IGraphBuilder* graphBuilder, IFilterGraph* graph,
                               std::vector<std::wstring>& path);
    // One candidate of a category for outPin; true when it connected (its outputs then rendered).
    bool TryCandidate(const TDSFilter& candidate, const TFilterCategory& category, int pass, IPin* outPin,
                      IGraphBuilder* graphBuilder, IFilterGraph* graph, std::vector<std::wstring>& path, HRESULT& result);
    void TryEffectFilters(IPin* outPin, IPin* inPin, IFilterGraph* graph, const TFilterCategory& category,
                          ComPtr<IPin>& found, size_t depth);
    bool AddSourceFilter(const std::wstring& fileName, IFilterGraph* graph, ComPtr<IBaseFilter>& filter);

    std::vector<std::unique_ptr<TFilterCategory>> Categories;
};
