// Filter registration records and the filter-mapper registration of one record.
#pragma once

#include "baseclasses/dshow_platform.h"

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE, *PAMOVIESETUP_MEDIATYPE, *LPAMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN, *PAMOVIESETUP_PIN, *LPAMOVIESETUP_PIN;

typedef struct _AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
} AMOVIESETUP_FILTER, *PAMOVIESETUP_FILTER, *LPAMOVIESETUP_FILTER;

// Registers (bRegister TRUE) or unregisters the record with IFilterMapper2 in the
// DirectShow filter category. Registration first removes an earlier one; removing a
// registration that does not exist is not an error. COM must be initialised.
HRESULT RegisterFilterSetup(const AMOVIESETUP_FILTER& setup, BOOL bRegister);
