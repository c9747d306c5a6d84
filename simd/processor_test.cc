#include "simd/processor.h"

#include <gtest/gtest.h>

namespace simd {
namespace {

// The features as the program reads them are those that the compiler's own
// test finds, one by one.
TEST(ProcessorTest, FeaturesAreTheCompilersOwn) {
#if defined(__x86_64__)
  __builtin_cpu_init();
  EXPECT_EQ(processor_has(kSse2), __builtin_cpu_supports("sse2") != 0);
  EXPECT_EQ(processor_has(kAvx2), __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(processor_has(kPopcnt), __builtin_cpu_supports("popcnt") != 0);
  EXPECT_EQ(processor_has(kBmi1), __builtin_cpu_supports("bmi") != 0);
  EXPECT_EQ(processor_has(kBmi2), __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ(processor_has(kAvx512bw), __builtin_cpu_supports("avx512bw") != 0);
  EXPECT_EQ(processor_has(kAvx512vbmi2), __builtin_cpu_supports("avx512vbmi2") != 0);
  EXPECT_FALSE(processor_has(kNeon));
#elif defined(__aarch64__)
  EXPECT_TRUE(processor_has(kNeon));
  EXPECT_FALSE(processor_has(kSse2));
#endif
  EXPECT_TRUE(processor_has(kPlain));
}

}  // namespace
}  // namespace simd
