// Audio processing taps: a client's callbacks that a player calls on its
// audio thread for one track, pulling the track's decoded samples, changing
// or silencing them before the player outputs them; and the audio formats
// and buffer lists they see.  Taps are reference counted (CFRetain and
// CFRelease); the finalize callback runs when the last reference goes.
#pragma once
#include "platform/video/CoreMedia.h"

#include <cstdint>

typedef int32_t OSStatus;
constexpr OSStatus noErr = 0;
constexpr OSStatus kMTAudioProcessingTapError_InvalidArgument = -12780;
constexpr OSStatus kMTAudioProcessingTapError_NoSource = -12781;

struct CMTimeRange
{
    CMTime start = kCMTimeInvalid;
    CMTime duration = kCMTimeInvalid;
};
extern const CMTimeRange kCMTimeRangeInvalid;

constexpr uint32_t kAudioFormatLinearPCM = FourCC("lpcm");
constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr uint32_t kAudioFormatFlagIsNonInterleaved = 1u << 5;

struct AudioStreamBasicDescription
{
    double mSampleRate = 0;
    uint32_t mFormatID = 0;
    uint32_t mFormatFlags = 0;
    uint32_t mBytesPerPacket = 0;
    uint32_t mFramesPerPacket = 0;
    uint32_t mBytesPerFrame = 0;
    uint32_t mChannelsPerFrame = 0;
    uint32_t mBitsPerChannel = 0;
};

struct AudioBuffer
{
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// Players here hand taps one non-interleaved buffer per channel.
constexpr uint32_t kMaxAudioBuffers = 8;
struct AudioBufferList
{
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[kMaxAudioBuffers];
};

class MTAudioProcessingTap;
typedef MTAudioProcessingTap* MTAudioProcessingTapRef;
typedef uint32_t MTAudioProcessingTapFlags;
typedef uint32_t MTAudioProcessingTapCreationFlags;
constexpr MTAudioProcessingTapCreationFlags kMTAudioProcessingTapCreationFlag_PreEffects = 1u << 0;
constexpr MTAudioProcessingTapCreationFlags kMTAudioProcessingTapCreationFlag_PostEffects = 1u << 1;

typedef void (*MTAudioProcessingTapInitCallback)(MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut);
typedef void (*MTAudioProcessingTapFinalizeCallback)(MTAudioProcessingTapRef tap);
typedef void (*MTAudioProcessingTapPrepareCallback)(MTAudioProcessingTapRef tap, long maxFrames, const AudioStreamBasicDescription* processingFormat);
typedef void (*MTAudioProcessingTapUnprepareCallback)(MTAudioProcessingTapRef tap);
typedef void (*MTAudioProcessingTapProcessCallback)(MTAudioProcessingTapRef tap, long numberFrames, MTAudioProcessingTapFlags flags,
                                                    AudioBufferList* bufferListInOut, long* numberFramesOut, MTAudioProcessingTapFlags* flagsOut);

struct MTAudioProcessingTapCallbacks
{
    int version = 0;
    void* clientInfo = nullptr;
    MTAudioProcessingTapInitCallback init = nullptr;
    MTAudioProcessingTapFinalizeCallback finalize = nullptr;
    MTAudioProcessingTapPrepareCallback prepare = nullptr;
    MTAudioProcessingTapUnprepareCallback unprepare = nullptr;
    MTAudioProcessingTapProcessCallback process = nullptr;
};

// Makes a tap (one reference for the caller) and runs its init callback.
OSStatus MTAudioProcessingTapCreate(const void* allocator, const MTAudioProcessingTapCallbacks* callbacks, MTAudioProcessingTapCreationFlags flags,
                                    MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
// Inside the process callback only: the track's next `numberFrames` frames
// into the caller's buffers, and the source time range they cover (invalid
// after a discontinuity such as a seek, when no frames come).
OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferListInOut,
                                            MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut, long* numberFramesOut);

// What a player calls on its audio thread.
class MTAudioProcessingTap final : public CFObject
{
public:
    MTAudioProcessingTap(const MTAudioProcessingTapCallbacks& callbacks, MTAudioProcessingTapCreationFlags flags);
    ~MTAudioProcessingTap() override;
    // The source the process callback pulls from while it runs.
    typedef long (*SourceFn)(void* source, long frames, AudioBufferList* buffers, CMTimeRange* range);
    void Prepare(long maxFrames, const AudioStreamBasicDescription& format);
    bool Prepared() const { return m_Prepared; }
    // Runs the process callback once over `buffers`; answers the frames it
    // left for output.
    long Process(long frames, AudioBufferList* buffers, SourceFn source, void* sourceData);
    const MTAudioProcessingTapCallbacks& Callbacks() const { return m_Callbacks; }

private:
    friend void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
    friend OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef, long, AudioBufferList*, MTAudioProcessingTapFlags*, CMTimeRange*, long*);
    friend OSStatus MTAudioProcessingTapCreate(const void*, const MTAudioProcessingTapCallbacks*, MTAudioProcessingTapCreationFlags, MTAudioProcessingTapRef*);
    MTAudioProcessingTapCallbacks m_Callbacks;
    MTAudioProcessingTapCreationFlags m_Flags;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    SourceFn m_Source = nullptr;
    void* m_SourceData = nullptr;
};
