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

// True when the processor has every feature in `needs`. The processor is
// asked once; later calls cost a load and a test.
bool processor_has(unsigned needs);

}  // namespace simd
