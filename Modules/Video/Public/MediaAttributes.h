// What a media object knows about its stream: size, crop, pixel aspect,
// frame rate and count, alpha layout and audio tracks.  The format code, the
// reserved value and the two further values are carried and copied only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Memory/MemLabel.h"

// The interface through which stream descriptions are read, written and copied without knowing the
// concrete class. Per-track calls take a zero-based index below GetAudioTrackCount.
class MediaAttributes
{
public:
    // Virtual so that a clone can be deleted through a pointer to this interface.
    virtual ~MediaAttributes() = default;
    // Overwrites the stored values with those of the other object; the media kind belongs to the
    // class and stays as it is.
    virtual void CopyFrom(const MediaAttributes& other) = 0;
    // Returns a new object of the same concrete class, owned by the caller.
    virtual MediaAttributes* Clone(MemLabelId label) const = 0;
    virtual int GetFormatCode() const = 0;
    virtual void SetFormatCode(int code) = 0;
    virtual void GetSize(uint32_t& width, uint32_t& height) const = 0;
    virtual void SetSize(uint32_t width, uint32_t height) = 0;
    virtual void GetCrop(int& x, int& y, int& width, int& height) const = 0;
    virtual void SetCrop(int x, int y, int width, int height) = 0;
    virtual void GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const = 0;
    virtual void SetPixelAspectRatio(uint32_t numerator, uint32_t denominator) = 0;
    virtual float GetFrameRate() const = 0;
    virtual void SetFrameRate(float rate) = 0;
    // Has no setter: each concrete class returns its own fixed number.
    virtual int GetMediaKind() const = 0;
    virtual int GetReservedValue() const = 0;
    virtual void SetReservedValue(int value) = 0;
    virtual uint64_t GetFrameCount() const = 0;
    virtual void SetFrameCount(uint64_t count) = 0;
    virtual int GetAlphaMode() const = 0;
    virtual void SetAlphaMode(int mode) = 0;
    virtual void SetSplitAlpha(int split) = 0;
    virtual int GetSplitAlpha() const = 0;
    virtual int GetExtraValue1() const = 0;
    virtual void SetExtraValue1(int value) = 0;
    virtual int GetExtraValue2() const = 0;
    virtual void SetExtraValue2(int value) = 0;
    virtual void SetAudioTrackCount(uint16_t count) = 0;
    virtual uint16_t GetAudioTrackCount() const = 0;
    virtual void SetAudioTrackChannelCount(uint16_t track, uint16_t count) = 0;
    virtual uint16_t GetAudioTrackChannelCount(uint16_t track) const = 0;
    virtual void SetAudioTrackSampleRate(uint16_t track, uint32_t rate) = 0;
    virtual uint32_t GetAudioTrackSampleRate(uint16_t track) const = 0;
    virtual void SetAudioTrackLanguage(uint16_t track, const std::string& language) = 0;
    virtual std::string GetAudioTrackLanguage(uint16_t track) const = 0;
};

// Keeps each value in a plain field, with no checks between them. The one link is that setting the
// size resets the crop to the full frame.
class SimpleMediaAttributes : public MediaAttributes
{
public:
    // A track added by SetAudioTrackCount starts with 0 channels, a rate of 0 and an empty
    // language until its setters are called.
    struct AudioTrack
    {
        uint16_t channelCount = 0;
        uint32_t sampleRate = 0;
        std::string language;
    };

