/*
 * Asks the kernel for random bytes through getrandom and reads a device file only when the kernel
 * lacks that call.
 */
#include "Runtime/Misc/SystemRandom.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

bool ReadRandomBytesFromDevices(void* buffer, size_t size, const char* device, const char* fallbackDevice)
{
    int fd = device != nullptr ? open(device, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0 && fallbackDevice != nullptr)
        fd = open(fallbackDevice, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = read(fd, buffer, size);
    close(fd);
    // The sign is tested first because -1 cast to size_t becomes a huge value. A short read fails
    // although the buffer is partly overwritten.
    return n >= 0 && static_cast<size_t>(n) == size;
}

bool ReadRandomBytes(void* buffer, size_t size)
{
    if (size == 0)
        return true;
    const ssize_t n = getrandom(buffer, size, 0);
    if (n >= 0)
        return static_cast<size_t>(n) == size;
    if (errno != ENOSYS)
        return false;
    return ReadRandomBytesFromDevices(buffer, size, "/dev/urandom", "/dev/random");
}
