// The About page's text: product name and version.
#pragma once

#include <string>

// "Corvane Twinloom" and the version: two parts, three when the third is set and the fourth not,
// all four when the fourth is set. At most 60 characters.
std::wstring AboutText(unsigned major, unsigned minor, unsigned third, unsigned fourth);
