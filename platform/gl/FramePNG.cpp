/*
 * Encodes a presented frame as a PNG with libpng's simplified API and puts it in place in one
 * step. The frame is checked first, then the path is resolved to an existing regular file or a
 * free name. The image goes to a temporary file, which gets its final permissions and is renamed
 * over the target. Every failure fills the error text, and one after the temporary file exists
 * also removes it.
 */
#include "platform/gl/FramePNG.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// The file that is written: the path itself, or the regular file a link
// leads to.  Anything else that exists there is refused, so the write never
// replaces a link, a folder or a device.
bool ResolveTarget(const std::string& path, std::string& target, bool& exists, mode_t& mode, std::string& error)
{
    struct stat info;
    // lstat looks at a link itself. With stat, a dangling link would answer ENOENT and pass for a
    // free name.
    if (lstat(path.c_str(), &info) != 0)
    {
        if (errno != ENOENT)
        {
            error = "cannot write " + path + ": " + strerror(errno);
            return false;
        }
        target = path;
        exists = false;
        return true;
    }
    if (S_ISLNK(info.st_mode))
    {
        char resolved[PATH_MAX];
        // Follows the whole chain of links, so the later rename replaces the file at its end and
        // the link stays.
        if (realpath(path.c_str(), resolved) == nullptr)
        {
            error = "cannot write " + path + ": it is a symbolic link to nothing that can be written (" + strerror(errno) + ")";
            return false;
        }
        if (stat(resolved, &info) != 0)
        {
            error = "cannot write " + path + ": " + strerror(errno);
            return false;
        }
        if (!S_ISREG(info.st_mode))
        {
            error = "cannot write " + path + ": it is a symbolic link to " + KindOf(info.st_mode) + ", not a regular file";
            return false;
        }
        target = resolved;
    }
    else if (!S_ISREG(info.st_mode))
    {
        error = "cannot write " + path + ": it is " + KindOf(info.st_mode) + ", not a regular file";
        return false;
    }
    else
        target = path;
    exists = true;
    mode = info.st_mode & 07777;
    return true;
}
}

bool WriteFramePNG(const EAGLFrame& frame, const std::string& path, std::string& error)
{
    if (frame.width <= 0 || frame.height <= 0)
    {
        error = "no frame was presented";
        return false;
    }
    // Widened before multiplying so that large sizes do not overflow int; a 2 by 3 frame must hold
    // 24 bytes. libpng is not told the buffer's length, so it relies on this check.
    if (frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4)
    {
        error = "the frame's pixel data does not match its size";
        return false;
    }
    std::string target;
    bool exists = false;
    mode_t mode = 0;
    if (!ResolveTarget(path, target, exists, mode, error))
        return false;
    if (!exists)
    {
        // umask can only be read by setting it, hence the swap and restore. A mask of 022 gives a
        // new file 0644, where mkstemp alone would leave 0600.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Written to a new file of its own beside the target, then renamed over
    // it, so a reader never sees half a file and nothing already there is
    // opened for writing.
    std::string temporary = target + ".XXXXXX";
    // mkstemp writes the chosen name over the X's in place. Being in the target's folder keeps the
    // rename within one file system.
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
    {
        error = "cannot write " + path + ": " + strerror(errno);
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (file == nullptr)
    {
        error = "cannot write " + path + ": " + strerror(errno);
        // No FILE owns the descriptor yet, so it is closed by hand; after fdopen succeeds, fclose
        // does it.
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(frame.width);
    image.height = static_cast<png_uint_32>(frame.height);
    image.format = PNG_FORMAT_RGBA;
    // Cleared so that a failure inside libpng without a system error is told apart and reported
    // with image.message.
    errno = 0;
    const bool written = png_image_write_to_stdio(&image, file, 0, frame.pixels.data(), 0, nullptr) != 0;
    const int writeErrno = errno;
    const bool flushed = written && fflush(file) == 0 && fchmod(fd, mode) == 0;
    // Saved before fclose, which may overwrite errno.
    const int flushErrno = errno;
    const bool closed = fclose(file) == 0;
    if (!written || !flushed || !closed)
    {
        if (!written)
            error = "cannot write " + path + ": " + (writeErrno != 0 ? strerror(writeErrno) : image.message);
        else
            error = "cannot write " + path + ": " + strerror(flushed ? errno : flushErrno);
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0)
    {
        error = "cannot write " + path + ": " + strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
