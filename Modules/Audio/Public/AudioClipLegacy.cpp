/*
 * Serves the bytes of a download to the sound kit as if they were a file, and sorts audio types by
 * URL extension. A stream reaches the kit as text: GetName prints its address, and WWWStreamOpen
 * parses that back and accepts it only while it is registered, so registering comes before
 * opening. Open, read, seek and close then share one WWWFileState, which holds a reference to the
 * stream until close.
 */
#include "Modules/Audio/Public/AudioClipLegacy.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <thread>
#include <unordered_map>

#include "Modules/Audio/Public/AudioErrors.h"
#include "Runtime/Misc/TimeSinceStartup.h"

namespace
{
std::mutex g_StreamsLock;
// Counted, so a stream registered twice stays openable until it has been unregistered twice.
std::unordered_map<const void*, int> g_Streams; // registered stream -> registrations

struct WWWFileState
{
    IWWWStream* stream;
    uint32_t position;
    uint32_t size;
};

// The stream is locked for the scope.
struct StreamLock
{
    explicit StreamLock(IWWWStream* s) : stream(s) { stream->Lock(); }
    ~StreamLock() { stream->Unlock(); }
    IWWWStream* stream;
};
}

core::string IWWWStream::GetName() const
{
    char text[64];
    // WWWStreamOpen scans with this same pattern, so the two must change together.
    std::snprintf(text, sizeof(text), "0x%p", static_cast<const void*>(this));
    return text;
}

void RegisterWWWStream(IWWWStream* stream)
{
    if (!stream)
        return;
    std::lock_guard<std::mutex> g(g_StreamsLock);
    ++g_Streams[stream];
}

void UnregisterWWWStream(IWWWStream* stream)
{
    std::lock_guard<std::mutex> g(g_StreamsLock);
    auto at = g_Streams.find(stream);
    // Unregistering an unknown stream does nothing, and the entry goes when its count reaches
    // zero.
    if (at != g_Streams.end() && --at->second <= 0)
        g_Streams.erase(at);
}

std::mutex& AudioClipQueueMutex()
{
    // Built on first use, which keeps it clear of the initialisation order of globals in other
    // files.
    static std::mutex m;
    return m;
}

int GetAudioTypeFromExtension(const char* extension)
{
    // Null counts as an empty extension and ends at 0, the answer for an unknown type. Only ASCII
    // capitals are lowered, so "OGG" matches "ogg".
    core::string e = extension ? extension : "";
    for (char& c : e)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    static const struct
    {
        const char* text;
        int type;
    } kTypes[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10}, {"xm", 21}, {"s3m", 17}, {"mod", 12}};
    for (const auto& t : kTypes)
        if (e == t.text)
            return t.type;
    return 0;
}

bool IsSupportedAudioExtension(const char* extension)
{
    const int type = GetAudioTypeFromExtension(extension);
    // Type 13 stands for both "mp2" and "mp3" in the table: recognised there, but refused here.
    return type != 0 && type != 13;
}

core::string AudioURLExtension(const char* url)
{
    const core::string u = url ? url : "";
    const size_t dot = u.rfind('.');
    // A slash after the last dot means the dot belongs to a folder: "a.b/clip" gives an empty
    // string, "a.b/clip.ogg" gives "ogg".
    if (dot == core::string::npos || u.find('/', dot) != core::string::npos)
        return core::string();
    return u.substr(dot + 1);
}

