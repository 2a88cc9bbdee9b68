// Windows, COM and DirectShow headers of the application's toolkit, in the order they need each other.
#pragma once

#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif

#include <windows.h>
#include <objbase.h>
#include <dshow.h>

// The application holds COM references in the project's owning pointer (it depends on nothing else
// of the filters' base classes).
#include "baseclasses/com_ptr.h"
