// Built while the application's graphs are not part of the build: the preview cannot be made.
#include "app/ui/preview_graph.h"

#include "app/winkit/exception.h"

std::unique_ptr<TPreviewGraph> CreateTwinloomPreviewGraph() {
    throw Exception(L"This build of Twinloom has no preview graph!");
}
