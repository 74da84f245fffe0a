/*
 * Runs a client's tap callbacks over a player's buffers and lets the client pull the track's
 * samples from inside its process callback. Process stores the player's source function in the tap
 * for the length of that one callback, and MTAudioProcessingTapGetSourceAudio forwards the
 * client's pull to it. The init callback runs at creation, prepare at the first Prepare, and
 * unprepare and finalize in the destructor.
 */
#include "platform/video/MediaToolbox.h"

const CMTimeRange kCMTimeRangeInvalid = {};

MTAudioProcessingTap::MTAudioProcessingTap(const MTAudioProcessingTapCallbacks& callbacks, MTAudioProcessingTapCreationFlags flags)
    : m_Callbacks(callbacks), m_Flags(flags)
{
}

MTAudioProcessingTap::~MTAudioProcessingTap()
{
    // Unprepare pairs with Prepare, so a tap that was not prepared goes straight to finalize.
    if (m_Callbacks.unprepare != nullptr && m_Prepared)
        m_Callbacks.unprepare(this);
    if (m_Callbacks.finalize != nullptr)
        m_Callbacks.finalize(this);
}

void MTAudioProcessingTap::Prepare(long maxFrames, const AudioStreamBasicDescription& format)
{
    // Later calls change nothing: the client keeps the frame limit and format of the first.
    if (m_Prepared)
        return;
    m_Prepared = true;
    if (m_Callbacks.prepare != nullptr)
        m_Callbacks.prepare(this, maxFrames, &format);
}

long MTAudioProcessingTap::Process(long frames, AudioBufferList* buffers, SourceFn source, void* sourceData)
{
    if (m_Callbacks.process == nullptr || buffers == nullptr)
        return 0;
    m_Source = source;
    m_SourceData = sourceData;
    long out = 0;
    MTAudioProcessingTapFlags flagsOut = 0;
    m_Callbacks.process(this, frames, 0, buffers, &out, &flagsOut);
    // Clearing the source makes a pull after the callback answer
    // kMTAudioProcessingTapError_NoSource instead of reaching sourceData the player may have
    // dropped.
    m_Source = nullptr;
    m_SourceData = nullptr;
    return out;
}

OSStatus MTAudioProcessingTapCreate(const void*, const MTAudioProcessingTapCallbacks* callbacks, MTAudioProcessingTapCreationFlags flags,
                                    MTAudioProcessingTapRef* tapOut)
{
    if (tapOut != nullptr)
        *tapOut = nullptr;
    if (callbacks == nullptr || tapOut == nullptr || callbacks->version != 0 || callbacks->process == nullptr)
        return kMTAudioProcessingTapError_InvalidArgument;
    MTAudioProcessingTap* tap = new MTAudioProcessingTap(*callbacks, flags);
    // Init may write its own pointer into m_Storage, which the later callbacks fetch with
    // MTAudioProcessingTapGetStorage.
    if (callbacks->init != nullptr)
        callbacks->init(tap, callbacks->clientInfo, &tap->m_Storage);
    *tapOut = tap;
    return noErr;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap) { return tap != nullptr ? tap->m_Storage : nullptr; }

OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, long numberFrames, AudioBufferList* bufferListInOut,
                                            MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut, long* numberFramesOut)
{
    if (flagsOut != nullptr)
        *flagsOut = 0;
    if (timeRangeOut != nullptr)
        *timeRangeOut = kCMTimeRangeInvalid;
    if (numberFramesOut != nullptr)
        *numberFramesOut = 0;
    if (tap == nullptr || bufferListInOut == nullptr || numberFrames < 0)
        return kMTAudioProcessingTapError_InvalidArgument;
    if (tap->m_Source == nullptr)
        return kMTAudioProcessingTapError_NoSource;
    // Starts out invalid, so a source that leaves it alone reports no time range.
    CMTimeRange range;
    const long got = tap->m_Source(tap->m_SourceData, numberFrames, bufferListInOut, &range);
    if (timeRangeOut != nullptr)
        *timeRangeOut = range;
    // A short or empty pull still answers noErr; the count is the sign of it.
    if (numberFramesOut != nullptr)
        *numberFramesOut = got;
    return noErr;
}
