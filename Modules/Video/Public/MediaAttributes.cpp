/*
 * Stores and copies the description of a media stream. Copying reads the source through the
 * MediaAttributes getters, so any implementation can be the source, and Clone builds on it by
 * making an object of its own class first. Audio tracks live in a vector sized by
 * SetAudioTrackCount, which must come before the per-track setters, since those ignore an index
 * past the end.
 */
#include "Modules/Video/Public/MediaAttributes.h"

#include "Runtime/Memory/MemoryMacros.h"

void SimpleMediaAttributes::CopyFrom(const MediaAttributes& other)
{
    m_FormatCode = other.GetFormatCode();
    // Written straight to the fields: SetSize would also reset the crop.
    other.GetSize(m_Width, m_Height);
    other.GetCrop(m_CropX, m_CropY, m_CropWidth, m_CropHeight);
    other.GetPixelAspectRatio(m_AspectNum, m_AspectDen);
    m_FrameRate = other.GetFrameRate();
    m_Reserved = other.GetReservedValue();
    m_FrameCount = other.GetFrameCount();
    m_AlphaMode = other.GetAlphaMode();
    m_SplitAlpha = other.GetSplitAlpha();
    m_Extra1 = other.GetExtraValue1();
    m_Extra2 = other.GetExtraValue2();
    const uint16_t count = other.GetAudioTrackCount();
    // Sizing the vector first keeps every index in the loop below valid.
    SetAudioTrackCount(count);
    for (uint16_t i = 0; i < count; ++i)
    {
        m_Tracks[i].channelCount = other.GetAudioTrackChannelCount(i);
        m_Tracks[i].sampleRate = other.GetAudioTrackSampleRate(i);
        m_Tracks[i].language = other.GetAudioTrackLanguage(i);
    }
}

// The caller owns the copy.
MediaAttributes* SimpleMediaAttributes::Clone(MemLabelId label) const
{
    SimpleMediaAttributes* copy = ZERUZ_NEW(SimpleMediaAttributes, label);
    copy->CopyFrom(*this);
    return copy;
}

// CopyFrom does not carry the media kind, so this override is what makes a clone of a VP8 object
// report kind 4 rather than 6.
MediaAttributes* VP8MediaAttributes::Clone(MemLabelId label) const
{
    VP8MediaAttributes* copy = ZERUZ_NEW(VP8MediaAttributes, label);
    copy->CopyFrom(*this);
    return copy;
}

void SimpleMediaAttributes::SetSize(uint32_t width, uint32_t height)
{
    m_Width = width;
    m_Height = height;
    // A new size discards any earlier crop: 1920 by 1080 gives the crop 0, 0, 1920, 1080. Call
    // SetCrop after SetSize, not before.
    SetCrop(0, 0, static_cast<int>(width), static_cast<int>(height));
}

void SimpleMediaAttributes::GetCrop(int& x, int& y, int& width, int& height) const
{
    x = m_CropX;
    y = m_CropY;
    width = m_CropWidth;
    height = m_CropHeight;
}

void SimpleMediaAttributes::SetCrop(int x, int y, int width, int height)
{
    m_CropX = x;
    m_CropY = y;
    m_CropWidth = width;
    m_CropHeight = height;
}

void SimpleMediaAttributes::SetAudioTrackChannelCount(uint16_t track, uint16_t count)
{
    if (track < m_Tracks.size())
        m_Tracks[track].channelCount = count;
}

// An unknown track reads as 0 channels, the same as a track whose count was not set.
uint16_t SimpleMediaAttributes::GetAudioTrackChannelCount(uint16_t track) const { return track < m_Tracks.size() ? m_Tracks[track].channelCount : 0; }

void SimpleMediaAttributes::SetAudioTrackSampleRate(uint16_t track, uint32_t rate)
{
    if (track < m_Tracks.size())
        m_Tracks[track].sampleRate = rate;
}

uint32_t SimpleMediaAttributes::GetAudioTrackSampleRate(uint16_t track) const { return track < m_Tracks.size() ? m_Tracks[track].sampleRate : 0; }

void SimpleMediaAttributes::SetAudioTrackLanguage(uint16_t track, const std::string& language)
{
    if (track < m_Tracks.size())
        m_Tracks[track].language = language;
}

std::string SimpleMediaAttributes::GetAudioTrackLanguage(uint16_t track) const { return track < m_Tracks.size() ? m_Tracks[track].language : std::string(); }
