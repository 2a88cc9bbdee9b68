// The capture filter's overlay: the settings record that ITWOverlayConfig exchanges, its registry
// values, and the two pictures (one per eye) loaded from the record's image files and drawn as
// the last step of every eye.
//
// Locks (a role of CTW): the record is read under the filter lock; record and pictures are
// replaced under the filter lock and then the receive lock; Draw runs on a streaming thread inside
// the receive lock. So a frame never sees a record or a picture half replaced. The static record
// helpers take no lock.
#pragma once

#include <windows.h>

#include "picture/row_slices.h"
#include "picture/video_picture.h"
#include "shared/tw_overlay_config.h"

// Two loaded pictures, index = eye; each owns its block.
class OverlayPictures {
 public:
  OverlayPictures() = default;
  ~OverlayPictures() { Free(); }
  OverlayPictures(const OverlayPictures&) = delete;
  OverlayPictures& operator=(const OverlayPictures&) = delete;
  void Swap(OverlayPictures& other);
  void Free();
  // Loads both eyes from the record's paths (no path or one that cannot be read: no picture for
  // that eye) and halves them for deinterlaced output. True when every present image loaded.
  bool Load(const OverlaySettings& settings, bool deinterlace);
  const tw::VideoPicture& Eye(int eye) const { return m_eyes[eye]; }

 private:
  tw::VideoPicture m_eyes[2] = {};
};

class OverlayImages {
 public:
  OverlayImages();
  ~OverlayImages();
  OverlayImages(const OverlayImages&) = delete;
  OverlayImages& operator=(const OverlayImages&) = delete;

  // Records of the library's allocator (CoTaskMemAlloc), strings included. Clone copies all 72
  // bytes and then gives the copy its own strings; NULL when memory runs out (nothing is shared).
  static OverlaySettings* Clone(const OverlaySettings& source);
  static void Free(OverlaySettings* settings);

  const OverlaySettings& Settings() const { return m_settings; }
  // Takes over the record (made by Clone, freed here) and the pictures loaded from it.
  void Replace(OverlaySettings* settings, OverlayPictures& pictures);
  // Frees both pictures and loads them again from the current record.
  bool ReloadPictures(bool deinterlace);

  // The registry values, under the filter's settings key (read at construction, written at
  // destruction with the other settings).
  void LoadRegistry(HKEY key);
  void SaveRegistry(HKEY key) const;

  // Draws the eye's picture into the eye's area; margin and depth are measured on the camera
  // size. True when it drew or had nothing to draw, false for a position above 9.
  bool Draw(int eye, const tw::VideoPicture& destination, int cameraWidth, int cameraHeight,
            tw::RowSlicer* slicer = nullptr) const;

 private:
  void FreeStrings();

  OverlaySettings m_settings = {};  // its strings are owned (CoTaskMemAlloc)
  OverlayPictures m_pictures;
};
