// The vector operations of simd/sse2.h for AdvSIMD (NEON): sixteen bytes at
// a time. Every AArch64 processor has it, so no run-time test is needed.
#pragma once

#ifndef __aarch64__
#error "simd/neon.h is for AArch64"
#endif

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace simd {

struct Neon {
  using Vector = uint8x16_t;
  static constexpr std::size_t kWidth = 16;

  static Vector load(const unsigned char* p) { return vld1q_u8(p); }
  static Vector is(Vector v, unsigned char c) { return vceqq_u8(v, vdupq_n_u8(c)); }
  static Vector either(Vector a, Vector b) { return vorrq_u8(a, b); }
  static Vector both(Vector a, Vector b) { return vandq_u8(a, b); }
  static Vector but_not(Vector a, Vector b) { return vbicq_u8(a, b); }
  static Vector in_range(Vector v, unsigned char low, unsigned char high) {
    return vandq_u8(vcgeq_u8(v, vdupq_n_u8(low)), vcleq_u8(v, vdupq_n_u8(high)));
  }
  // Bit i for byte i, each byte of `v` all ones or all zeros: each byte keeps
  // the bit of its place in its half, and the halves are added up.
  static std::uint64_t bits(Vector v) {
    static constexpr std::uint8_t kPlaces[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t placed = vandq_u8(v, vld1q_u8(kPlaces));
    return vaddv_u8(vget_low_u8(placed)) | static_cast<std::uint64_t>(vaddv_u8(vget_high_u8(placed))) << 8;
  }
};

}  // namespace simd
