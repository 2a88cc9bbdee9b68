/*
 * Copies the screen area under a window into a GDI bitmap, then has GDI+ write that bitmap as a
 * PNG. GDI+ is started and shut down within the capture, so callers need no setup for it. A failed
 * copy or save gives false, and the bitmap is freed either way.
 */
#include "window_capture.h"

#include "support/tw_library.h"

#include <objidl.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

namespace {

bool PngEncoder(CLSID* clsid) {
  UINT count = 0, bytes = 0;
  // The byte size exceeds count times the struct size, because the strings the entries point to
  // lie in the same block.
  if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
  std::vector<BYTE> buffer(bytes);
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(encoders[i].MimeType, L"image/png") == 0) {
      *clsid = encoders[i].Clsid;
      return true;
    }
  }
  return false;
}

}  // namespace

bool CaptureWindowToPng(HWND window, const std::wstring& path) {
  RECT rect;
  if (!window || !GetWindowRect(window, &rect)) return false;
  int width = rect.right - rect.left, height = rect.bottom - rect.top;
  if (width <= 0 || height <= 0) return false;

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The source is the screen, so whatever covers the window is copied too.
  bool copied = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
  // GDI+ must not be given a bitmap that is still selected into a device context.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);

  bool saved = false;
  ULONG_PTR token = 0;
  Gdiplus::GdiplusStartupInput input;
  if (copied && Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok) {
    CLSID png;
    {
      // The inner block destroys the image before GdiplusShutdown; no GDI+ object may outlive that
      // call.
      Gdiplus::Bitmap image(bitmap, nullptr);
      saved = PngEncoder(&png) && image.Save(path.c_str(), &png, nullptr) == Gdiplus::Ok;
    }
    Gdiplus::GdiplusShutdown(token);
  }
  DeleteObject(bitmap);
  return saved;
}

std::wstring ScreenshotPath(const std::wstring& name) {
  std::wstring folder = BesideProgram(L"screenshots");
  CreateDirectoryW(folder.c_str(), nullptr);
  return folder + L"\\" + name + L".png";
}
