// ITWProcAmp and ITWCameraControl: the image and camera-control properties of the two devices,
// kept in step from the left device to the right one. Shared by the filter library and the
// application. Indexes are record indexes (0..11 image, 0..6 camera control), not property ids.
#pragma once

#include <windows.h>
#include <unknwn.h>

inline constexpr int TWProcAmpCount = 12;
inline constexpr int TWCameraControlCount = 7;

// Property ids of the image records, by index (the DirectShow VideoProcAmp ids).
inline constexpr long ProcAmpPropertyIds[TWProcAmpCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101};

inline constexpr const wchar_t* TWProcAmpNames[TWProcAmpCount] = {
    L"Brightness", L"Contrast",      L"Hue",  L"Saturation",       L"Sharpness",         L"Gamma",
    L"Color Enable", L"White Balance", L"Backlight Compensation", L"Gain", L"Balance Green-Red",
    L"Balance Yellow-Blue"};
inline constexpr const wchar_t* TWCameraControlNames[TWCameraControlCount] = {
    L"Pan", L"Tilt", L"Roll", L"Zoom", L"Exposure", L"Iris", L"Focus"};

// Per-property keys under HKEY_CURRENT_USER, %i the record index; created as volatile keys.
inline constexpr const wchar_t* TWProcAmpKeyFormat = L"Software\\Halvex\\Twinloom\\1.0\\ProcAmp\\%i";
inline constexpr const wchar_t* TWCameraControlKeyFormat = L"Software\\Halvex\\Twinloom\\1.0\\CameraControl\\%i";
// Values of a per-property key (REG_DWORD). Any other REG_DWORD value is a calibration point:
// its name is the left value, its data the right value.
inline constexpr const wchar_t* TWRegControlSave = L"Save";
inline constexpr const wchar_t* TWRegControlSync = L"Sync";
inline constexpr const wchar_t* TWRegControlLastValue = L"LastValue";
inline constexpr const wchar_t* TWRegControlLastFlags = L"LastFlags";

inline constexpr IID IID_ITWProcAmp = {0x12F43CB4, 0x42F4, 0x484A, {0xA4, 0x57, 0x19, 0x6D, 0xB9, 0x48, 0x1D, 0xC9}};
inline constexpr IID IID_ITWCameraControl = {0x0CEF0D73, 0x3CC2, 0x490C, {0x89, 0x40, 0xE1, 0x80, 0x05, 0x0C, 0xBB, 0x1A}};

// Slots 3, 4, 5, 7 and 8 answer E_PROP_ID_UNSUPPORTED while either input lacks the device
// interface, for an index out of range or a property that the two devices do not share.
MIDL_INTERFACE("12F43CB4-42F4-484A-A457-196DB9481DC9")
ITWProcAmp : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetProcAmpRange(int index, long* min, long* max, long* step, long* def,
                                                    long* caps) = 0;
  // Sets the left device and the right one (through the calibration curve) from the mirror thread.
  virtual HRESULT STDMETHODCALLTYPE SetProcAmp(int index, long value, long flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcAmp(int index, long* value, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcAmpName(int index, const WCHAR** name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProcAmpSettings(int index, BOOL sync, BOOL correction, BOOL save) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcAmpSettings(int index, BOOL* sync, BOOL* calibrationAvailable,
                                                       BOOL* correctionOn, BOOL* save, BOOL* error) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsProcAmpSupported(BOOL* supported) = 0;
};

MIDL_INTERFACE("0CEF0D73-3CC2-490C-8940-E180050CBB1A")
ITWCameraControl : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetCameraControlRange(int index, long* min, long* max, long* step, long* def,
                                                          long* caps) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCameraControl(int index, long value, long flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCameraControl(int index, long* value, long* flags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCameraControlName(int index, const WCHAR** name) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetCameraControlSettings(int index, BOOL sync, BOOL correction, BOOL save) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCameraControlSettings(int index, BOOL* sync, BOOL* calibrationAvailable,
                                                             BOOL* correctionOn, BOOL* save, BOOL* error) = 0;
  virtual HRESULT STDMETHODCALLTYPE IsCameraControlSupported(BOOL* supported) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITWProcAmp, 0x12F43CB4, 0x42F4, 0x484A, 0xA4, 0x57, 0x19, 0x6D, 0xB9, 0x48, 0x1D, 0xC9)
__CRT_UUID_DECL(ITWCameraControl, 0x0CEF0D73, 0x3CC2, 0x490C, 0x89, 0x40, 0xE1, 0x80, 0x05, 0x0C, 0xBB, 0x1A)
#endif
