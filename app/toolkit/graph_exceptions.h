// The exceptions of failed graph operations. Each class has its fixed message; a class raised by
// several steps takes the step's message.
#pragma once

#include "app/winkit/exception.h"

class EDirectShow : public Exception {
public:
    using Exception::Exception;
};

class EDirectShowGraph : public EDirectShow {
public:
    using EDirectShow::EDirectShow;
};

class ENoGraph : public EDirectShowGraph {
public:
    ENoGraph() : EDirectShowGraph(L"No graph available!") {}
};

// Raised by the graphs that build a filter graph while they build it.
class ECreateGraph : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EAddFilter : public EDirectShowGraph {
public:
    explicit EAddFilter(const std::wstring& filterName)
        : EDirectShowGraph(L"Could not add '" + filterName + L"' to graph!") {}
};

class EEnumGraphFilters : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EEnumFilterPins : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EMediaSeeking : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EGetPosition : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class ESetPosition : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EGetDuration : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class ERot : public EDirectShowGraph {
public:
    using EDirectShowGraph::EDirectShowGraph;
};

class EDirectShowInterface : public EDirectShow {
public:
    using EDirectShow::EDirectShow;
};

// The graph core's own text; a graph that raises it for a step of its own may give that step's text.
class EMediaControlInterface : public EDirectShowInterface {
public:
    EMediaControlInterface() : EDirectShowInterface(L"Interface not available (IMediaControl)!") {}
    explicit EMediaControlInterface(std::wstring message) : EDirectShowInterface(std::move(message)) {}
};

class EMediaSeekingInterface : public EDirectShowInterface {
public:
    EMediaSeekingInterface() : EDirectShowInterface(L"Interface not available (IMediaSeeking)!") {}
};

class EBasicVideoInterface : public EDirectShowInterface {
public:
    EBasicVideoInterface() : EDirectShowInterface(L"Basic Video interface not available!") {}
};
