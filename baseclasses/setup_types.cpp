/*
 * Adds or removes one filter's registration through the system filter mapper, clearing an earlier
 * entry before a new one is written.
 */
#include "baseclasses/setup_types.h"

#include "baseclasses/com_ptr.h"

namespace {

bool IsNotRegistered(HRESULT hr) {
    return hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
}

}  // namespace

HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, BOOL bRegister) {
    if (!setup.clsID) return E_POINTER;
    ComPtr<IFilterMapper2> mapper;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                  mapper.AsVoidOut());
    if (FAILED(hr)) return hr;

    // Runs for both directions. A first registration finds nothing to remove, so the two not-found
    // errors pass while other failures stop here.
    hr = mapper->UnregisterFilter(nullptr, nullptr, *setup.clsID);
    if (FAILED(hr) && !IsNotRegistered(hr)) return hr;
    if (!bRegister) return S_OK;

    REGFILTER2 rf2 = {};
    rf2.dwVersion = 1;
    rf2.dwMerit = setup.dwMerit;
    rf2.cPins = setup.nPins;
    rf2.rgPins = setup.lpPin;
    return mapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, nullptr, nullptr, &rf2);
}
