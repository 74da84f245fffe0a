// Full collections with the stack scrubbed first, so no stale pointer in a
// dead frame keeps an object alive; finalizers run after each.
#pragma once
#include "platform/managed/ManagedRuntime.h"

namespace zeruz_test
{
// Zeroes the 16 KB of stack below the caller's frame and the registers a
// call may clobber.  A scrub written as a function with a local buffer
// leaves the top of its own frame (saved registers, alignment, the
// sanitizer's redzones) as it was, and that is where the collector's entry
// frame lands next: a pointer an earlier call left there, in a slot the
// optimised entry never writes, is read by the conservative stack scan.
// So the scrub has no frame of its own.
#if defined(__x86_64__)
__attribute__((naked, noinline)) inline void ScrubStack()
{
    asm volatile(
        "lea -16384(%rsp), %rdi\n"
        "mov $2048, %ecx\n"
        "xor %eax, %eax\n"
        "rep stosq\n"
        "xor %edx, %edx\n"
        "xor %esi, %esi\n"
        "xor %edi, %edi\n"
        "xor %r8d, %r8d\n"
        "xor %r9d, %r9d\n"
        "xor %r10d, %r10d\n"
        "xor %r11d, %r11d\n"
        "pxor %xmm0, %xmm0\n"
        "pxor %xmm1, %xmm1\n"
        "pxor %xmm2, %xmm2\n"
        "pxor %xmm3, %xmm3\n"
        "pxor %xmm4, %xmm4\n"
        "pxor %xmm5, %xmm5\n"
        "pxor %xmm6, %xmm6\n"
        "pxor %xmm7, %xmm7\n"
        "pxor %xmm8, %xmm8\n"
        "pxor %xmm9, %xmm9\n"
        "pxor %xmm10, %xmm10\n"
        "pxor %xmm11, %xmm11\n"
        "pxor %xmm12, %xmm12\n"
        "pxor %xmm13, %xmm13\n"
        "pxor %xmm14, %xmm14\n"
        "pxor %xmm15, %xmm15\n"
        "ret\n");
}
#else
#error "ScrubStack has no stack scrub for this processor"
#endif

inline void CollectManaged(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i)
    {
        ScrubStack();
        RuntimeGCCollect();
        RuntimeRunFinalizers();
    }
}
}  // namespace zeruz_test
