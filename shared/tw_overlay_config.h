// ITWOverlayConfig: the capture filter's overlay images, one per eye, and the record that carries
// their settings. Shared by the filter library and the application.
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <cstddef>
#include <cstdint>

// Grid positions of OverlaySettings::Position; 0 is the custom position (Left, Top).
enum TWOverlayPosition : uint32_t {
  TWOverlayPosition_Custom = 0,
  TWOverlayPosition_LeftTop = 1,
  TWOverlayPosition_CenterTop = 2,
  TWOverlayPosition_RightTop = 3,
  TWOverlayPosition_LeftMiddle = 4,
  TWOverlayPosition_CenterMiddle = 5,
  TWOverlayPosition_RightMiddle = 6,
  TWOverlayPosition_LeftBottom = 7,
  TWOverlayPosition_CenterBottom = 8,
  TWOverlayPosition_RightBottom = 9,
};

// The record exchanged through ITWOverlayConfig, 72 bytes on the 32-bit platform. The strings
// belong to the record: records made by CloneOverlaySettings are freed by FreeOverlaySettings.
struct OverlaySettings {
  uint32_t Size;       // 72
  WCHAR* Name;         // may be null; copied with the record, read by nothing
  WCHAR* Image1;       // image file of the left eye (eye 0), may be null
  WCHAR* Image2;       // image file of the right eye (eye 1), may be null
  uint32_t Enabled;    // 0: nothing is drawn
  uint32_t Position;   // TWOverlayPosition
  int32_t Left;        // custom position, pixels
  int32_t Top;
  int32_t Border;      // margin, percent of the larger of the camera width and height
  uint32_t Reserved1;
  int32_t Depth;       // horizontal shift, percent of the camera width: left eye right, right eye left
  uint32_t Reserved2[7];
};
inline constexpr uint32_t TWOverlaySettingsSize = 72;
#if defined(_WIN32) && !defined(_WIN64)
static_assert(sizeof(OverlaySettings) == TWOverlaySettingsSize, "the interface record is 72 bytes");
static_assert(offsetof(OverlaySettings, Depth) == 40, "the interface record's layout");
#endif

inline constexpr IID IID_ITWOverlayConfig = {0x7BA0F05C, 0x5A1C, 0x4209, {0xB0, 0xB3, 0x2E, 0xC9, 0x81, 0x91, 0xE8, 0x7C}};

MIDL_INTERFACE("7BA0F05C-5A1C-4209-B0B3-2EC98191E87C")
ITWOverlayConfig : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetOverlayCount(int* count) = 0;
  // A clone of the current record, freed by the caller with FreeOverlaySettings.
  virtual HRESULT STDMETHODCALLTYPE GetOverlay(int index, OverlaySettings** settings) = 0;
  // The caller keeps its record; the filter takes a clone and reloads both images.
  virtual HRESULT STDMETHODCALLTYPE SetOverlay(int index, const OverlaySettings* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved6(int a) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved7(int a, int b) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved8(int a) = 0;
  virtual HRESULT STDMETHODCALLTYPE Reserved9(int a, int b) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreeOverlaySettings(OverlaySettings* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE CloneOverlaySettings(const OverlaySettings* source, OverlaySettings** clone) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITWOverlayConfig, 0x7BA0F05C, 0x5A1C, 0x4209, 0xB0, 0xB3, 0x2E, 0xC9, 0x81, 0x91, 0xE8, 0x7C)
#endif
