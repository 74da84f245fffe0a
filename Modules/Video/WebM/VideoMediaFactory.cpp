/*
 * Makes a VP8 media object for kind 4 and null for other kinds, either bare or already opened;
 * whoever receives a non-null pointer owns it and hands it back to one of the destroy functions.
 */
#include "Modules/Video/WebM/VideoMediaFactory.h"

#include "Modules/Video/WebM/VP8VideoMedia.h"

VideoClipMedia* CreateVideoMedia(int kind)
{
    return kind == 4 ? new VP8VideoMedia() : nullptr;
}

void DestroyVideoMedia(VideoClipMedia* media)
{
    delete media;
}

namespace
{
VideoClipMedia* OpenWithMode(const std::string& path, const MediaAttributes* settings, int kind, char mode)
{
    VideoClipMedia* media = CreateVideoMedia(kind);
    if (media == nullptr)
        return nullptr;
    if (!media->OpenPath(path.c_str(), 0, 0, mode, settings))
    {
        // A media that fails to open is deleted here, so the caller gets null and has nothing to
        // release.
        DestroyVideoMedia(media);
        return nullptr;
    }
    return media;
}
}

VideoClipMedia* OpenVideoMediaForRead(const std::string& path, const MediaAttributes* settings, int kind)
{
    return OpenWithMode(path, settings, kind, 'r');
}

VideoClipMedia* OpenVideoMediaForWrite(const std::string& path, int kind)
{
    return OpenWithMode(path, nullptr, kind, 'w');
}

VideoClipMedia* CreatePlatformVideoMedia(int containerKind)
{
    return CreateVideoMedia(containerKind);
}

void DestroyPlatformVideoMedia(VideoClipMedia* media)
{
    DestroyVideoMedia(media);
}
