// FrameMetadata: what a tape recorded with one frame, as the Metadata Reader answers it. Plain
// fixed-width fields, no Windows type, so that the portable parsers share the record.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct FrameMetadata {
    int64_t Key;            // sample start time (100 ns); in auxiliary records the packet's time stamp
    uint8_t Day;            // recording date: day 1..31, month 1..12, four-digit year (0 when unknown)
    uint8_t Month;
    uint16_t Year;
    uint8_t TimecodeFrames;
    uint8_t RecordingSeconds;
    uint8_t RecordingMinutes;
    uint8_t RecordingHours;
    uint8_t TimecodeSeconds;
    uint8_t TimecodeMinutes;
    uint8_t TimecodeHours;
    uint8_t Zero;
    int32_t RecordingBreak;  // 1: a new recording starts at this frame
};

static_assert(sizeof(FrameMetadata) == 24, "FrameMetadata is a 24-byte record");
static_assert(offsetof(FrameMetadata, TimecodeFrames) == 12 && offsetof(FrameMetadata, RecordingBreak) == 20,
              "FrameMetadata field offsets");
