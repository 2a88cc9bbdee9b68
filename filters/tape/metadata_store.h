// The Metadata Reader's memory of the newest frames: rings of DV records, MPEG-2 picture records
// and auxiliary records, the recording-break rule and the MPEG-2 picture timing. No lock and no
// Windows header: the filter guards one store with its metadata lock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "tape/dv_subcode.h"
#include "tape/mpeg2_pes.h"
#include "tape/tape_time.h"

namespace tw {

// A fixed ring that keeps the newest N records; only stored records are ever searched.
template <typename T, size_t N>
class RecordRing {
 public:
  void Push(const T& r) {
    m_slots[m_next] = r;
    m_next = (m_next + 1) % N;
    if (m_count < N) ++m_count;
  }
  size_t Count() const { return m_count; }
  // The k-th newest record, k < Count().
  const T& Newest(size_t k) const { return m_slots[(m_next + N - 1 - k) % N]; }
  // Slot index of the k-th newest record (ties among auxiliary records go to the lower slot).
  size_t SlotOfNewest(size_t k) const { return (m_next + N - 1 - k) % N; }
  const T& Slot(size_t i) const { return m_slots[i]; }
  // Whether slot i holds a stored record.
  bool Stored(size_t i) const { return m_count == N || i < m_next; }

 private:
  std::array<T, N> m_slots{};
  size_t m_next = 0;
  size_t m_count = 0;
};

struct PictureRecord {
  int64_t start = 0;  // 100 ns
  uint64_t pts = 0;   // 90 kHz, 0 when the sample carried none
  uint32_t temporalReference = 0;
  uint32_t codingType = 0;
};

// What the filter does with an MPEG-2 sample.
enum class PictureAction : uint8_t {
  Drop,        // not delivered: no frame time known yet
  ClearTimes,  // delivered without times: no picture in it
  SetTimes,    // delivered with start and stop
};
struct PictureTiming {
  PictureAction action = PictureAction::Drop;
  int64_t start = 0, stop = 0;  // 100 ns, for SetTimes
};

class MetadataStore {
 public:
  static constexpr size_t kDvRecords = 10;
  static constexpr size_t kPictureRecords = 20;
  static constexpr size_t kAuxRecords = 10;
  // The farthest an auxiliary record may lie from a picture's PTS: one second at 90 kHz.
  static constexpr uint64_t kAuxMatchTicks = 90000;
  // Auxiliary pictures of this coding type carry the auxiliary record's recording break: a new
  // recording starts a GOP with an I picture.
  static constexpr uint32_t kBreakCodingType = 1;

  // A DV frame with all three packs, under the sample's start time (0 when it has none).
  void StoreDv(int64_t start, const DvFrameFields& f);
  // Timing of one MPEG-2 sample from its scan; a picture is also stored.
  PictureTiming StorePicture(const PesScan& scan);
  void StoreAux(const AuxPacketFields& f);
  // After Pause or Stop: the next frame is not compared with the one before.
  void MarkFirstFrame() { m_firstFrame = true; }

  // The record of the sample that started at `start`: exact match among the stored DV records,
  // or (MPEG-2) the picture of that start with the auxiliary record nearest its PTS.
  bool Lookup(bool mpeg2, int64_t start, FrameMetadata* out) const;

  TimecodeRate Rate() const { return m_rate; }
  std::optional<uint32_t> FrameTime() const { return m_frameTime ? std::optional<uint32_t>(m_frameTime) : std::nullopt; }

 private:
  // Fills the break flag from the previous record's recording time and timecode; `breakRule`
  // tells whether a frame-count step of `step` with a time jump counts as a break.
  template <typename BreakRule>
  void Compare(FrameMetadata& r, BreakRule breakRule);

  RecordRing<FrameMetadata, kDvRecords> m_dv;
  RecordRing<PictureRecord, kPictureRecords> m_pictures;
  RecordRing<FrameMetadata, kAuxRecords> m_aux;
  bool m_firstFrame = true;
  int32_t m_previousRecordingTime = 0;
  int32_t m_previousFrames = 0;
  TimecodeRate m_rate = TimecodeRate::Unknown;
  uint32_t m_frameTime = 0;  // 27 MHz ticks; 0 = not known
  int64_t m_gopBase = 0;
  int64_t m_highestPictureTime = 0;
};

}  // namespace tw