FMOD_RESULT WWWStreamOpen(const char* name, int, unsigned int* filesize, void** handle, void** userdata)
{
    // The name is only ever compared with registered streams' addresses:
    // an unknown one is refused before anything is read through it.
    void* address = nullptr;
    IWWWStream* stream = nullptr;
    if (name && std::sscanf(name, "0x%p", &address) == 1 && address)
    {
        // Lookup and Retain share one lock, so the stream can't be unregistered between them.
        std::lock_guard<std::mutex> g(g_StreamsLock);
        if (g_Streams.count(address))
        {
            stream = static_cast<IWWWStream*>(address);
            stream->Retain(); // held by the file state until it closes
        }
    }
    if (!stream)
    {
        AudioError("Error obtaining IWWWStream from formatted string: %s", name ? name : "");
        return FMOD_ERR_INVALID_PARAM;
    }
    if (stream->IsDownloadStopped())
    {
        stream->Release();
        return FMOD_ERR_FILE_EOF;
    }
    const double started = GetTimeSinceStartup();
    // The kit wants a file size at open, so this blocks the calling thread, polling about every
    // millisecond for up to five seconds. Each failing exit has to give back the reference taken
    // above.
    while (!stream->HasTotalSize())
    {
        if (stream->IsDownloadStopped())
        {
            stream->Release();
            return FMOD_ERR_FILE_EOF;
        }
        if (GetTimeSinceStartup() - started > 5.0)
        {
            AudioWarning("Playback of audio clip not yet possible; headers are %sdone, %d/? (%.2f%%) bytes downloaded but size is still not known", stream->HeadersDone() ? "" : "not ",
                         static_cast<int>(stream->GetDownloadedBytes()), stream->GetProgress() * 100.0);
            stream->Release();
            return FMOD_ERR_TIMEOUT;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    StreamLock lock(stream);
    const size_t total = stream->GetTotalSize();
    // The kit's size is 32 bits wide, so a larger total is capped instead of wrapping to a small
    // number.
    const uint32_t size = total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(total);
    if (filesize)
        *filesize = size;
    auto* state = new WWWFileState{stream, 0, size};
    if (handle)
        *handle = stream;
    if (userdata)
        *userdata = state;
    return FMOD_OK;
}

FMOD_RESULT WWWStreamClose(void* handle, void* userdata)
{
    if (!handle)
        return FMOD_ERR_INVALID_PARAM;
    auto* state = static_cast<WWWFileState*>(userdata);
    if (state)
    {
        // The reference is dropped before the delete because the stream pointer lives in the
        // state.
        state->stream->Release();
        delete state;
    }
    return FMOD_OK;
}

FMOD_RESULT WWWStreamRead(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata)
{
    if (!handle || !userdata)
        return FMOD_ERR_INVALID_PARAM;
    auto* state = static_cast<WWWFileState*>(userdata);
    if (bytesread)
        *bytesread = 0;
    if (state->position >= state->size)
        return FMOD_ERR_FILE_EOF;
    StreamLock lock(state->stream);
    const size_t downloaded = state->stream->GetDownloadedBytes();
    if (downloaded < state->position)
        return state->stream->IsDownloadStopped() ? FMOD_ERR_FILE_EOF : FMOD_ERR_NOTREADY;
    // With size 1000, 600 bytes downloaded and position 500, 100 bytes are available, so a request
    // for 256 copies 100.
    const size_t available = std::min<size_t>(downloaded, state->size) - state->position;
    const unsigned n = static_cast<unsigned>(std::min<size_t>(available, sizebytes));
    if (n > 0 && buffer)
        std::memcpy(buffer, state->stream->GetData() + state->position, n);
    state->position += n;
    if (bytesread)
        *bytesread = n;
    return FMOD_OK;
}

FMOD_RESULT WWWStreamSeek(void* handle, unsigned int pos, void* userdata)
{
    if (!handle || !userdata)
        return FMOD_ERR_INVALID_PARAM;
    auto* state = static_cast<WWWFileState*>(userdata);
    StreamLock lock(state->stream);
    const size_t downloaded = state->stream->GetDownloadedBytes();
    // Seeking is refused until the whole download has arrived.
    if (downloaded != state->stream->GetTotalSize())
        return FMOD_ERR_FILE_COULDNOTSEEK;
    // The exact end is a legal target; a read from there reports end of file.
    if (pos > downloaded)
        return FMOD_ERR_FILE_EOF;
    state->position = pos;
    return FMOD_OK;
}
