// Clips whose audio does not come from a resource file: a download read while
// it arrives, or a movie decoder's queue of 16-bit mono PCM.  Their kit
// callbacks run on whichever thread the kit opens or decodes the sound on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Runtime/Strings/String.h"
#include "platform/audiokit/AudioKit.h"

// What a download offers a web-stream clip.  The system has no download of
// its own: a caller (or a test) supplies one.
class IWWWStream
{
public:
    virtual ~IWWWStream() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    // The download ended before it was complete: no more data will come.
    virtual bool IsDownloadStopped() const = 0;
    // Every byte of the total size has arrived.
    virtual bool IsDone() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetDownloadedBytes() const = 0;
    virtual float GetProgress() const = 0;
    virtual bool HasTotalSize() const = 0;
    virtual size_t GetTotalSize() const = 0;
    virtual bool HeadersDone() const = 0;
    // "0x" and the stream's address: the name the kit is given to open.
    core::string GetName() const;
};

// Streams the process handed to clips.  The open callback accepts a name
// only when it parses to one of these, so no other address is dereferenced.
void RegisterWWWStream(IWWWStream* stream);
void UnregisterWWWStream(IWWWStream* stream);

struct AudioClipLegacyData
{
    int32_t soundType = 0;
    int32_t soundFormat = 0;
    std::vector<uint8_t> queue;
    bool isScriptFed = false;
    int32_t sampleCount = 0;
    bool createStream = true;
    IWWWStream* stream = nullptr;
    bool hasStreamSource = false;
    void* movie = nullptr;
    int32_t readiness = 3;
    void* domain = nullptr;
    void* readMethod = nullptr;
    void* setPositionMethod = nullptr;
    bool playWhileDownloading = false;
    bool compressed = false;
};

// The one lock over every clip's queue.
std::mutex& AudioClipQueueMutex();

int GetAudioTypeFromExtension(const char* extension);
bool IsSupportedAudioExtension(const char* extension);
// The text after the URL's last '.', when no '/' follows it.
core::string AudioURLExtension(const char* url);

// The kit file callbacks of web-stream sounds.
FMOD_RESULT WWWStreamOpen(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
FMOD_RESULT WWWStreamClose(void* handle, void* userdata);
FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata);
