// Whether this build has the vector ways of marking and copying
// (textio/simd_sse2.h, textio/simd_avx2.h): on x86-64, where every processor
// has SSE2 and AVX2 is chosen at run time (textio::way_to_mark()). Every use
// of a vector way goes by this one test; the build adds the files of the
// kernels for the same processors.
#pragma once

#if defined(__x86_64__)
#define BRD_VECTOR_WAYS 1
#else
#define BRD_VECTOR_WAYS 0
#endif
