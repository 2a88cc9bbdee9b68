// Windows and DirectShow SDK headers in the order the base classes need them.
#pragma once

#ifndef STRSAFE_NO_DEPRECATE
#define STRSAFE_NO_DEPRECATE
#endif

#include <windows.h>
#include <objbase.h>
#include <olectl.h>
#include <cguid.h>
#include <dshow.h>
#include <dvdmedia.h>
#include <mmsystem.h>

#ifndef MAX_TIME
#define MAX_TIME 0x7FFFFFFFFFFFFFFFLL
#endif

#ifndef NAME
#define NAME(x) (x)
#endif
