// The core library's file stream, its file helpers and the Base64 text
// form of byte arrays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/managed/Corlib.h"
#include "platform/managed/ManagedRuntime.h"

using rt::Ref;

namespace corlibfiles
{
// Gives managed code Base64 conversion and file access made directly of POSIX calls, with no
// buffer in between. Every path except the one given to File::Exists goes through PathOf, which
// rejects null and empty text before the system sees it. A FileStream keeps its descriptor in _fd,
// where a negative value means closed, and _writable records the single direction it was opened
// for. File::ReadAllBytes builds on FileStream, while the other File helpers call the system by
// path. RaiseIo turns a failed call into a managed IOException.
std::string PathOf(Ref<System::String> path)
{
    if (path.GetObject() == nullptr)
        rt::RaiseNamed("System", "ArgumentNullException", "path");
    std::string p = rt::ToUtf8(path.Get());
    if (p.empty())
        rt::RaiseNamed("System", "ArgumentException", "Empty path name is not legal.");
    return p;
}

// Reads errno, so call it straight after the failed system call, before anything else can
// overwrite the value.
[[noreturn]] void RaiseIo(const char* what, const std::string& path)
{
    const std::string message = std::string(what) + " '" + path + "': " + std::strerror(errno);
    rt::RaiseNamed("System.IO", "IOException", message.c_str());
}

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns -1 for any character outside the alphabet, including '=', so the caller has to deal with
// padding before it asks for a digit.
int DigitOf(char16_t c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

[[noreturn]] void RaiseBadBase64()
{
    rt::RaiseNamed("System", "FormatException",
                   "The input is not a valid Base-64 string as it contains a non-base 64 character, more than two padding "
                   "characters, or an illegal character among the padding characters.");
}
}  // namespace corlibfiles
using namespace corlibfiles;

namespace System
{
Ref<String> Convert::ToBase64String(Ref<rt::Array<uint8_t>> bytes)
{
    if (bytes.GetObject() == nullptr)
        rt::RaiseNamed("System", "ArgumentNullException", "inArray");
    const uint8_t* d = bytes->data();
    const int64_t n = bytes->get_Length();
    std::string out;
    // Every started group of three bytes yields four characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve(static_cast<size_t>((n + 2) / 3 * 4));
    for (int64_t i = 0; i < n; i += 3)
    {
        const uint32_t b0 = d[i];
        const uint32_t b1 = i + 1 < n ? d[i + 1] : 0;
        const uint32_t b2 = i + 2 < n ? d[i + 2] : 0;
        // Missing bytes count as zero. The single byte 0x4D gives v = 0x4D0000, whose 6-bit groups
        // start 19 and 16, so the text is "TQ==".
        const uint32_t v = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < n ? kAlphabet[v & 63] : '=';
    }
    return rt::NewString(out.data(), out.size());
}

Ref<rt::Array<uint8_t>> Convert::FromBase64String(Ref<String> text)
{
    if (text.GetObject() == nullptr)
        rt::RaiseNamed("System", "ArgumentNullException", "s");
    const char16_t* c = &text->m_firstChar;
    const int32_t len = text->get_Length();
    // Whitespace is dropped first, because the length test and the padding count below work on
    // positions in the remaining characters.
    std::u16string chars;
    chars.reserve(static_cast<size_t>(len));
    for (int32_t i = 0; i < len; ++i)
        if (c[i] != ' ' && c[i] != '\t' && c[i] != '\r' && c[i] != '\n')
            chars += c[i];
    if (chars.size() % 4 != 0)
        RaiseBadBase64();
    size_t pad = 0;
    // Counts up to three trailing '=' so that a third one is seen and rejected below. Empty text
    // passes with pad 0 and yields a zero-length result.
    while (pad < chars.size() && pad < 3 && chars[chars.size() - 1 - pad] == '=')
        ++pad;
    if (pad > 2)
        RaiseBadBase64();
    std::string out;
    out.reserve(chars.size() / 4 * 3);
    for (size_t i = 0; i < chars.size(); i += 4)
    {
        uint32_t v = 0;
        const bool last = i + 4 == chars.size();
        for (size_t k = 0; k < 4; ++k)
        {
            const size_t at = i + k;
            int digit;
            // Only the counted padding at the very end stands for zero bits; an '=' anywhere else
            // reaches DigitOf and is refused.
            if (last && at >= chars.size() - pad)
                digit = 0;
            else if ((digit = DigitOf(chars[at])) < 0)
                RaiseBadBase64();
            v = (v << 6) | static_cast<uint32_t>(digit);
        }
        // The last group gives 3 - pad bytes. "TQ==" has pad 2 and v = 0x4D0000, so only 0x4D is
        // stored.
        out += static_cast<char>(v >> 16);
        if (!(last && pad == 2))
            out += static_cast<char>((v >> 8) & 0xFF);
        if (!(last && pad >= 1))
            out += static_cast<char>(v & 0xFF);
    }
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(out.size()));
    if (!out.empty())
        std::memcpy(a->data(), out.data(), out.size());
    return a;
}
}  // namespace System

