/*
 * Translates between DirectShow media types and the plain format fields that the rules in tw work
 * on. The checks read a type's header, name its subtype as a colour space and leave the verdict to
 * those rules; BuildOutputType goes the other way and fills a media type from parameters and a
 * position. Apart from one constant subtype built on first use, the functions keep no state and
 * can be called in any order.
 */
#include "filters/capture/output_formats.h"

#include "formats/format_rules.h"

namespace {

constexpr DWORD kHdycFourCC = MAKEFOURCC('H', 'D', 'Y', 'C');

// FOURCCMap puts the code into the first 32 bits of the GUID, which is the part that IsHdyc
// compares.
const FOURCCMap& HdycSubtype() {
  static const FOURCCMap subtype(kHdycFourCC);
  return subtype;
}

// Only the first 32 bits of an HDYC subtype are compared.
bool IsHdyc(const GUID& subtype) { return subtype.Data1 == kHdycFourCC; }

}  // namespace

int SubtypeColorspace(const GUID& subtype) {
  if (subtype == MEDIASUBTYPE_UYVY) return TWColorspace_UYVY;
  if (subtype == MEDIASUBTYPE_YUY2) return TWColorspace_YUY2;
  if (IsHdyc(subtype)) return TWColorspace_HDYC;
  if (subtype == MEDIASUBTYPE_RGB24) return TWColorspace_RGB24;
  if (subtype == MEDIASUBTYPE_RGB32) return TWColorspace_RGB32;
  return tw::kNoColorspace;
}

// The cast is reached only when the format type matches and VideoBitmapHeader has accepted the
// block. The result points into the type's own format block: writing through it changes the type,
// and it is invalid once that block is freed or replaced.
VIDEOINFOHEADER2* VideoInfo2Header(const AM_MEDIA_TYPE* type) {
  if (!type || type->formattype != FORMAT_VideoInfo2 || !VideoBitmapHeader(type)) return nullptr;
  return reinterpret_cast<VIDEOINFOHEADER2*>(type->pbFormat);
}

REFERENCE_TIME VideoFrameTime(const AM_MEDIA_TYPE* type) {
  tw::VideoFormatFields fields;
  return ReadVideoFormat(type, &fields) ? fields.AvgTimePerFrame : 0;
}

int64_t VideoImageBytes(const AM_MEDIA_TYPE* type) {
  tw::VideoFormatFields fields;
  return ReadVideoFormat(type, &fields) ? tw::ImageBytes(fields.Bitmap) : 0;
}

HRESULT CheckInputType(const AM_MEDIA_TYPE* type, const TWSettings& settings) {
  tw::VideoFormatFields fields;
  // The null test must stay first, since the other conditions read through the pointer.
  if (!type || type->majortype != MEDIATYPE_Video || !ReadVideoFormat(type, &fields)) return E_FAIL;
  const tw::EyeFormat eye{settings.Width, settings.Height, settings.Colorspace, settings.BitsPerPixel};
  return tw::InputFormatAccepted(fields.Bitmap, SubtypeColorspace(type->subtype), eye) ? S_OK : E_FAIL;
}

HRESULT CheckOutputType(const AM_MEDIA_TYPE* type, const TWSettings& settings, int outputHeight) {
  tw::VideoFormatFields fields;
  if (!type || type->majortype != MEDIATYPE_Video || !ReadVideoFormat(type, &fields)) return E_FAIL;
  return tw::OutputFormatAccepted(fields.Bitmap, SubtypeColorspace(type->subtype), settings.Colorspace,
                                  settings.BitsPerPixel, outputHeight)
             ? S_OK
             : E_FAIL;
}

int OutputTypeCount(int colorspace) { return colorspace == TWColorspace_HDYC ? 4 : 2; }

