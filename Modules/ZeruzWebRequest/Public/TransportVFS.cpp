/*
 * Serves local file URLs in one synchronous call. Start turns the URL into a path, resolves it to
 * a real path inside one of the allowed folders, then reads the file block by block into the
 * download handler. The abort flag can be set while the loop runs, so it is tested at the start,
 * after each successful read and once more at the end. The outcome is an error code together with
 * an HTTP-like status, 404 or 200.
 */
#include "Modules/ZeruzWebRequest/Public/TransportVFS.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "Modules/ZeruzWebRequest/Public/DownloadHandler.h"
#include "Runtime/File/FileSystemHandler.h"
#include "Runtime/File/ShellPaths.h"
#include "Runtime/Strings/StringUtility.h"

static const char kFileScheme[] = "file://";
static const size_t kFileSchemeLength = sizeof(kFileScheme) - 1;

static bool HasPrefixIgnoreCase(core::string_ref s, size_t offset, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return s.size() >= offset + length && EqualsIgnoreAsciiCase(s.data() + offset, length, prefix, length);
}

// "localhost" and "127.0.0.1" are both 9 characters long.
static bool HasLocalHost(core::string_ref url, size_t offset)
{
    return HasPrefixIgnoreCase(url, offset, "localhost") || HasPrefixIgnoreCase(url, offset, "127.0.0.1");
}

bool IsLocalUrl(core::string_ref url)
{
    if (!HasPrefixIgnoreCase(url, 0, kFileScheme))
        return false;
    const size_t rest = kFileSchemeLength;
    if (url.size() > rest && url.data()[rest] == '/')
        return !(url.size() > rest + 1 && url.data()[rest + 1] == '/');
    return HasLocalHost(url, rest);
}

core::string LocalPathFromUrl(core::string_ref url)
{
    if (!HasPrefixIgnoreCase(url, 0, kFileScheme))
        return core::string(url.data(), url.size(), kMemWebRequest);
    size_t start = kFileSchemeLength;
    if (HasLocalHost(url, start))
        start += 9;
    return core::string(url.data() + start, url.size() - start, kMemWebRequest);
}

static bool RealPath(const core::string& path, core::string& out)
{
    if (path.empty())
        return false;
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        return false;
    out.assign(buffer, std::strlen(buffer));
    return true;
}

static bool IsInside(const core::string& path, const core::string& root)
{
    if (root.size() == 1 && root[0] == '/')
        return true;
    // The byte after the root must be a slash: root "/a/Data" takes "/a/Data/x" but neither
    // "/a/Database/x" nor "/a/Data" itself. The root "/" needs the case above because it already
    // ends in its slash. Both arguments must come from RealPath, or ".." and links would defeat
    // the comparison.
    return path.size() > root.size() && std::memcmp(path.c_str(), root.c_str(), root.size()) == 0 && path[root.size()] == '/';
}

bool ResolveReadableLocalPath(const core::string& path, core::string& resolved)
{
    // A path with a NUL would name another file to the system than checked.
    if (path.empty() || std::memchr(path.c_str(), 0, path.size()) != nullptr)
        return false;
    core::string real(kMemWebRequest);
    struct stat info;
    // Folders and devices are not files a request can read.
    if (!RealPath(path, real) || ::stat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const core::string bundle = ShellAppBundlePath();
    const core::string roots[] = {
        bundle.empty() ? core::string() : Concat(bundle, "/Data"),
        ShellDocumentsPath(),
        ShellCachesPath(),
    };
    for (const core::string& root : roots)
    {
        core::string realRoot(kMemWebRequest);
        // The roots are resolved too, since one that leads through a link would not match the
        // resolved path. An empty or missing root fails RealPath and is passed over.
        if (RealPath(root, realRoot) && IsInside(real, realRoot))
        {
            resolved = real;
            return true;
        }
    }
    return false;
}

WebRequestError TransportVFS::Start(TransportStartParams& params)
{
    if (IsAborted())
        return kWebErrorAborted;
    if (params.method != kWebMethodGET)
        return kWebErrorLocalFileMethodNotGet;

    core::string path(kMemWebRequest);
    FileAccessor file;
    // Only the application's own folders may be read; anything else looks
    // like a missing file and is never opened.
    if (!ResolveReadableLocalPath(LocalPathFromUrl(params.url), path) || !file.Open(path.c_str(), kFileOpenRead))
    {
        m_ResponseCode = 404;
        return kWebErrorHTTPError;
    }
    m_ResponseCode = 200;
    uint64_t remaining = file.GetSize();
    DownloadHandler* handler = params.downloadHandler;
    if (handler != nullptr)
        handler->OnContentLength(remaining);

    uint8_t block[kBlockSize];
    // A file of 70000 bytes arrives as blocks of 32768, 32768 and 4464. An empty file skips the
    // loop and succeeds with status 200.
    while (remaining != 0)
    {
        uint64_t length = 0;
        if (!file.Read(kBlockSize, block, length) || length == 0)
            break;
        if (IsAborted())
        {
            file.Close();
            return kWebErrorAborted;
        }
        // A file that grew after its size was taken is cut at the length announced to the handler.
        if (length > remaining)
            length = remaining;
        // A handler that takes fewer bytes than given stops the transfer.
        if (handler != nullptr && handler->ReceiveData(block, static_cast<size_t>(length)) < length)
            Abort();
        remaining -= length;
    }
    file.Close();
    // A refusal of the last block must not pass for a whole file.
    if (IsAborted())
        return kWebErrorAborted;
    // Bytes still missing here mean that the file ended, or a read failed, before the announced
    // size.
    return remaining != 0 ? kWebErrorReadError : kWebErrorOK;
}
