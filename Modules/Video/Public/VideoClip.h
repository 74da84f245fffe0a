// The asset that describes a video stored with the game's data: its size,
// frame rate and count, audio track layout and the byte range of its
// encoded bytes.  It holds no decoded data.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/AsyncRead/StreamedResource.h"
#include "Runtime/BaseClasses/BaseObject.h"

class VideoClip : public NamedObject
{
    ZERUZ_OBJECT_TYPE(VideoClip)
    ZERUZ_DECLARE_TRANSFER(VideoClip)
public:
    explicit VideoClip(MemLabelId label);

    uint16_t GetAudioTrackCount() const { return static_cast<uint16_t>(m_AudioChannelCount.size()); }

    int32_t m_Format = 6;
    uint32_t m_ProxyWidth = 0;
    uint32_t m_ProxyHeight = 0;
    uint64_t m_FrameCount = 0;
    double m_FrameRate = 0.0;
    core::string m_OriginalPath;
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool m_HasSplitAlpha = false;
    uint32_t m_PixelAspecRatioNum = 1;
    uint32_t m_PixelAspecRatioDen = 1;
    std::vector<uint16_t> m_AudioChannelCount;
    std::vector<uint32_t> m_AudioSampleRate;
    std::vector<core::string> m_AudioLanguage;
    StreamedResource m_ExternalResources;
};

void RegisterVideoClipClass();
