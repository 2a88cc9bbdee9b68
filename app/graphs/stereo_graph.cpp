/*
 * Finds the program's own folder and puts the stereo media type into words, leaving other types to
 * the base graph.
 */
#include "app/graphs/stereo_graph.h"

#include "app/graphs/portable/stereo_video_format.h"

TStereoGraph::TStereoGraph() {
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring p(path, n < MAX_PATH ? n : 0);
    // With an empty path, npos + 1 wraps to 0 and the folder stays empty.
    ComponentFolder = p.substr(0, p.find_last_of(L"\\/") + 1);
}

std::wstring TStereoGraph::GetMediaTypeText(const AM_MEDIA_TYPE& mediaType) {
    if (IsEqualGUID(mediaType.formattype, FORMAT_StereoVideo)) {
        // The block comes from an outside filter: read only within cbFormat.
        auto format = twgraphs::ReadStereoVideoFormat(mediaType.pbFormat, mediaType.cbFormat);
        if (format) return twgraphs::StereoVideoFormatText(*format);
    }
    return TGraph::GetMediaTypeText(mediaType);
}