    void CopyFrom(const MediaAttributes& other) override;
    MediaAttributes* Clone(MemLabelId label) const override;
    int GetFormatCode() const override { return m_FormatCode; }
    void SetFormatCode(int code) override { m_FormatCode = code; }
    void GetSize(uint32_t& width, uint32_t& height) const override { width = m_Width, height = m_Height; }
    void SetSize(uint32_t width, uint32_t height) override;
    void GetCrop(int& x, int& y, int& width, int& height) const override;
    void SetCrop(int x, int y, int width, int height) override;
    void GetPixelAspectRatio(uint32_t& numerator, uint32_t& denominator) const override { numerator = m_AspectNum, denominator = m_AspectDen; }
    void SetPixelAspectRatio(uint32_t numerator, uint32_t denominator) override { m_AspectNum = numerator, m_AspectDen = denominator; }
    // Stored as double but set and read as float, so a copy made through this getter loses nothing
    // that SetFrameRate put in.
    float GetFrameRate() const override { return static_cast<float>(m_FrameRate); }
    void SetFrameRate(float rate) override { m_FrameRate = rate; }
    int GetMediaKind() const override { return 6; }
    int GetReservedValue() const override { return m_Reserved; }
    void SetReservedValue(int value) override { m_Reserved = value; }
    uint64_t GetFrameCount() const override { return m_FrameCount; }
    void SetFrameCount(uint64_t count) override { m_FrameCount = count; }
    int GetAlphaMode() const override { return m_AlphaMode; }
    void SetAlphaMode(int mode) override { m_AlphaMode = mode; }
    void SetSplitAlpha(int split) override { m_SplitAlpha = split; }
    int GetSplitAlpha() const override { return m_SplitAlpha; }
    int GetExtraValue1() const override { return m_Extra1; }
    void SetExtraValue1(int value) override { m_Extra1 = value; }
    int GetExtraValue2() const override { return m_Extra2; }
    void SetExtraValue2(int value) override { m_Extra2 = value; }
    // Growing keeps existing tracks and adds default ones; shrinking drops those at the end. Going
    // from 3 tracks to 2 loses track 2 and keeps 0 and 1.
    void SetAudioTrackCount(uint16_t count) override { m_Tracks.resize(count); }
    // The cast cannot cut the value short, because the vector is only ever sized from a 16-bit
    // count.
    uint16_t GetAudioTrackCount() const override { return static_cast<uint16_t>(m_Tracks.size()); }
    void SetAudioTrackChannelCount(uint16_t track, uint16_t count) override;
    uint16_t GetAudioTrackChannelCount(uint16_t track) const override;
    void SetAudioTrackSampleRate(uint16_t track, uint32_t rate) override;
    uint32_t GetAudioTrackSampleRate(uint16_t track) const override;
    void SetAudioTrackLanguage(uint16_t track, const std::string& language) override;
    std::string GetAudioTrackLanguage(uint16_t track) const override;

private:
    int m_FormatCode = 0;
    uint32_t m_Width = 0, m_Height = 0;
    // All four stay at -1 until SetSize, SetCrop or CopyFrom writes them, so a crop read from a
    // fresh object is not a usable rectangle.
    int m_CropX = -1, m_CropY = -1, m_CropWidth = -1, m_CropHeight = -1;
    // Starts at 1:1, which means square pixels and keeps the denominator from being zero by
    // default.
    uint32_t m_AspectNum = 1, m_AspectDen = 1;
    double m_FrameRate = 0.0;
    int m_Reserved = 0;
    uint64_t m_FrameCount = 0;
    int m_AlphaMode = 0;
    // This and the two values below do not start at zero, so a fresh object reports 1, 1 and 2 for
    // them until they are set or copied over.
    int m_SplitAlpha = 1;
    int m_Extra1 = 1, m_Extra2 = 2;
    // The vector's length is the track count; no separate counter has to be kept in step.
    std::vector<AudioTrack> m_Tracks;
};

// Differs from its base only in the kind it reports and in the class that Clone creates. A further
// subclass needs its own Clone as well, or its copies come out as this class.
class VP8MediaAttributes : public SimpleMediaAttributes
{
public:
    MediaAttributes* Clone(MemLabelId label) const override;
    // Copying from this object into a SimpleMediaAttributes does not pass the 4 on; the target
    // goes on reporting 6.
    int GetMediaKind() const override { return 4; }
};
