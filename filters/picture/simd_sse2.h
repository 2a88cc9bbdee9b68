// 128-bit integer operations for the kernel templates (levels_simd.h,
// blend_simd.h). A kernel file includes this after its other headers; all of it
// has internal linkage and takes that file's instruction set.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "picture/levels_table.h"

namespace tw {
namespace {

struct Sse2 {
  using V = __m128i;
  static constexpr int kBytes = 16;

  static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, V v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static V Set16(int16_t v) { return _mm_set1_epi16(v); }
  static V Set32(int32_t v) { return _mm_set1_epi32(v); }
  static V Zero() { return _mm_setzero_si128(); }
  static V And(V a, V b) { return _mm_and_si128(a, b); }
  static V Or(V a, V b) { return _mm_or_si128(a, b); }
  static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); }
  static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
  static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
  static V Mullo16(V a, V b) { return _mm_mullo_epi16(a, b); }
  static V Mulhi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
  static V Min16(V a, V b) { return _mm_min_epi16(a, b); }
  static V Max16(V a, V b) { return _mm_max_epi16(a, b); }
  static V Slli16(V a, int n) { return _mm_slli_epi16(a, n); }
  static V Srli16(V a, int n) { return _mm_srli_epi16(a, n); }
  static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
  static V Sub32(V a, V b) { return _mm_sub_epi32(a, b); }
  static V Slli32(V a, int n) { return _mm_slli_epi32(a, n); }
  static V Srli32(V a, int n) { return _mm_srli_epi32(a, n); }
  static V Srai32(V a, int n) { return _mm_srai_epi32(a, n); }
  static V Madd16(V a, V b) { return _mm_madd_epi16(a, b); }
  static V PackS32(V a, V b) { return _mm_packs_epi32(a, b); }
  static V PackUS16(V a, V b) { return _mm_packus_epi16(a, b); }
  static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
  static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
  static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
  static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
  static V UnpackLo64(V a, V b) { return _mm_unpacklo_epi64(a, b); }
  static V UnpackHi64(V a, V b) { return _mm_unpackhi_epi64(a, b); }
  // Bytes 8..15 of each 128-bit lane moved to 0..7.
  static V HighBytesDown(V a) { return _mm_srli_si128(a, 8); }
  static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
  // 32-bit elements 0, 2, 1, 3 of each lane.
  static V EvenOddDwords(V a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)); }
  // Word 3 of each group of four words, in all four.
  static V BroadcastWord3(V a) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
  }
  static bool AllEqual(V a, V b) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, b)) == 0xFFFF; }
  // 16-bit pairs of 32-bit lanes: the low halves of `low`, the low halves of `high` above them.
  static V Pair16(V low, V high) { return _mm_or_si128(_mm_and_si128(low, _mm_set1_epi32(0xFFFF)), _mm_slli_epi32(high, 16)); }
  // Byte `index` of every 32-bit lane, as a number.
  static V Byte(V m, int index) { return _mm_and_si128(_mm_srli_epi32(m, 8 * index), _mm_set1_epi32(0xFF)); }
  // Pair16(low, Byte(m, index)).
  static V PairWithByte(V low, V m, int index) { return Pair16(low, Byte(m, index)); }
  // Two loads of consecutive pixels rearranged so that lane k of both holds the
  // pixels over lane k of a destination vector of macropixels.
  static void PixelsOverMacropixels(V* lo, V* hi) {}

  // Curve entries at indexes already held within -1..1020; the lookups stay scalar.
  static V Lookup(const LevelsTable& t, V index) {
    alignas(16) uint16_t idx[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_add_epi16(index, _mm_set1_epi16(1)));
    const int16_t* compact = t.Compact;
    V v = _mm_cvtsi32_si128(compact[idx[0]]);
    v = _mm_insert_epi16(v, compact[idx[1]], 1);
    v = _mm_insert_epi16(v, compact[idx[2]], 2);
    v = _mm_insert_epi16(v, compact[idx[3]], 3);
    v = _mm_insert_epi16(v, compact[idx[4]], 4);
    v = _mm_insert_epi16(v, compact[idx[5]], 5);
    v = _mm_insert_epi16(v, compact[idx[6]], 6);
    v = _mm_insert_epi16(v, compact[idx[7]], 7);
    return v;
  }
};

}  // namespace
}  // namespace tw
