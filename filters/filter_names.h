// The names of the library's filters, written once: the class table, the filter registration and
// the capture chain (which adds some of these filters to its graph by name) all use them.
#pragma once

inline constexpr wchar_t TWCaptureFilterName[] = L"Corvane Twinloom";
inline constexpr wchar_t TWMetadataReaderName[] = L"Corvane Metadata Reader";
inline constexpr wchar_t TWEnforceFormatName[] = L"Corvane Enforce Format Filter";
inline constexpr wchar_t TWAudioSlavingName[] = L"Corvane Audio Slaving Filter";
inline constexpr wchar_t TWMediaSampleBufferName[] = L"Corvane Media Sample Buffer";
