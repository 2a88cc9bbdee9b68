// IMDRConfig: the metadata a tape recorded with each frame, as the Metadata Reader read it.
#pragma once

#include <unknwn.h>
#include <strmif.h>

#include "shared/frame_metadata.h"

// {79FFB4F1-111F-4D44-8E25-E4B8A9F4574B}
inline constexpr GUID IID_IMDRConfig = {0x79FFB4F1, 0x111F, 0x4D44, {0x8E, 0x25, 0xE4, 0xB8, 0xA9, 0xF4, 0x57, 0x4B}};

struct IMDRConfig : public IUnknown {
    // The record of the sample that started at `start` (its start time as the reader's input saw
    // it): S_OK with *out filled, E_FAIL when no stored record matches, E_POINTER for NULL.
    virtual HRESULT STDMETHODCALLTYPE GetMetadata(REFERENCE_TIME start, FrameMetadata* out) = 0;
};

#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IMDRConfig, 0x79FFB4F1, 0x111F, 0x4D44, 0x8E, 0x25, 0xE4, 0xB8, 0xA9, 0xF4, 0x57, 0x4B)
#endif
