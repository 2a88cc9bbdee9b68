// Reading the virtual cameras' colours back out of delivered pictures.
#pragma once

#include <vector>

#include "baseclasses/streams.h"
#include "tests/fixtures/devices/test_devices.h"

// The picture header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 type; NULL for anything else.
const BITMAPINFOHEADER* PictureHeader(const AM_MEDIA_TYPE& type);

// Share (0..1) of the pixels inside region (picture coordinates, top row 0) that show the colour.
double ColourShare(const std::vector<BYTE>& bytes, const AM_MEDIA_TYPE& type, const RECT& region,
                   const twdev::Colour& colour);

// Where each eye lies in an output picture of the layout (the whole picture for DualStream).
void EyeRegions(int layout, LONG width, LONG height, RECT* left, RECT* right);
