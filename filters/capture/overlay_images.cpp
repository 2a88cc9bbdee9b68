/*
 * Carries the overlay from registry values or a caller's record to pictures drawn into each eye.
 * LoadRegistry fills the record alone; the pictures follow through ReloadPictures, or come in with
 * Replace. Both put new pictures in place by a swap, which leaves the old pair in the other object
 * to be freed there. The record owns its strings, so code that overwrites one has to free the old
 * string first.
 */
#include "filters/capture/overlay_images.h"

#include <objbase.h>

#include <algorithm>
#include <cwchar>
#include <utility>

#include "media/gdiplus_picture.h"
#include "picture/overlay.h"
#include "shared/tw_registry.h"

namespace {

// Image paths in the registry are outside input: longer ones count as unreadable.
constexpr DWORD kMaxPathChars = 32768;

// A null text gives null as well, so a caller that wants to detect lack of memory must also look
// at the source, as Clone does.
WCHAR* CopyString(const WCHAR* text) {
  if (!text) return nullptr;
  const size_t bytes = (wcslen(text) + 1) * sizeof(WCHAR);
  auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// A value of another type or size counts as missing. One longer than four bytes makes the query
// itself fail and so also ends in the default.
void ReadDword(HKEY key, const wchar_t* name, uint32_t* value, uint32_t missing) {
  DWORD type = 0, data = 0, size = sizeof(data);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) == ERROR_SUCCESS &&
      type == REG_DWORD && size == sizeof(data)) {
    *value = data;
  } else {
    *value = missing;
  }
}

// A present value replaces the path; a value that cannot be read as a string leaves it empty.
void ReadPath(HKEY key, const wchar_t* name, WCHAR** path) {
  DWORD type = 0, size = 0;
  // A missing value returns before anything is freed, so the path keeps its former string.
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return;
  CoTaskMemFree(*path);
  *path = nullptr;
  // Registry strings may be stored without a terminator, so one character more is reserved. A
  // value of 10 bytes gives 6 characters: 5 for the text and the last for the zero written at the
  // end.
  const DWORD chars = size / sizeof(WCHAR) + 1;
  if ((type != REG_SZ && type != REG_EXPAND_SZ) || chars > kMaxPathChars) {
    *path = CopyString(L"");
    return;
  }
  auto* buffer = static_cast<WCHAR*>(CoTaskMemAlloc(chars * sizeof(WCHAR)));
  if (!buffer) return;
  DWORD got = (chars - 1) * sizeof(WCHAR);
  // The value may have changed since its size was asked. If it has grown the query fails, and if
  // its type has changed the second test catches it; both give an empty path.
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &got) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    got = 0;
  }
  buffer[std::min<DWORD>(got / sizeof(WCHAR), chars - 1)] = L'\0';
  *path = buffer;
}

// A null or empty path deletes the value, so the next ReadPath finds none and leaves its path
// untouched.
void WritePath(HKEY key, const wchar_t* name, const WCHAR* path) {
  if (!path || !*path) {
    RegDeleteValueW(key, name);
    return;
  }
  // The size of a REG_SZ value includes the terminator.
  const DWORD bytes = static_cast<DWORD>((wcslen(path) + 1) * sizeof(WCHAR));
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), bytes);
}

void WriteDword(HKEY key, const wchar_t* name, uint32_t value) {
  DWORD data = value;
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

}  // namespace

void OverlayPictures::Swap(OverlayPictures& other) { std::swap(m_eyes, other.m_eyes); }

void OverlayPictures::Free() {
  for (tw::VideoPicture& eye : m_eyes) {
    tw::FreeVideoPicture(&eye);
    // The reset keeps a repeated call, such as the destructor's after Load, from seeing the freed
    // block again.
    eye = tw::VideoPicture{};
  }
}

bool OverlayPictures::Load(const OverlaySettings& settings, bool deinterlace) {
  Free();
  bool all = true;
  const WCHAR* paths[2] = {settings.Image1, settings.Image2};
  for (int eye = 0; eye < 2; ++eye) {
    // An eye without a path is not a failure and leaves the result true. An unreadable file turns
    // it false, but the other eye is still loaded.
    if (!paths[eye]) continue;
    tw::VideoPicture picture = {};
    if (!tw::LoadPictureFromFile(paths[eye], &picture)) {
      all = false;
      continue;
    }
    if (deinterlace) tw::HalveOverlayPictureHeight(&picture);
    // The plain copy hands the picture's block over to m_eyes, so the local picture must not be
    // freed.
    m_eyes[eye] = picture;
  }
  return all;
}

OverlayImages::OverlayImages() { m_settings.Size = TWOverlaySettingsSize; }

OverlayImages::~OverlayImages() { FreeStrings(); }

