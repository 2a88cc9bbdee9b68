// The "About" page: product name and the library's product version.
#pragma once

#include "baseclasses/streams.h"

class CAboutProperties : public CBasePropertyPage {
public:
  CAboutProperties(LPUNKNOWN pUnk, HRESULT* phr);

private:
  HRESULT OnActivate() override;
};
