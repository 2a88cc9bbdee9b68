// The interfaces of the outside viewing-method filter ("Prm.dll"), of the outside renderer ("Lmd.dll")
// and of a renderer's configuration, as far as this system calls them. Neither component is part of
// this system, and it never loads them; only the called slots have a meaning, the others hold places.
#pragma once

#include <unknwn.h>

#include "app/graphs/portable/stereo_settings.h"

// {854408FE-B7CB-4881-A8AF-5E17FB42AC24}
inline constexpr CLSID CLSID_PRM = {0x854408FE, 0xB7CB, 0x4881, {0xA8, 0xAF, 0x5E, 0x17, 0xFB, 0x42, 0xAC, 0x24}};
// {FA2C3652-5ED9-4FBF-B518-9EF7C442EFBA}
inline constexpr CLSID CLSID_LMD = {0xFA2C3652, 0x5ED9, 0x4FBF, {0xB5, 0x18, 0x9E, 0xF7, 0xC4, 0x42, 0xEF, 0xBA}};
// {93D31BE0-F8BA-4A16-9C4F-BA16714C406C}
inline constexpr IID IID_IPRMConfig = {0x93D31BE0, 0xF8BA, 0x4A16, {0x9C, 0x4F, 0xBA, 0x16, 0x71, 0x4C, 0x40, 0x6C}};
// {7AAACEDF-4CFC-42E7-9A31-602634086CD4}
inline constexpr IID IID_ILMDConfig = {0x7AAACEDF, 0x4CFC, 0x42E7, {0x9A, 0x31, 0x60, 0x26, 0x34, 0x08, 0x6C, 0xD4}};
// {759D16A9-9EBA-4397-B79D-5F1647DD6698}
inline constexpr IID IID_IRendererConfig = {0x759D16A9, 0x9EBA, 0x4397, {0xB7, 0x9D, 0x5F, 0x16, 0x47, 0xDD, 0x66, 0x98}};

// Parameter codes of the viewing-method filter.
enum PrmParameter : int {
    PrmParam_InputMode = 0,        // 7: two input streams
    PrmParam_ViewingMethod = 2,
    PrmParam_InputFormat = 20,
    PrmParam_MultiThreading = 30,
    PrmParam_UseClock = 35,
    PrmParam_ConnectAttempt = 50,
    PrmParam_51 = 51,
    PrmParam_Option = 52,
    PrmParam_AvgTimePerFrame = 53,  // read
    PrmParam_Strict = 4096,
};
inline constexpr int kPrmDualInput = 7;

struct IPRMConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSettings(const twgraphs::StereoSettings* settings) = 0;  // slot 4
    virtual HRESULT STDMETHODCALLTYPE GetParameter(int code, int* value) = 0;                      // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetParameter(int code, int value) = 0;                       // slot 6
    virtual HRESULT STDMETHODCALLTYPE Reserved7() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOutputSize(int* width, int* height) = 0;                  // slot 8
    virtual HRESULT STDMETHODCALLTYPE Reserved9() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    virtual HRESULT STDMETHODCALLTYPE Request(int a, int b) = 0;                                   // slot 13
};

// Parameter codes of the outside renderer.
enum LmdParameter : int { LmdParam_Mode = 0, LmdParam_2 = 2, LmdParam_4 = 4 };
inline constexpr int kLmdParam2Value = 0x8069;

struct ILMDConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParameter(int code, int value) = 0;  // slot 4
};

struct IRendererConfig : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetRange(int a, int b) = 0;  // slot 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetValue5(int value) = 0;    // slot 5
    virtual HRESULT STDMETHODCALLTYPE SetValue6(int value) = 0;    // slot 6
    virtual HRESULT STDMETHODCALLTYPE SetValue7(int value) = 0;    // slot 7
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IPRMConfig, 0x93D31BE0, 0xF8BA, 0x4A16, 0x9C, 0x4F, 0xBA, 0x16, 0x71, 0x4C, 0x40, 0x6C)
__CRT_UUID_DECL(ILMDConfig, 0x7AAACEDF, 0x4CFC, 0x42E7, 0x9A, 0x31, 0x60, 0x26, 0x34, 0x08, 0x6C, 0xD4)
__CRT_UUID_DECL(IRendererConfig, 0x759D16A9, 0x9EBA, 0x4397, 0xB7, 0x9D, 0x5F, 0x16, 0x47, 0xDD, 0x66, 0x98)
#endif
