// Buffers for the platform player's data reads, kept by power-of-two size
// class (128 KiB to 16 MiB) for reuse, newest first.  While any are pooled
// a once-a-second trim frees those that stay idle, oldest first.  Any
// thread.
#pragma once
#include <cstddef>
#include <cstdint>

// A buffer of the size's class (at least `size` bytes); null above 16 MiB.
void* AcquireReadBuffer(uint32_t size);
// Gives back a buffer AcquireReadBuffer gave for the same size.
void ReleaseReadBuffer(void* buffer, uint32_t size);
// One trim pass (the timer's work).
void TrimReadBufferPool();

// The class's buffer size for a request.
size_t ReadBufferClassSize(uint32_t size);
int32_t GetPooledReadBufferCount();
bool IsReadBufferTrimTimerRunning();
// The trim period (1 s); tests stretch it to trim by hand.
void SetReadBufferTrimInterval(int64_t milliseconds);
