// The kernels for processors without fused multiply-add: each one is
// computed through doubles and rounded once (SimdFma.h).  A build that
// enables FMA everywhere makes this copy the hardware one as well.
#define ZERUZ_KERNEL_NAMESPACE vector_kernels_emulated
#include "Runtime/Math/VectorMathKernelsBody.h"
