// The exceptions of the stereo, live, product and recording graphs and of the viewing-method layer.
// Each carries the message of the step that raises it.
#pragma once

#include "app/toolkit/graph_exceptions.h"

#define TW_GRAPH_EXCEPTION(name, base)   \
  class name : public base {             \
   public:                               \
    using base::base;                    \
  };

// Stereo graph.
TW_GRAPH_EXCEPTION(EStereoGraph, EDirectShowGraph)
TW_GRAPH_EXCEPTION(EAddRenderer, EStereoGraph)
TW_GRAPH_EXCEPTION(EAddPrismatFilter, EStereoGraph)
// Stereo playback graph.
TW_GRAPH_EXCEPTION(EStereoPlaybackGraph, EStereoGraph)
TW_GRAPH_EXCEPTION(EChangeStereoSettings, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(ERemoveFilter, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(ENoPRMOutput, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(ENoPRMInput, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(EConnectPRMInput, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(ENoVideoRenderer, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(ENoVideoRendererInput, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(EVideoRendererDisconnect, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(EVideoWindowProperty, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(EVideoWindowInterface, EDirectShowInterface)
TW_GRAPH_EXCEPTION(EPRMConfigInterface, EDirectShowInterface)
// Live capture graph.
TW_GRAPH_EXCEPTION(EStereoLivePlaybackGraph, EStereoPlaybackGraph)
TW_GRAPH_EXCEPTION(EEnumDevices, EStereoLivePlaybackGraph)
TW_GRAPH_EXCEPTION(ETwinloomNotConfigured, ECreateGraph)
// Product and recording graph.
TW_GRAPH_EXCEPTION(ETwinloomPlaybackGraph, EStereoLivePlaybackGraph)
TW_GRAPH_EXCEPTION(ETwinloomNotAvailable, ETwinloomPlaybackGraph)
TW_GRAPH_EXCEPTION(ETwinloomEncoderError, ETwinloomPlaybackGraph)

#undef TW_GRAPH_EXCEPTION