namespace System::IO
{
void FileStream::Ctor(Ref<String> path, int32_t mode)
{
    const std::string p = PathOf(path);
    // Mode 3 opens an existing file for reading; any other mode creates the file or empties it,
    // and opens it for writing only.
    _writable = mode != 3;
    const int flags = _writable ? (O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC) : (O_RDONLY | O_CLOEXEC);
    _fd = ::open(p.c_str(), flags, 0644);
    if (_fd < 0)
    {
        _fd = -1;
        RaiseIo(_writable ? "Could not create the file" : "Could not open the file", p);
    }
}

void FileStream::Write(const uint8_t* bytes, int32_t count)
{
    if (_fd < 0)
        rt::RaiseNamed("System", "ObjectDisposedException", "Cannot access a closed file.");
    if (!_writable)
        rt::RaiseNamed("System", "NotSupportedException", "Stream does not support writing.");
    // write may accept fewer bytes than asked, so the loop moves on by what was taken. EINTR means
    // a signal interrupted the call before any byte went out, and it is simply repeated.
    while (count > 0)
    {
        const ssize_t n = ::write(_fd, bytes, static_cast<size_t>(count));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseIo("Could not write", "stream");
        bytes += n;
        count -= static_cast<int32_t>(n);
    }
}

// Keeps reading until the buffer is full or the file ends, so a result below count means end of
// file, and 0 for a positive count means nothing was left.
int32_t FileStream::Read(uint8_t* bytes, int32_t count)
{
    if (_fd < 0)
        rt::RaiseNamed("System", "ObjectDisposedException", "Cannot access a closed file.");
    int32_t got = 0;
    while (got < count)
    {
        const ssize_t n = ::read(_fd, bytes + got, static_cast<size_t>(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseIo("Could not read", "stream");
        if (n == 0)
            break;
        got += static_cast<int32_t>(n);
    }
    return got;
}

int64_t FileStream::get_Length()
{
    struct stat st;
    if (_fd < 0 || ::fstat(_fd, &st) != 0)
        rt::RaiseNamed("System", "ObjectDisposedException", "Cannot access a closed file.");
    return static_cast<int64_t>(st.st_size);
}

// Write already hands its bytes to the system, so what remains is fsync, which asks for them to
// reach the storage device. A closed or read-only stream does nothing here.
void FileStream::Flush()
{
    if (_fd >= 0 && _writable && ::fsync(_fd) != 0)
        RaiseIo("Could not flush", "stream");
}

void FileStream::Dispose()
{
    if (_fd >= 0)
        ::close(_fd);
    // Marks the stream closed, so a second Dispose does nothing and later reads and writes raise
    // ObjectDisposedException.
    _fd = -1;
}

// Answers false instead of raising for null, empty or unreachable paths, and also for directories,
// since only regular files count.
bool File::Exists(Ref<String> path)
{
    if (path.GetObject() == nullptr)
        return false;
    const std::string p = rt::ToUtf8(path.Get());
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void File::Delete(Ref<String> path)
{
    const std::string p = PathOf(path);
    // A file that is already absent counts as deleted.
    if (::unlink(p.c_str()) != 0 && errno != ENOENT)
        RaiseIo("Could not delete", p);
}

void File::Move(Ref<String> from, Ref<String> to)
{
    const std::string a = PathOf(from);
    const std::string b = PathOf(to);
    if (::rename(a.c_str(), b.c_str()) != 0)
        RaiseIo("Could not move", a);
}

Ref<rt::Array<uint8_t>> File::ReadAllBytes(Ref<String> path)
{
    // Created outside the try block: if opening fails, there is no stream to dispose.
    FileStream* f = rt::New<FileStream>(path, 3);
    std::string bytes;
    try
    {
        uint8_t chunk[4096];
        int32_t n;
        // Read fills the whole chunk until the file ends, so 10000 bytes arrive as 4096, 4096 and
        // 1808, and then 0 stops the loop.
        while ((n = f->Read(chunk, sizeof(chunk))) > 0)
            bytes.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(n));
    }
    catch (...)
    {
        // A managed object's destructor does not run at scope exit, so the descriptor has to be
        // closed by hand on this path as well as on the normal one.
        f->Dispose();
        throw;
    }
    f->Dispose();
    Ref<rt::Array<uint8_t>> a = rt::NewArray<uint8_t>(static_cast<int64_t>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(a->data(), bytes.data(), bytes.size());
    return a;
}
}  // namespace System::IO

ZERUZ_REGISTER(System::Convert)
ZERUZ_REGISTER(System::IO::FileStream)
ZERUZ_REGISTER(System::IO::File)
