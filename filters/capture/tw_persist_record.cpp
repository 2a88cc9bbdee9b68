#include "filters/capture/tw_persist_record.h"

#include "filters/capture/tw_format_check.h"

namespace {

template <typename F>
HRESULT ForEachField(const TWPersistRecord& r, F&& f) {
  // Record order; every field little-endian, as the x86 layout of the integer.
  const void* fields[] = {&r.Width, &r.Height, &r.Colorspace, &r.BitsPerPixel, &r.Framerate,
                          &r.Gamma, &r.Sharpness, &r.ProcessingReserved, &r.Whitelevel,
                          &r.Blacklevel, &r.ConvertToITU, &r.FlipLeftHorizontally,
                          &r.FlipLeftVertically, &r.FlipRightHorizontally, &r.FlipRightVertically,
                          &r.MirroringSuspended, &r.UseTimestamps, &r.SynchronizeTapes};
  for (const void* field : fields) {
    ULONG size = field == &r.Framerate ? sizeof(int64_t) : sizeof(int32_t);
    HRESULT hr = f(const_cast<void*>(field), size);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

}  // namespace

TWPersistRecord TWPersistRecord::From(const TWSettings& s) {
  return {s.Width, s.Height, s.Colorspace, s.BitsPerPixel, s.Framerate, s.Gamma, s.Sharpness,
          s.ProcessingReserved, s.Whitelevel, s.Blacklevel, s.ConvertToITU,
          s.FlipLeftHorizontally, s.FlipLeftVertically, s.FlipRightHorizontally,
          s.FlipRightVertically, s.MirroringSuspended, s.UseTimestamps, s.SynchronizeTapes};
}

void TWPersistRecord::ApplyTo(TWSettings& s) const {
  s.Width = Width;
  s.Height = Height;
  s.Colorspace = Colorspace;
  s.BitsPerPixel = BitsPerPixel;
  s.Framerate = Framerate;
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

bool TWPersistRecord::SameFormat(const TWSettings& s) const {
  return Width == s.Width && Height == s.Height && Colorspace == s.Colorspace &&
         BitsPerPixel == s.BitsPerPixel && Framerate == s.Framerate;
}

bool TWPersistRecord::IsValid(int layout) const {
  return TWBitsPerPixel(Colorspace) != 0 && BitsPerPixel == TWBitsPerPixel(Colorspace) && Width >= 1 &&
         Height >= 1 && Framerate >= 0 && TWOutputFormatFits(Width, Height, Colorspace, BitsPerPixel, layout);
}

HRESULT TWPersistRecord::Write(IStream* stream) const {
  return ForEachField(*this, [stream](void* field, ULONG size) {
    ULONG written = 0;
    HRESULT hr = stream->Write(field, size, &written);
    if (SUCCEEDED(hr) && written != size) hr = STG_E_WRITEFAULT;
    return hr;
  });
}

HRESULT TWPersistRecord::Read(IStream* stream, TWPersistRecord* out) {
  TWPersistRecord r{};
  HRESULT hr = ForEachField(r, [stream](void* field, ULONG size) {
    ULONG read = 0;
    HRESULT hr = stream->Read(field, size, &read);
    if (SUCCEEDED(hr) && read != size) hr = STG_E_READFAULT;
    return hr;
  });
  if (SUCCEEDED(hr)) *out = r;
  return hr;
}