void OverlayImages::FreeStrings() {
  CoTaskMemFree(m_settings.Name);
  CoTaskMemFree(m_settings.Image1);
  CoTaskMemFree(m_settings.Image2);
  m_settings.Name = m_settings.Image1 = m_settings.Image2 = nullptr;
}

OverlaySettings* OverlayImages::Clone(const OverlaySettings& source) {
  auto* clone = static_cast<OverlaySettings*>(CoTaskMemAlloc(sizeof(OverlaySettings)));
  if (!clone) return nullptr;
  *clone = source;
  // The clone must never share the source's strings, also when a copy fails half-way.
  clone->Name = clone->Image1 = clone->Image2 = nullptr;
  clone->Name = CopyString(source.Name);
  clone->Image1 = CopyString(source.Image1);
  clone->Image2 = CopyString(source.Image2);
  // Free copes with a half-filled clone because the strings were nulled first and CoTaskMemFree
  // ignores null.
  if ((source.Name && !clone->Name) || (source.Image1 && !clone->Image1) || (source.Image2 && !clone->Image2)) {
    Free(clone);
    return nullptr;
  }
  return clone;
}

void OverlayImages::Free(OverlaySettings* settings) {
  if (!settings) return;
  CoTaskMemFree(settings->Name);
  CoTaskMemFree(settings->Image1);
  CoTaskMemFree(settings->Image2);
  CoTaskMemFree(settings);
}

// The old strings go before the record is overwritten, as their pointers would be lost afterwards.
// Only the block of the passed record is freed: calling Free on it would release the strings that
// m_settings has just taken over. The caller's pointer is invalid on return, and its pictures
// object holds the former pictures.
void OverlayImages::Replace(OverlaySettings* settings, OverlayPictures& pictures) {
  FreeStrings();
  m_settings = *settings;  // the strings move over with the record
  CoTaskMemFree(settings);
  m_pictures.Swap(pictures);
}

bool OverlayImages::ReloadPictures(bool deinterlace) {
  OverlayPictures fresh;
  const bool all = fresh.Load(m_settings, deinterlace);
  // The swap happens also after a failed load; the eye concerned then has no picture. The former
  // pair is freed with the local object.
  m_pictures.Swap(fresh);
  return all;
}

// With no values present the overlay is enabled at position 5 with zero offsets and border.
// Offsets travel as unsigned numbers and are cast back, so -8 is stored as 0xFFFFFFF8 and reads as
// -8 again.
void OverlayImages::LoadRegistry(HKEY key) {
  ReadPath(key, TWRegOverlayImage1, &m_settings.Image1);
  ReadPath(key, TWRegOverlayImage2, &m_settings.Image2);
  ReadDword(key, TWRegOverlayEnabled, &m_settings.Enabled, 1);
  ReadDword(key, TWRegOverlayPosition, &m_settings.Position, 5);
  uint32_t left = 0, top = 0, border = 0;
  ReadDword(key, TWRegOverlayLeft, &left, 0);
  ReadDword(key, TWRegOverlayTop, &top, 0);
  ReadDword(key, TWRegOverlayBorder, &border, 0);
  m_settings.Left = static_cast<int32_t>(left);
  m_settings.Top = static_cast<int32_t>(top);
  m_settings.Border = static_cast<int32_t>(border);
}

void OverlayImages::SaveRegistry(HKEY key) const {
  WritePath(key, TWRegOverlayImage1, m_settings.Image1);
  WritePath(key, TWRegOverlayImage2, m_settings.Image2);
  WriteDword(key, TWRegOverlayEnabled, m_settings.Enabled);
  WriteDword(key, TWRegOverlayPosition, m_settings.Position);
  WriteDword(key, TWRegOverlayLeft, static_cast<uint32_t>(m_settings.Left));
  WriteDword(key, TWRegOverlayTop, static_cast<uint32_t>(m_settings.Top));
  WriteDword(key, TWRegOverlayBorder, static_cast<uint32_t>(m_settings.Border));
}

bool OverlayImages::Draw(int eye, const tw::VideoPicture& destination, int cameraWidth, int cameraHeight,
                         tw::RowSlicer* slicer) const {
  // An eye other than 0 or 1 counts as nothing to draw, hence true; the test also guards the index
  // into the pictures.
  if (eye != 0 && eye != 1) return true;
  tw::OverlayPlacement placement;
  placement.Enabled = m_settings.Enabled != 0;
  placement.Position = m_settings.Position;
  placement.Left = m_settings.Left;
  placement.Top = m_settings.Top;
  placement.Border = m_settings.Border;
  placement.Depth = m_settings.Depth;
  placement.CameraWidth = cameraWidth;
  placement.CameraHeight = cameraHeight;
  return tw::DrawOverlayPicture(placement, eye, m_pictures.Eye(eye), destination, slicer);
}
