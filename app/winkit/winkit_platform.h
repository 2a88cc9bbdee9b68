// Windows headers of the class library, in the order they need each other.
#pragma once

#include <windows.h>
