// The kernels with the processor's fused multiply-add: this file alone is
// compiled with -mfma, and only called once the processor reports FMA.  The
// body calls only its own functions and intrinsics, so no inline function of
// a shared header is emitted here with the wider instruction set.
#if !defined(__FMA__)
#error "VectorMathKernelsFma.cpp is compiled with -mfma"
#endif
#define ZERUZ_KERNEL_NAMESPACE vector_kernels_fma
#include "Runtime/Math/VectorMathKernelsBody.h"
