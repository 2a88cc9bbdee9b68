// TGraph: the short texts of media types and times that the user interface shows.
#include "app/toolkit/graph.h"

#include <dvdmedia.h>
#include <mmreg.h>
#include <ks.h>
#include <ksmedia.h>

#include "app/toolkit/directshow_helpers.h"

namespace {

std::wstring VideoText(const BITMAPINFOHEADER& bmi) {
    return FourCCToText(bmi.biCompression) + L", " + std::to_wstring(bmi.biBitCount) + L" bpp, " +
           std::to_wstring(bmi.biWidth) + L" x " + std::to_wstring(bmi.biHeight);
}

// Both above 0: divided by every common divisor from 2 on, tried up to 101 at most.
std::wstring AspectText(long x, long y) {
    if (x > 0 && y > 0) {
        // i stays the same after a division, so repeated factors are removed too. 1920 x 1080 is
        // halved three times to 240:135, divided by 3 to 80:45 and by 5 to 16:9; at i = 9 the loop
        // ends, since a larger common divisor cannot exist. A zero or negative side skips the loop
        // and both numbers are printed unchanged.
        for (long i = 2; i <= 101;) {
            if (x % i == 0 && y % i == 0) {
                x /= i;
                y /= i;
            } else if (i >= x || i >= y) {
                break;
            } else {
                ++i;
            }
        }
    }
    return std::to_wstring(x) + L":" + std::to_wstring(y);
}

// Must hold before pbFormat is cast to a structure. A longer block is accepted, since formats may
// carry extra data after the structure.
bool FormatHolds(const AM_MEDIA_TYPE& mt, size_t size) { return mt.pbFormat && mt.cbFormat >= size; }

}  // namespace

// The first matching test gives the text. A format block too short for its declared type fails its
// test and falls through, in the end to the empty text.
std::wstring TGraph::GetMediaTypeText(const AM_MEDIA_TYPE& mt) {
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo) && FormatHolds(mt, sizeof(VIDEOINFOHEADER)))
        return VideoText(reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader);
    if (IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) && FormatHolds(mt, sizeof(VIDEOINFOHEADER2))) {
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
        return VideoText(vih->bmiHeader) + L", " +
               AspectText(static_cast<long>(vih->dwPictAspectRatioX), static_cast<long>(vih->dwPictAspectRatioY));
    }
    // Tested before the wave format, which would otherwise describe such a stream by channels and
    // sample rate.
    if (IsEqualGUID(mt.subtype, MEDIASUBTYPE_DOLBY_AC3_SPDIF)) return L"AC3 over SPDIF";
    if (IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) && FormatHolds(mt, sizeof(WAVEFORMATEX))) {
        const auto* wfx = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
        bool pcm = wfx->wFormatTag == WAVE_FORMAT_PCM;
        // An extensible header carries its real format in SubFormat, not in the tag. That field
        // lies beyond WAVEFORMATEX, so the larger size is checked first.
        if (wfx->wFormatTag == WAVE_FORMAT_EXTENSIBLE && FormatHolds(mt, sizeof(WAVEFORMATEXTENSIBLE)))
            pcm = IsEqualGUID(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(wfx)->SubFormat, KSDATAFORMAT_SUBTYPE_PCM);
        std::wstring text = std::wstring(pcm ? L"PCM, " : L"") + std::to_wstring(wfx->nChannels) + L" ch, " +
                            std::to_wstring(wfx->nSamplesPerSec) + L" Hz";
        // Compressed formats may give 0 bits per sample, and the part is then left out. Stereo PCM
        // gives "PCM, 2 ch, 48000 Hz, 16 bits".
        if (wfx->wBitsPerSample > 0) text += L", " + std::to_wstring(wfx->wBitsPerSample) + L" bits";
        return text;
    }
    return L"";
}

std::wstring FourCCToText(uint32_t code) { return FourCCToString(code); }

std::wstring ReferenceTimeToText(int64_t time) {
    // Parts of a second are dropped: 36615000000 units are 3661 s, shown as "1:01:01". Hours are
    // neither padded nor wrapped at 24.
    int64_t s = time / 10000000;
    wchar_t text[48];
    swprintf(text, 48, L"%lld:%02d:%02d", static_cast<long long>(s / 3600), static_cast<int>((s / 60) % 60),
             static_cast<int>(s % 60));
    return text;
}
