/*
 * Copies the persisted part of the settings into a record and back, and moves that record through
 * a stream. Write encodes the whole record into a buffer first and then sends it in pieces, while
 * Read gathers the same pieces before decoding them. Both walk tw::kPersistFieldSizes, so those
 * sizes together must not exceed the buffer's tw::kPersistRecordSize bytes.
 */
#include "filters/capture/tw_persist_record.h"

TWPersistRecord TWPersistRecord::From(const TWSettings& s) {
  TWPersistRecord r;
  r.Width = s.Width;
  r.Height = s.Height;
  r.Colorspace = s.Colorspace;
  r.BitsPerPixel = s.BitsPerPixel;
  // Framerate holds a duration in 100 ns units, not a rate: 400000 means 40 ms, or 25 frames per
  // second.
  r.Framerate = s.FrameTime;
  r.Gamma = s.Gamma;
  r.Sharpness = s.Sharpness;
  r.ProcessingReserved = s.ProcessingReserved;
  r.Whitelevel = s.Whitelevel;
  r.Blacklevel = s.Blacklevel;
  r.ConvertToITU = s.ConvertToITU;
  r.FlipLeftHorizontally = s.FlipLeftHorizontally;
  r.FlipLeftVertically = s.FlipLeftVertically;
  r.FlipRightHorizontally = s.FlipRightHorizontally;
  r.FlipRightVertically = s.FlipRightVertically;
  r.MirroringSuspended = s.MirroringSuspended;
  r.UseTimestamps = s.UseTimestamps;
  r.SynchronizeTapes = s.SynchronizeTapes;
  return r;
}

// Settings without a field here, such as Layout, OutputCount and the device names, keep their
// values in s. Nothing is validated on the way.
void TWPersistRecord::ApplyTo(TWSettings& s) const {
  s.Width = Width;
  s.Height = Height;
  s.Colorspace = Colorspace;
  s.BitsPerPixel = BitsPerPixel;
  s.FrameTime = Framerate;
  s.Gamma = Gamma;
  s.Sharpness = Sharpness;
  s.ProcessingReserved = ProcessingReserved;
  s.Whitelevel = Whitelevel;
  s.Blacklevel = Blacklevel;
  s.ConvertToITU = ConvertToITU;
  s.FlipLeftHorizontally = FlipLeftHorizontally;
  s.FlipLeftVertically = FlipLeftVertically;
  s.FlipRightHorizontally = FlipRightHorizontally;
  s.FlipRightVertically = FlipRightVertically;
  s.MirroringSuspended = MirroringSuspended;
  s.UseTimestamps = UseTimestamps;
  s.SynchronizeTapes = SynchronizeTapes;
}

// Processing values and flips are left out, so records differing only in Gamma still count as the
// same format.
bool TWPersistRecord::SameFormat(const TWSettings& s) const {
  return Width == s.Width && Height == s.Height && Colorspace == s.Colorspace &&
         BitsPerPixel == s.BitsPerPixel && Framerate == s.FrameTime;
}

HRESULT TWPersistRecord::Write(IStream* stream) const {
  uint8_t bytes[tw::kPersistRecordSize];
  tw::EncodePersistRecord(*this, bytes);
  size_t offset = 0;
  for (size_t size : tw::kPersistFieldSizes) {
    ULONG written = 0;
    HRESULT hr = stream->Write(bytes + offset, static_cast<ULONG>(size), &written);
    // A stream can report success for a short write, which would leave a truncated record behind.
    if (SUCCEEDED(hr) && written != size) hr = STG_E_WRITEFAULT;
    if (FAILED(hr)) return hr;
    offset += size;
  }
  return S_OK;
}

HRESULT TWPersistRecord::Read(IStream* stream, TWPersistRecord* out) {
  uint8_t bytes[tw::kPersistRecordSize];
  size_t offset = 0;
  for (size_t size : tw::kPersistFieldSizes) {
    ULONG read = 0;
    HRESULT hr = stream->Read(bytes + offset, static_cast<ULONG>(size), &read);
    if (SUCCEEDED(hr) && read != size) hr = STG_E_READFAULT;
    if (FAILED(hr)) return hr;
    offset += size;
  }
  TWPersistRecord r;
  // *out is assigned only after decoding succeeds, so a failed read leaves the caller's record
  // unchanged.
  if (!tw::DecodePersistRecord(bytes, sizeof bytes, &r)) return STG_E_READFAULT;
  *out = r;
  return S_OK;
}
