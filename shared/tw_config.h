// ITWConfig: the capture filter's configuration interface, with the codes that travel through it.
// Shared by the filter library and the application.
#pragma once

#include <windows.h>
#include <unknwn.h>
#include <strmif.h>

#include "shared/tw_types.h"

// Type codes of ITWConfig::GetProperty and ITWConfig::SetProperty.
enum TWProperty : int {
  TWProperty_Width = 2,
  TWProperty_Height = 3,
  TWProperty_Colorspace = 4,
  TWProperty_Layout = 6,
  TWProperty_Framerate = 7,
  TWProperty_Gamma = 8,
  TWProperty_Sharpness = 9,
  TWProperty_Whitelevel = 10,
  TWProperty_Blacklevel = 11,
  TWProperty_Flips = 12,
  TWProperty_Options = 13,
  TWProperty_FramesProcessed = 14,
  TWProperty_FramesDropped1 = 15,
  TWProperty_FramesDropped2 = 16,
  TWProperty_TimestampDifference = 17,  // 100 us units, modulo 0x8000000
  TWProperty_Timestamp1 = 18,
  TWProperty_Timestamp2 = 19,
};

// Bits of TWProperty_Options.
enum TWOption : int {
  TWOption_ConvertToITU = 0x1,
  TWOption_UseTimestamps = 0x2,
  TWOption_SuspendMirroring = 0x4,
  TWOption_OutputDisconnected = 0x8,  // read only
  TWOption_SynchronizeTapes = 0x10,
  TWOption_RenderAudio = 0x20,        // written only while no output is connected
  TWOption_Deinterlace = 0x40,        // written only while no output is connected
  TWOption_Configured = 0x80,         // read only
  TWOption_LayoutCommanded = 0x100,   // read only
  TWOption_SwapEyes = 0x200,
};

// Bits of TWProperty_Flips.
enum TWFlip : int {
  TWFlip_LeftHorizontally = 0x1,
  TWFlip_LeftVertically = 0x2,
  TWFlip_RightHorizontally = 0x4,
  TWFlip_RightVertically = 0x8,
};

// Codes of ITWConfig::Command.
enum TWCommand : int {
  TWCommand_ResetStatistics = 0,
  TWCommand_LeftDeviceProperties = 1,
  TWCommand_RightDeviceProperties = 2,
  TWCommand_SetLayout = 4,  // param points to a TWLayout code
};

// Names of the TWLayout codes, indexed by code.
inline constexpr const wchar_t* TWLayoutNames[TWLayoutCount] = {
    L"SideBySideRF", L"SideBySideLF", L"OverUnderRT", L"OverUnderLT", L"DualStream",
};

inline constexpr IID IID_ITWConfig = {0x308E734A, 0x963F, 0x41F1, {0x80, 0xBB, 0x7E, 0x8D, 0xA8, 0x57, 0x4C, 0xDC}};

// Strings handed out are CoTaskMemAlloc copies that the caller frees, except the layout names,
// which are constants of the library.
MIDL_INTERFACE("308E734A-963F-41F1-80BB-7E8DA8574CDC")
ITWConfig : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetDevices(WCHAR** left, WCHAR** right) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDevices(const WCHAR* left, const WCHAR* right) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceCount(int* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceArray(int count, WCHAR** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDeviceArray(int count, const WCHAR** names) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetOutputFormat(int* width, int* height, int* colorspace, int* reserved,
                                                    int* layout, REFERENCE_TIME* frameTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetOutputFormat(int width, int height, int colorspace, int reserved,
                                                    int layout, REFERENCE_TIME frameTime) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProcessing(int* gamma, int* sharpness, int* whitelevel,
                                                  int* blacklevel, int* convertToITU) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProcessing(int gamma, int sharpness, int whitelevel, int blacklevel,
                                                  int convertToITU) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFlips(int* leftH, int* leftV, int* rightH, int* rightV) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetFlips(int leftH, int leftV, int rightH, int rightV) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetProperty(int type, int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetProperty(int type, int value) = 0;
  virtual HRESULT STDMETHODCALLTYPE Command(int command, int* param) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAspectRatio(int* x, int* y) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLayoutName(int layout, const WCHAR** name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLayoutFromName(const WCHAR* name, int* layout) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITWConfig, 0x308E734A, 0x963F, 0x41F1, 0x80, 0xBB, 0x7E, 0x8D, 0xA8, 0x57, 0x4C, 0xDC)
#endif
