#include "app/graphs/stereo_graph.h"

#include "app/graphs/portable/stereo_video_format.h"

TStereoGraph::TStereoGraph() = default;

std::wstring TStereoGraph::GetMediaTypeText(const AM_MEDIA_TYPE& mediaType) {
    if (IsEqualGUID(mediaType.formattype, FORMAT_StereoVideo)) {
        // The block comes from an outside filter: read only within cbFormat.
        auto format = twgraphs::ReadStereoVideoFormat(mediaType.pbFormat, mediaType.cbFormat);
        if (format) return twgraphs::StereoVideoFormatText(*format);
    }
    return TGraph::GetMediaTypeText(mediaType);
}
