// Prints the video input devices that DirectShow lists: friendly name, then display name.
#include <windows.h>
#include <dshow.h>

#include <cstdio>

namespace {

// Holds one COM reference and gives it back at the end of the scope. The calls below write
// straight into p, which therefore has to be null beforehand.
template <typename T>
struct Releaser {
  T* p = nullptr;
  ~Releaser() {
    if (p) p->Release();
  }
};

}  // namespace

int wmain() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
  int count = 0;
  {
    // The inner scope releases the enumerators before CoUninitialize runs.
    Releaser<ICreateDevEnum> devEnum;
    Releaser<IEnumMoniker> monikers;
    if (FAILED(CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IID_ICreateDevEnum,
                                reinterpret_cast<void**>(&devEnum.p))))
      return 2;
    // An empty category answers S_FALSE with a null enumerator, which SUCCEEDED would let through.
    if (devEnum.p->CreateClassEnumerator(CLSID_VideoInputDeviceCategory, &monikers.p, 0) == S_OK) {
      IMoniker* moniker = nullptr;
      while (monikers.p->Next(1, &moniker, nullptr) == S_OK) {
        Releaser<IMoniker> owned{moniker};
        Releaser<IPropertyBag> bag;
        VARIANT name;
        // If binding or reading fails, the variant stays empty: the line shows a question mark and
        // VariantClear still has a valid variant.
        VariantInit(&name);
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag.p))))
          bag.p->Read(L"FriendlyName", &name, nullptr);
        LPOLESTR display = nullptr;
        moniker->GetDisplayName(nullptr, nullptr, &display);
        wprintf(L"%ls\t%ls\n", name.vt == VT_BSTR ? name.bstrVal : L"?", display ? display : L"?");
        VariantClear(&name);
        // The caller owns the display name; freeing null does nothing.
        CoTaskMemFree(display);
        ++count;
      }
    }
  }
  CoUninitialize();
  if (count == 0) wprintf(L"(no video input devices)\n");
  return 0;
}
