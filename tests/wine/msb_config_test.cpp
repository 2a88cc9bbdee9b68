// IMSBConfig of the Media Sample Buffer: defaults, errors, the settable window, pool sizing.
#include "aux_graph.h"
#include "shared/msb_config.h"
#include "shared/tw_guids.h"

namespace twtest {
namespace {

// 300 x 240 YUY2: 144000 bytes, the size of a DV frame.
CMediaType Frame144000() {
    return MakeVideoType(MEDIASUBTYPE_YUY2, 300, 240, 16, MAKEFOURCC('Y', 'U', 'Y', '2'));
}

TEST(MSBConfig, DefaultsAndErrors) {
    ComPtr<IMSBConfig> config = TwCreate<IMSBConfig>(CLSID_MSB);
    ASSERT_TRUE(config);

    const struct {
        int code;
        int value;
    } defaults[] = {{MSBParam_MaxBuffers, 100},  {MSBParam_BufferBudget, 100000000}, {MSBParam_BufferCount, 0},
                    {MSBParam_BuffersInUse, 0}, {MSBParam_WaitWhenFull, 1},         {MSBParam_DroppedSamples, 0}};
    for (const auto& d : defaults) EXPECT_EQ(d.value, MSBParameter(config.Get(), d.code)) << "code " << d.code;

    int value = 0;
    EXPECT_EQ(E_POINTER, config->GetParameter(MSBParam_MaxBuffers, nullptr));
    // The values -1 and 6 lie just outside the known codes on either side, and both are refused
    // for reading and for writing.
    for (int code : {-1, 6, 1000}) EXPECT_EQ(E_UNEXPECTED, config->GetParameter(code, &value)) << code;
    // The two buffer counts and the dropped-sample count can be read but not set. The casts give
    // the braced list one common element type.
    for (int code : {int(MSBParam_BufferCount), int(MSBParam_BuffersInUse), int(MSBParam_DroppedSamples), -1, 6}) {
        EXPECT_EQ(E_UNEXPECTED, config->SetParameter(code, 5)) << code;
    }

    // A switch is stored as 0 or 1, so the 7 written here reads back as 1.
    EXPECT_EQ(S_OK, config->SetParameter(MSBParam_WaitWhenFull, 7));
    EXPECT_EQ(1, MSBParameter(config.Get(), MSBParam_WaitWhenFull));
    EXPECT_EQ(S_OK, config->SetParameter(MSBParam_WaitWhenFull, 0));
    EXPECT_EQ(0, MSBParameter(config.Get(), MSBParam_WaitWhenFull));
    EXPECT_EQ(S_OK, config->SetParameter(MSBParam_MaxBuffers, 50));
    EXPECT_EQ(50, MSBParameter(config.Get(), MSBParam_MaxBuffers));

    // The argument 1 is refused, while 0 succeeds even on a filter that has never been connected.
    EXPECT_EQ(E_FAIL, config->Flush(1));
    EXPECT_EQ(S_OK, config->Flush(0));
}

// The first pause with a connected input is the turning point: until then parameters can be set,
// and from then on they are fixed, even after a stop.
TEST(MSBConfig, ParametersAreSettableOnlyUntilTheFirstPauseMakesThePool) {
    FilterGraph3 g(CLSID_MSB, SourceOf(Frame144000()));
    ComPtr<IMSBConfig> config = MSBConfigOf(g.filter.Get());

    // Paused with nothing connected: no pool yet, still settable.
    ASSERT_EQ(S_OK, g.filter->Pause());
    // The filter is paused and stopped directly, not through the graph, because nothing is
    // connected yet.
    ASSERT_EQ(S_OK, g.filter->Stop());
    EXPECT_EQ(0, MSBParameter(config.Get(), MSBParam_BufferCount));
    EXPECT_EQ(S_OK, config->SetParameter(MSBParam_BufferBudget, 7000000));

    ASSERT_EQ(S_OK, g.Connect());
    EXPECT_EQ(S_OK, config->SetParameter(MSBParam_MaxBuffers, 60));
    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    // The budget set before connecting still counts: 7000000 / 144000 is 48.6, cut to 48, which is
    // below the limit of 60.
    EXPECT_EQ(48, MSBParameter(config.Get(), MSBParam_BufferCount));
    for (int code : {int(MSBParam_MaxBuffers), int(MSBParam_BufferBudget), int(MSBParam_WaitWhenFull)}) {
        // The value 10 would be accepted before the pool exists, so the refusal comes from the
        // state and not from the value.
        EXPECT_EQ(E_UNEXPECTED, config->SetParameter(code, 10)) << code;
    }
    EXPECT_EQ(60, MSBParameter(config.Get(), MSBParam_MaxBuffers));

    // Stop undoes nothing: the pool keeps its size.
    ASSERT_EQ(S_OK, g.control->Stop());
    EXPECT_EQ(48, MSBParameter(config.Get(), MSBParam_BufferCount));
    EXPECT_EQ(E_UNEXPECTED, config->SetParameter(MSBParam_MaxBuffers, 10));
}

struct SizingCase {
    const char* name;
    int budget;
    int maxBuffers;
    CMediaType type;
    int expected;
};

TEST(MSBConfig, PoolIsSizedFromBudgetAndSampleSize) {
    // A sample size of 0 leaves nothing to divide the budget by, so the pool size has to come from
    // the count limit alone.
    CMediaType variable = Frame144000();
    variable.SetVariableSize();
    variable.lSampleSize = 0;
    // The whole part of budget / 144000 is cut to the count limit and then raised to at least 1. A
    // budget of 100000000 gives 694, cut to 100; 100000 gives 0, raised to 1; and a limit of 0
    // also ends at 1.
    const SizingCase cases[] = {
        {"budget for 48 samples", 7000000, 100, Frame144000(), 48},
        {"count limit below the budget", 100000000, 100, Frame144000(), 100},
        {"budget below one sample", 100000, 100, Frame144000(), 1},
        {"budget for exactly two", 288000, 100, Frame144000(), 2},
        {"count limit of 0", 7000000, 0, Frame144000(), 1},
        {"variable-size samples use the count limit", 7000000, 30, variable, 30},
    };
    for (const SizingCase& c : cases) {
        SCOPED_TRACE(c.name);
        PushSourceConfig source = SourceOf(c.type);
        // The buffer size is stated outright because the variable-size type cannot supply it.
        source.bufferSize = 144000;
        FilterGraph3 g(CLSID_MSB, source);
        ComPtr<IMSBConfig> config = MSBConfigOf(g.filter.Get());
        // Both parameters must be set before the Pause below, which makes the pool and locks them.
        ASSERT_EQ(S_OK, config->SetParameter(MSBParam_BufferBudget, c.budget));
        ASSERT_EQ(S_OK, config->SetParameter(MSBParam_MaxBuffers, c.maxBuffers));
        ASSERT_EQ(S_OK, g.Connect());
        ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
        EXPECT_EQ(c.expected, MSBParameter(config.Get(), MSBParam_BufferCount));
        EXPECT_EQ(0, MSBParameter(config.Get(), MSBParam_BuffersInUse));
    }
}

}  // namespace
}  // namespace twtest
