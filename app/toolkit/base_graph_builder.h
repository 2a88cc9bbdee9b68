// The interface through which a graph renders when a builder is lent to it.
#pragma once

#include <string>

#include "app/toolkit/toolkit_platform.h"

class TBaseGraphBuilder {
public:
    virtual ~TBaseGraphBuilder() = default;
    virtual HRESULT RenderFile(const std::wstring& fileName, IGraphBuilder* graphBuilder, ComPtr<IBaseFilter>& source) = 0;
    virtual HRESULT RenderPin(IPin* pin, IGraphBuilder* graphBuilder) = 0;
    virtual bool ConnectWithEffectFilter(IPin* outPin, IPin* inPin, IGraphBuilder* graphBuilder, int category) = 0;
    virtual void FillCategories() = 0;
};
