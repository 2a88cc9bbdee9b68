// The host's ffprobe on a file the Wine side wrote: what its first video stream holds.
#pragma once

#include <string>

struct AviProbe {
  bool ran = false;        // ffprobe ran and answered
  std::string errors;      // what ffprobe said at level "error" (empty for a sound file)
  int width = 0;
  int height = 0;
  std::string pixelFormat;  // ffprobe's pix_fmt ("yuyv422", "gray", ...)
  std::string codecTag;     // the stream's FourCC as text
  long framesRead = -1;     // nb_read_frames: frames actually read (the header's count is not trusted)
};

// Runs ffprobe with frame counting on the file (a Windows path).
AviProbe ProbeWithHostFfprobe(const std::wstring& path);

// A fresh folder beside the test program for the files of one test program.
std::wstring OutputFolder();
