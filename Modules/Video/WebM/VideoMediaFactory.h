// Makes the engine's own media objects by media kind: only WebM with VP8
// (kind 4) has one.
#pragma once
#include <string>

class MediaAttributes;
class VideoClipMedia;

VideoClipMedia* CreateVideoMedia(int kind);
void DestroyVideoMedia(VideoClipMedia* media);
// The media of the kind opened for reading, null when there is none or the
// file does not open.
VideoClipMedia* OpenVideoMediaForRead(const std::string& path, const MediaAttributes* settings, int kind);
// The WebM media does not write: always null for the kinds this system has.
VideoClipMedia* OpenVideoMediaForWrite(const std::string& path, int kind);
// The software media the platform side makes for a container kind.
VideoClipMedia* CreatePlatformVideoMedia(int containerKind);
void DestroyPlatformVideoMedia(VideoClipMedia* media);
