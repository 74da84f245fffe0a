/*
 * Passes requests for video playbacks on to an installed table of functions, and works out a
 * container kind from a path or URL. The table and its flag are shared by the whole process.
 * Without a table, or with a null entry in it, creating gives null and the other calls do nothing,
 * so SetVideoPlaybackBackend has to run before the first playback is wanted.
 */
#include "Modules/Video/Public/VideoPlaybackFactory.h"

#include <cctype>

#include "Modules/Video/Public/VideoPlayback.h"

namespace
{
VideoPlaybackBackend g_Backend;
bool g_HaveBackend = false;

bool EqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}
}  // namespace

void SetVideoPlaybackBackend(const VideoPlaybackBackend* backend)
{
    g_HaveBackend = backend != nullptr;
    // The table is copied, so the caller's own may go away after the call.
    g_Backend = backend != nullptr ? *backend : VideoPlaybackBackend();
}

int ClassifyMediaSource(const std::string& path)
{
    std::string extension;
    for (size_t i = path.size(); i > 0; --i)
    {
        const char c = path[i - 1];
        // Stopping at the slash keeps a dot in a folder or host name from passing as an extension.
        if (c == '/')
            break;
        if (c == '.')
        {
            extension = path.substr(i);
            break;
        }
    }
    // A name ending in clip.mp4?start=5 yields mp4?start=5, which is cut to mp4.
    const size_t query = extension.rfind('?');
    if (query != std::string::npos)
        extension.resize(query);
    for (const char* e : {"mov", "dv", "mp4", "m4v", "mpg", "mpeg"})
        if (EqualsNoCase(extension, e))
            return 0;
    if (EqualsNoCase(extension, "ogv"))
        return 3;
    for (const char* e : {"vp8", "webm", "resource"})
        if (EqualsNoCase(extension, e))
            return 4;
    size_t letters = 0;
    while (letters < path.size() && std::isalpha(static_cast<unsigned char>(path[letters])))
        ++letters;
    // With no known extension the scheme decides: an https URL gives 0, while a file URL or a
    // plain path gives 6.
    const bool isUrl = letters > 0 && path.compare(letters, 3, "://") == 0;
    if (!isUrl)
        return 6;
    return EqualsNoCase(path.substr(0, 7), "file://") ? 6 : 0;
}

VideoPlayback* CreatePlaybackForClip(const VideoClipSourceDesc& source, const VideoPlaybackCallbacks& callbacks)
{
    return g_HaveBackend && g_Backend.createForClip != nullptr ? g_Backend.createForClip(source, callbacks) : nullptr;
}

VideoPlayback* CreatePlaybackForUrl(const std::string& url, bool gpuConversion, const VideoPlaybackCallbacks& callbacks)
{
    if (!g_HaveBackend || g_Backend.createForUrl == nullptr)
        return nullptr;
    return g_Backend.createForUrl(url, ClassifyMediaSource(url), gpuConversion, callbacks);
}

void ReleaseVideoPlayback(VideoPlayback* playback)
{
    if (playback == nullptr)
        return;
    if (g_HaveBackend && g_Backend.release != nullptr)
        g_Backend.release(playback);
}

void UpdateVideoPlaybacks()
{
    if (g_HaveBackend && g_Backend.update != nullptr)
        g_Backend.update();
}

void DestroyVideoPlaybackMgr()
{
    if (g_HaveBackend && g_Backend.destroy != nullptr)
        g_Backend.destroy();
}
