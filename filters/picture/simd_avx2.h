// 256-bit integer operations for the kernel templates, for the AVX2 kernel
// files only (they compile with the AVX2 target). Most operations work within
// each 128-bit lane as their 128-bit forms do; the kernels load and store so
// that this keeps every macropixel in place.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "picture/levels_table.h"

namespace tw {
namespace {

struct Avx2 {
  using V = __m256i;
  static constexpr int kBytes = 32;

  static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static V Set16(int16_t v) { return _mm256_set1_epi16(v); }
  static V Set32(int32_t v) { return _mm256_set1_epi32(v); }
  static V Zero() { return _mm256_setzero_si256(); }
  static V And(V a, V b) { return _mm256_and_si256(a, b); }
  static V Or(V a, V b) { return _mm256_or_si256(a, b); }
  static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
  static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm256_mullo_epi16(a, b); }
  static V Mulhi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
  static V Min16(V a, V b) { return _mm256_min_epi16(a, b); }
  static V Max16(V a, V b) { return _mm256_max_epi16(a, b); }
  static V Slli16(V a, int n) { return _mm256_slli_epi16(a, n); }
  static V Srli16(V a, int n) { return _mm256_srli_epi16(a, n); }
  static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
  static V Sub32(V a, V b) { return _mm256_sub_epi32(a, b); }
  static V Slli32(V a, int n) { return _mm256_slli_epi32(a, n); }
  static V Srli32(V a, int n) { return _mm256_srli_epi32(a, n); }
  static V Srai32(V a, int n) { return _mm256_srai_epi32(a, n); }
  static V Madd16(V a, V b) { return _mm256_madd_epi16(a, b); }
  static V PackS32(V a, V b) { return _mm256_packs_epi32(a, b); }
  static V PackUS16(V a, V b) { return _mm256_packus_epi16(a, b); }
  static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
  static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
  static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
  static V UnpackLo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
  static V UnpackHi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
  static V HighBytesDown(V a) { return _mm256_srli_si256(a, 8); }
  static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
  static V EvenOddDwords(V a) { return _mm256_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)); }
  static V BroadcastWord3(V a) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  }
  static bool AllEqual(V a, V b) { return _mm256_movemask_epi8(_mm256_cmpeq_epi32(a, b)) == -1; }
  static V Pair16(V low, V high) { return _mm256_blend_epi16(low, _mm256_slli_epi32(high, 16), 0xAA); }
  // Byte `index` of every 32-bit lane moved to byte `to` of the lane, the other bytes 0.
  static V MoveByte(V m, int index, int to) {
    const char a = to == 0 ? char(index) : char(0x80), b = to == 2 ? char(index) : char(0x80);
    const char a1 = char(a == char(0x80) ? 0x80 : a + 4), a2 = char(a == char(0x80) ? 0x80 : a + 8),
               a3 = char(a == char(0x80) ? 0x80 : a + 12);
    const char b1 = char(b == char(0x80) ? 0x80 : b + 4), b2 = char(b == char(0x80) ? 0x80 : b + 8),
               b3 = char(b == char(0x80) ? 0x80 : b + 12);
    const char z = char(0x80);
    const V control = _mm256_setr_epi8(a, z, b, z, a1, z, b1, z, a2, z, b2, z, a3, z, b3, z,
                                       a, z, b, z, a1, z, b1, z, a2, z, b2, z, a3, z, b3, z);
    return _mm256_shuffle_epi8(m, control);
  }
  static V Byte(V m, int index) { return MoveByte(m, index, 0); }
  static V PairWithByte(V low, V m, int index) { return _mm256_blend_epi16(low, MoveByte(m, index, 2), 0xAA); }
  // Pixels 0-3 and 8-11 in `lo`, 4-7 and 12-15 in `hi`: lane 0 of both then
  // covers macropixels 0-3 of the destination vector, lane 1 macropixels 4-7.
  static void PixelsOverMacropixels(V* lo, V* hi) {
    const V a = _mm256_permute2x128_si256(*lo, *hi, 0x20), b = _mm256_permute2x128_si256(*lo, *hi, 0x31);
    *lo = a;
    *hi = b;
  }

  // Curve entries at indexes already held within -1..1020, gathered from the
  // 32-bit table (its guards hold the entries at -1 and 1020).
  static V Lookup(const LevelsTable& t, V index) {
    const int* curve = reinterpret_cast<const int*>(t.Curve());
    const V low = _mm256_i32gather_epi32(curve, _mm256_cvtepi16_epi32(_mm256_castsi256_si128(index)), 4);
    const V high = _mm256_i32gather_epi32(curve, _mm256_cvtepi16_epi32(_mm256_extracti128_si256(index, 1)), 4);
    return _mm256_permute4x64_epi64(_mm256_packs_epi32(low, high), _MM_SHUFFLE(3, 1, 2, 0));
  }
};

}  // namespace
}  // namespace tw
