// What the processor can run: the instruction sets that a kernel needs,
// read once from the processor.
#pragma once

namespace simd {

// The instruction sets a kernel may need, as bits; a plain kernel needs none.
enum Feature : unsigned {
  kPlain = 0,
  kSse2 = 1U << 0,
  kAvx2 = 1U << 1,
  kPopcnt = 1U << 2,
  kBmi2 = 1U << 3,
  kAvx512bw = 1U << 4,
  kAvx512vbmi2 = 1U << 5,
  kNeon = 1U << 6,  // AdvSIMD, in every AArch64 processor
  kBmi1 = 1U << 7,
};

// The features that the file being compiled may use, by the compiler's own
// macros: what a file compiled with an instruction set's flags needs. Each
// file has its own (an unnamed namespace).
namespace {
constexpr unsigned kCompiledFor = kPlain
#if defined(__SSE2__) && defined(__x86_64__)
                                  | kSse2
#endif
#if defined(__AVX2__)
                                  | kAvx2
#endif
#if defined(__POPCNT__)
                                  | kPopcnt
#endif
#if defined(__BMI__)
                                  | kBmi1
#endif
#if defined(__BMI2__)
                                  | kBmi2
#endif
#if defined(__AVX512BW__)
                                  | kAvx512bw
#endif
#if defined(__AVX512VBMI2__)
                                  | kAvx512vbmi2
#endif
#if defined(__aarch64__)
                                  | kNeon
#endif
    ;
}  // namespace

// True when the processor has every feature in `needs`. The processor is
// asked once; later calls cost a load and a test.
bool processor_has(unsigned needs);

}  // namespace simd
