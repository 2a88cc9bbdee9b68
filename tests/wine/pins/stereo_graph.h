// The capture filter between two test sources and one or two recording sinks, in Wine's filter
// graph manager.
#pragma once

#include <gtest/gtest.h>

#include "baseclasses/streams.h"
#include "shared/tw_config.h"
#include "tests/fixtures/push_source.h"
#include "tests/fixtures/recording_sink.h"
#include "tests/wine/support/test_printers.h"

namespace twtest {

// The eye type a camera delivers for a colour space (VIDEOINFOHEADER, bottom-up RGB).
CMediaType EyeType(int colorspace, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame = 400000);

// The same picture as a VIDEOINFOHEADER2 type, with its picture aspect ratio and interlace flags.
void ToVideoInfo2(CMediaType& mt, DWORD aspectX = 0, DWORD aspectY = 0, DWORD interlaceFlags = 0);

// A source config whose samples carry no times.
PushSourceConfig UntimedSource();

// A fresh capture filter (settings key deleted) with its configuration interface.
struct CaptureFilter {
    ComPtr<IBaseFilter> filter;
    ComPtr<ITWConfig> config;

    CaptureFilter();
    ~CaptureFilter();
    IPin* Pin(const wchar_t* id);  // no reference added; the filter keeps its pins
    HRESULT SetFormat(int width, int height, int colorspace, int layout, REFERENCE_TIME frameTime = 400000);
    int Property(int type);

 private:
    ComPtr<IPin> m_pin;
};

struct StereoGraphConfig {
    int width = 16;  // one eye
    int height = 4;
    int colorspace = TWColorspace_UYVY;
    int layout = TWLayout_SideBySideLF;
    REFERENCE_TIME frameTime = 400000;
    int options = TWOption_UseTimestamps;  // TWProperty_Options
    int outputs = 1;                       // sinks to connect ("Output 1", then "~Output 2")
    const AM_MEDIA_TYPE* outputType = nullptr;  // proposed for "Output 1" (NULL: negotiated)
};

class StereoGraph {
public:
    explicit StereoGraph(const StereoGraphConfig& config, const PushSourceConfig& left = {},
                         const PushSourceConfig& right = {}, const RecordingSinkConfig& sink = {});
    ~StereoGraph();

    // Adds the filters and connects sources to "Input 1" and "Input 2" and sinks to the outputs.
    HRESULT Build();
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();

    // One frame from a source, pushed on the calling thread: the capture filter's answer.
    HRESULT Push(int side) { return sources[side]->Pin()->PushFrame(); }
    // Pushes left and right frames in turn; every answer must be S_OK.
    ::testing::AssertionResult PushPairs(int pairs);
    // The frames a sink recorded once at least `count` arrived (fewer after five seconds).
    std::vector<RecordedSample> WaitForFrames(size_t count, int sink = 0);

    CaptureFilter tw;
    ComPtr<PushSourceFilter> sources[2];
    ComPtr<RecordingSinkFilter> sinks[2];
    ComPtr<IGraphBuilder> graph;
    StereoGraphConfig config;

private:
    ComPtr<IMediaControl> Control();
};

// Checks that the bytes of one eye area of a recorded frame hold the Stereo pattern of eye and
// frame, with the given stride and area (in bytes from the frame's start).
::testing::AssertionResult EyeAreaHolds(const std::vector<BYTE>& frame, long stride, long areaOffset,
                                        long areaRowBytes, long rows, BYTE eye, long frameNumber);

}  // namespace twtest
