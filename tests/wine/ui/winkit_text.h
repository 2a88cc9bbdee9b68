// Texts of the tests' failure messages.
#pragma once

#include "app/winkit/exception.h"