HRESULT BuildOutputType(const OutputTypeParams& p, int position, CMediaType* type) {
  if (!type) return E_POINTER;
  if (position < 0) return E_INVALIDARG;
  // VFW_S_NO_MORE_ITEMS is a success code, so a caller has to compare with S_OK; SUCCEEDED would
  // take an unfilled type for an offer.
  if (position >= OutputTypeCount(p.colorspace)) return VFW_S_NO_MORE_ITEMS;

  GUID subtype;
  DWORD compression;
  switch (p.colorspace) {
    case TWColorspace_UYVY: subtype = MEDIASUBTYPE_UYVY; compression = MAKEFOURCC('U', 'Y', 'V', 'Y'); break;
    case TWColorspace_YUY2: subtype = MEDIASUBTYPE_YUY2; compression = MAKEFOURCC('Y', 'U', 'Y', '2'); break;
    case TWColorspace_HDYC:
      // Positions 0 and 1 offer HDYC, 2 and 3 the same picture as UYVY. Position 2, for example,
      // is UYVY with a VIDEOINFOHEADER2.
      if (position < 2) {
        subtype = HdycSubtype();
        compression = kHdycFourCC;
      } else {
        subtype = MEDIASUBTYPE_UYVY;
        compression = MAKEFOURCC('U', 'Y', 'V', 'Y');
      }
      break;
    case TWColorspace_RGB24: subtype = MEDIASUBTYPE_RGB24; compression = BI_RGB; break;
    case TWColorspace_RGB32: subtype = MEDIASUBTYPE_RGB32; compression = BI_RGB; break;
    default: return E_FAIL;
  }
  // The size stays in 64 bits until it has been compared with INT32_MAX, so the casts to 32 bits
  // further down lose nothing.
  const int64_t imageBytes = tw::DibImageBytes(p.width, p.height, p.bitsPerPixel);
  if (p.width <= 0 || p.height <= 0 || imageBytes > INT32_MAX) return E_FAIL;

  const bool info2 = position % 2 == 0;
  const ULONG formatSize = info2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
  BYTE* format = type->AllocFormatBuffer(formatSize);
  if (!format) return E_OUTOFMEMORY;
  // Fields that are not assigned below, such as the bit error rate and the palette counts, must
  // read as zero.
  ZeroMemory(format, formatSize);

  RECT rect = {0, 0, p.width, p.height};
  // The frame time is in units of 100 ns, hence the factor 10000000. At 16 bits, 720 x 576 and
  // 400000 (25 frames a second) this gives 165888000 bits a second. Widening the first factor
  // keeps the whole product in 64 bits, and a frame time of 0 gives rate 0 instead of a division
  // by zero.
  const DWORD bitRate =
      p.framerate ? static_cast<DWORD>(int64_t{p.bitsPerPixel} * p.width * p.height * 10000000 / p.framerate) : 0;
  BITMAPINFOHEADER* header;
  if (info2) {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER2*>(format);
    vih->rcSource = vih->rcTarget = rect;
    vih->dwBitRate = bitRate;
    vih->AvgTimePerFrame = p.framerate;
    vih->dwInterlaceFlags = p.interlaceFlags;
    vih->dwCopyProtectFlags = p.copyProtectFlags;
    vih->dwPictAspectRatioX = p.aspectX;
    vih->dwPictAspectRatioY = p.aspectY;
    header = &vih->bmiHeader;
  } else {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(format);
    vih->rcSource = vih->rcTarget = rect;
    vih->dwBitRate = bitRate;
    vih->AvgTimePerFrame = p.framerate;
    header = &vih->bmiHeader;
  }
  header->biSize = sizeof(BITMAPINFOHEADER);
  header->biWidth = p.width;
  header->biHeight = p.height;  // positive: RGB is bottom-up
  header->biPlanes = 1;
  header->biBitCount = static_cast<WORD>(p.bitsPerPixel);
  header->biCompression = compression;
  header->biSizeImage = static_cast<DWORD>(imageBytes);

  type->SetType(&MEDIATYPE_Video);
  type->SetSubtype(&subtype);
  type->SetFormatType(info2 ? &FORMAT_VideoInfo2 : &FORMAT_VideoInfo);
  type->SetTemporalCompression(FALSE);
  // A non-zero size also marks the samples as fixed in size.
  type->SetSampleSize(header->biSizeImage);
  return S_OK;
}
