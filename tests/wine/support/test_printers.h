// How GoogleTest prints GUIDs and media types in failure messages and test names: by name where the
// tests know one, else in registry form; a FOURCC subtype by its four characters.
#pragma once

#include <windows.h>
#include <dshow.h>
#include <dvdmedia.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "shared/tw_guids.h"

namespace twprint {

// Holds the address of the GUID, so the table copies none of them.
struct NamedGuid {
  const GUID* guid;
  const char* name;
};

// Returns null for an unknown GUID, which lets GuidText go on to the other forms.
inline const char* KnownGuidName(const GUID& guid) {
  static const NamedGuid kNames[] = {
      {&GUID_NULL, "GUID_NULL"},
      {&MEDIATYPE_Video, "MEDIATYPE_Video"},
      {&MEDIATYPE_Audio, "MEDIATYPE_Audio"},
      {&MEDIATYPE_Interleaved, "MEDIATYPE_Interleaved"},
      {&MEDIATYPE_Stream, "MEDIATYPE_Stream"},
      {&MEDIASUBTYPE_RGB24, "MEDIASUBTYPE_RGB24"},
      {&MEDIASUBTYPE_RGB32, "MEDIASUBTYPE_RGB32"},
      {&MEDIASUBTYPE_RGB565, "MEDIASUBTYPE_RGB565"},
      {&MEDIASUBTYPE_PCM, "MEDIASUBTYPE_PCM"},
      {&FORMAT_VideoInfo, "FORMAT_VideoInfo"},
      {&FORMAT_VideoInfo2, "FORMAT_VideoInfo2"},
      {&FORMAT_WaveFormatEx, "FORMAT_WaveFormatEx"},
      {&FORMAT_DvInfo, "FORMAT_DvInfo"},
      {&FORMAT_None, "FORMAT_None"},
      {&CLSID_TW, "CLSID_TW"},
      {&CLSID_MSB, "CLSID_MSB"},
      {&CLSID_EFF, "CLSID_EFF"},
      {&CLSID_TSR, "CLSID_TSR"},
      {&CLSID_MDR, "CLSID_MDR"},
      {&CLSID_TWOutputProperties, "CLSID_TWOutputProperties"},
      {&CLSID_TWProcessingProperties, "CLSID_TWProcessingProperties"},
      {&CLSID_TWCameraControlProperties, "CLSID_TWCameraControlProperties"},
      {&CLSID_TWProcAmpProperties, "CLSID_TWProcAmpProperties"},
      {&CLSID_TWOverlayProperties, "CLSID_TWOverlayProperties"},
      {&CLSID_TWQualityProperties, "CLSID_TWQualityProperties"},
      {&CLSID_AboutProperties, "CLSID_AboutProperties"},
  };
  for (const NamedGuid& n : kNames)
    if (IsEqualGUID(*n.guid, guid)) return n.name;
  return nullptr;
}

// {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
inline std::string RegistryForm(const GUID& g) {
  // The registry form has 38 characters, 39 with the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned long>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

// The subtypes built from a FOURCC: {XXXXXXXX-0000-0010-8000-00AA00389B71}.
inline bool IsFourCCSubtype(const GUID& g) {
  // The last eight bytes of the base GUID that media subtypes share; only Data1 varies between
  // them.
  static const BYTE kTail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  return g.Data2 == 0 && g.Data3 == 0x0010 && memcmp(g.Data4, kTail, sizeof kTail) == 0;
}

inline std::string GuidText(const GUID& g) {
  // Names must come first, because several known GUIDs have the FOURCC shape too: MEDIATYPE_Video
  // would otherwise print as FOURCC 'vids'.
  if (const char* name = KnownGuidName(g)) return name;
  if (IsFourCCSubtype(g)) {
    std::string fourCC;
    for (int i = 0; i < 4; ++i) {
      // The first character sits in the lowest byte: 0x32595559 gives 59, 55, 59, 32, which is
      // "YUY2".
      const char c = static_cast<char>((g.Data1 >> (8 * i)) & 0xFF);
      // Bytes outside printable ASCII become '?', also where char is signed and the byte turns
      // negative.
      fourCC += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return "FOURCC '" + fourCC + "'";
  }
  return RegistryForm(g);
}

}  // namespace twprint

// Found by argument-dependent lookup: GUID and AM_MEDIA_TYPE live in the global namespace.
inline void PrintTo(const GUID& guid, std::ostream* os) { *os << twprint::GuidText(guid); }

// Prints the three GUIDs and the format size for any type, then the picture size if a video header
// can be read.
inline void PrintTo(const AM_MEDIA_TYPE& type, std::ostream* os) {
  *os << "{" << twprint::GuidText(type.majortype) << ", " << twprint::GuidText(type.subtype) << ", "
      << twprint::GuidText(type.formattype) << ", " << type.cbFormat << "-byte format";
  // Stays null for other formats, for a missing block and for one too short for its header, so a
  // malformed type under test can still be printed.
  const BITMAPINFOHEADER* bitmap = nullptr;
  if (type.pbFormat && type.formattype == FORMAT_VideoInfo && type.cbFormat >= sizeof(VIDEOINFOHEADER))
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader;
  // Needs its own cast because bmiHeader lies further back in VIDEOINFOHEADER2 than in
  // VIDEOINFOHEADER.
  if (type.pbFormat && type.formattype == FORMAT_VideoInfo2 && type.cbFormat >= sizeof(VIDEOINFOHEADER2))
    bitmap = &reinterpret_cast<const VIDEOINFOHEADER2*>(type.pbFormat)->bmiHeader;
  // biHeight is printed with its sign, so a top-down picture shows a negative height.
  if (bitmap) *os << ", " << bitmap->biWidth << " x " << bitmap->biHeight << " at " << bitmap->biBitCount << " bits";
  *os << "}";
}
