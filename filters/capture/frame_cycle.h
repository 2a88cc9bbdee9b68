// The capture filter's frame cycle: one stereo frame at a time from a left and a right sample. It
// takes the outputs' buffers for a frame, holds them while the pairing decides which samples form
// the frame, paces the faster input, stamps the output samples, composes each eye into its
// output's buffer and delivers the frame.
//
// Locks (a role of CTW; see the role notes in tw_filter.h):
// - the frame in progress (held buffers, pairing, frame placement, frame time, format-change flag)
//   is guarded by the receive lock: ProcessSample, FollowInputFormat and Stop are called with it held;
// - pacing is shared with the streaming threads before their receive lock: WaitForPacing runs
//   without a lock, holds and releases happen under the receive lock, ResumeInput may run anywhere;
// - the statistics are atomics, read and reset from any thread;
// - the levels table is rebuilt under the filter lock and read by composition without it.
#pragma once

#include <atomic>
#include <cstdint>

#include "baseclasses/streams.h"
#include "filters/capture/slice_pool.h"
#include "filters/capture/tw_settings.h"
#include "pairing/frame_pairing.h"
#include "pairing/tape_pairing.h"
#include "picture/levels_table.h"

class CTW;

// Counters of the configuration interface's statistics.
struct FrameStatistics {
  std::atomic<LONG> framesProcessed{0};
  std::atomic<LONG> framesDropped[2] = {};
  std::atomic<int64_t> lastSampleTime[2] = {};
};

class FrameCycle {
 public:
  explicit FrameCycle(CTW& filter);
  ~FrameCycle();
  FrameCycle(const FrameCycle&) = delete;
  FrameCycle& operator=(const FrameCycle&) = delete;

  // Makes the pacing events (one manual-reset event per input, created open).
  HRESULT Create();

  // Before the side's receive lock: waits while the pairing holds this input back.
  void WaitForPacing(int side);
  // Lets a paced input go on at once.
  void ResumeInput(int side);
  void ResumeInputs();

  // One accepted sample of a side; under the receive lock.
  HRESULT ProcessSample(int side, IMediaSample* sample, bool hasArrival, DWORD arrivalMs);

  // Pause from Stopped: under the filter lock, before the pins go active. Starts the workers that
  // share the rows of the heavy pixel kernels.
  void Start();
  // Stop: under the filter lock and the receive lock, after the outputs went inactive. The frame in
  // progress is given up and the inputs are released; the next run counts left samples afresh.
  // The workers end (no streaming thread composes any more).
  void Stop();

  // An input connected: an interlace-only change of "Input 1"'s format may be followed once.
  void AllowInterlaceAdoption() { m_interlaceAdoption = true; }

  // Under the filter lock, whenever gamma or the levels change.
  void RebuildLevels(const TWSettings& settings);

  const FrameStatistics& Statistics() const { return m_statistics; }
  void ResetStatistics();

 private:
  HRESULT AbandonFrame(HRESULT hr);
  void ReleaseFrameInProgress();
  // Takes one buffer per active output for a new frame and fixes the frame's placement. A frame
  // whose layout cannot be composed takes no buffer (E_UNEXPECTED); "Output 1" without a buffer
  // gives up the frame.
  HRESULT StartFrame(IMediaSample* input);
  void ApplyPacing(const tw::PairingOutcome& outcome);
  // Tape mode: follows the side's position since its last break and runs the desync test; whether
  // the sample may pair as a tape (tape_tracking.cpp).
  bool TrackTape(int side, REFERENCE_TIME start, REFERENCE_TIME stop);
  // The side's deck answers get_Mode with S_OK and play.
  bool TapePlays(int side);
  HRESULT GetOutputBuffer(int index, IMediaSample* input, IMediaSample** out);
  void FollowInputFormat(int side, IMediaSample* sample);
  void FollowFormatChange();
  void PrepareOutputSample(int index, IMediaSample* input);
  HRESULT DeliverOutputFrame();
  // Writes the eye into its output's frame (frame_composition.cpp); false when the pictures do not
  // fit (the eye is dropped).
  bool ComposeEye(int eye, IMediaSample* sample);

  CTW& m_filter;

  // Pacing: the events are set while a side may go on; timeouts are the hold's wait in ms.
  HANDLE m_pacingEvents[2] = {};
  std::atomic<DWORD> m_pacingTimeouts[2] = {};
  // Whether a side's pacing event is known to be set: spares the event calls that change nothing.
  // Set before the event is set and cleared after it is reset, so "open" always means set.
  std::atomic<bool> m_pacingOpen[2] = {true, true};

  // The frame in progress.
  IMediaSample* m_heldOutputSamples[2] = {};
  bool m_outputBuffersTaken = false;
  LONG m_leftSampleCount = 0;
  tw::FramePairing m_pairing;
  // Each tape's position since its last recording break; the records themselves are the tape
  // synchronisation's (its recording-start records).
  int32_t m_tapeCounters[2] = {0, 0};
  int m_frameLayout = 0;  // layout and swap of the frame in progress, taken with its buffers
  bool m_frameSwapEyes = false;
  // Frame time stamped on untimed samples: fixed by the first one for the life of the filter.
  REFERENCE_TIME m_untimedFrameTime = 0;
  bool m_formatChange = false;
  std::atomic<bool> m_interlaceAdoption{true};

  FrameStatistics m_statistics;
  tw::LevelsTablePair m_levels;
  // Used by composition under the receive lock; started and ended with the stream.
  CSlicePool m_slicePool;
};
