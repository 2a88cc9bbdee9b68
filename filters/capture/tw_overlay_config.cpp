// ITWOverlayConfig on the capture filter: one overlay, read as a clone of the current record and
// replaced by a clone of the caller's, which reloads both images.
#include "filters/capture/tw_filter.h"

STDMETHODIMP CTW::GetOverlayCount(int* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

STDMETHODIMP CTW::GetOverlay(int index, OverlaySettings** settings) {
  if (!settings) return E_POINTER;
  *settings = nullptr;
  if (index != 0) return E_FAIL;
  CAutoLock lock(&m_filterLock);
  *settings = OverlayImages::Clone(m_overlay.Settings());
  return *settings ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CTW::SetOverlay(int index, const OverlaySettings* settings) {
  if (!settings) return E_POINTER;
  if (index != 0) return E_FAIL;
  if (settings->Size != TWOverlaySettingsSize) return E_INVALIDARG;
  OverlaySettings* clone = OverlayImages::Clone(*settings);
  if (!clone) return E_OUTOFMEMORY;
  // The files are decoded before the locks are taken, so that the streams do not wait for them;
  // the swap under both locks still lets no frame see a half-replaced overlay.
  bool deinterlace = false;
  {
    CAutoLock lock(&m_filterLock);
    deinterlace = m_settings.Deinterlace != 0;
  }
  OverlayPictures pictures;
  pictures.Load(*clone, deinterlace);
  CAutoLock lock(&m_filterLock);
  if ((m_settings.Deinterlace != 0) != deinterlace) pictures.Load(*clone, m_settings.Deinterlace != 0);
  CAutoLock receive(&m_receiveLock);
  m_overlay.Replace(clone, pictures);
  return S_OK;  // whatever the loading gave
}

STDMETHODIMP CTW::Reserved6(int) { return E_FAIL; }
STDMETHODIMP CTW::Reserved7(int, int) { return E_FAIL; }
STDMETHODIMP CTW::Reserved8(int) { return E_FAIL; }
STDMETHODIMP CTW::Reserved9(int, int) { return E_FAIL; }

STDMETHODIMP CTW::FreeOverlaySettings(OverlaySettings* settings) {
  if (!settings) return E_POINTER;
  OverlayImages::Free(settings);
  return S_OK;
}

STDMETHODIMP CTW::CloneOverlaySettings(const OverlaySettings* source, OverlaySettings** clone) {
  if (!source || !clone) return E_POINTER;
  *clone = nullptr;
  if (source->Size != TWOverlaySettingsSize) return E_INVALIDARG;
  *clone = OverlayImages::Clone(*source);
  return *clone ? S_OK : E_OUTOFMEMORY;
}

bool CTW::ReloadOverlayPictures() {
  CAutoLock receive(&m_receiveLock);
  return m_overlay.ReloadPictures(m_settings.Deinterlace != 0);
}
