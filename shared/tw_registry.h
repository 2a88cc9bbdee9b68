// The per-user registry key that the filter library and the application share, and its value names.
#pragma once

// Under HKEY_CURRENT_USER.
inline constexpr const wchar_t* TWRegistryKey = L"Software\\Corvane\\Twinloom";

// Shared settings. Names are REG_SZ, numbers and flags REG_DWORD; "Framerate" is 8 bytes, written
// as REG_QWORD by the filter and as REG_BINARY by the application.
inline constexpr const wchar_t* TWRegDevice1 = L"Device1";
inline constexpr const wchar_t* TWRegDevice2 = L"Device2";
inline constexpr const wchar_t* TWRegWidth = L"Width";
inline constexpr const wchar_t* TWRegHeight = L"Height";
inline constexpr const wchar_t* TWRegColorspace = L"Colorspace";
inline constexpr const wchar_t* TWRegFramerate = L"Framerate";
inline constexpr const wchar_t* TWRegUseTimestamps = L"UseTimestamps";
inline constexpr const wchar_t* TWRegSynchronizeTapes = L"SynchronizeTapes";
inline constexpr const wchar_t* TWRegRenderAudio = L"RenderAudio";
inline constexpr const wchar_t* TWRegDeinterlace = L"Deinterlace";
inline constexpr const wchar_t* TWRegGamma = L"Gamma";
inline constexpr const wchar_t* TWRegSharpness = L"Sharpness";
inline constexpr const wchar_t* TWRegWhitelevel = L"Whitelevel";
inline constexpr const wchar_t* TWRegBlacklevel = L"Blacklevel";
inline constexpr const wchar_t* TWRegConvertToITU = L"ConvertToITU";
inline constexpr const wchar_t* TWRegFlipLeftHorizontally = L"FlipLeftHorizontally";
inline constexpr const wchar_t* TWRegFlipLeftVertically = L"FlipLeftVertically";
inline constexpr const wchar_t* TWRegFlipRightHorizontally = L"FlipRightHorizontally";
inline constexpr const wchar_t* TWRegFlipRightVertically = L"FlipRightVertically";

// The capture filter's overlay: image paths REG_SZ (an empty path is not stored), the rest REG_DWORD.
inline constexpr const wchar_t* TWRegOverlayImage1 = L"OverlayImage1";
inline constexpr const wchar_t* TWRegOverlayImage2 = L"OverlayImage2";
inline constexpr const wchar_t* TWRegOverlayEnabled = L"OverlayEnabled";
inline constexpr const wchar_t* TWRegOverlayPosition = L"OverlayPosition";
inline constexpr const wchar_t* TWRegOverlayLeft = L"OverlayLeft";
inline constexpr const wchar_t* TWRegOverlayTop = L"OverlayTop";
inline constexpr const wchar_t* TWRegOverlayBorder = L"OverlayBorder";

// Read by the filter only, by layout name; written by neither deliverable.
inline constexpr const wchar_t* TWRegLayout = L"Layout";

// The application's own values.
inline constexpr const wchar_t* TWRegDriverLoaded = L"DriverLoaded";
inline constexpr const wchar_t* TWRegDeveloperMode = L"DeveloperMode";
inline constexpr const wchar_t* TWRegRecordingFilename = L"RecordingFilename";
inline constexpr const wchar_t* TWRegEncoderVfWState = L"EncoderVfWState";
inline constexpr const wchar_t* TWRegEncoderDSState = L"EncoderDSState";
inline constexpr const wchar_t* TWRegEncoderVfWQuality = L"EncoderVfWQuality";
inline constexpr const wchar_t* TWRegEncoderDevice = L"EncoderDevice";
inline constexpr const wchar_t* TWRegEncoderName = L"EncoderName";
