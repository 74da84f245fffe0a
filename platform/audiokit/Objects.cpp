// Sounds, channels, channel groups, DSP units, connections and reverbs.
#include "platform/audiokit/Internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiokit;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace
{
// Implements the public methods of the audio objects. A method checks its arguments, finds the
// object behind this, takes the system's recursive lock and changes plain fields, which the mixer
// reads under the same lock at its next block. Sounds, groups, units, connections and reverbs are
// reached with Impl, while a Channel pointer is a handle looked up on each call and can go stale.
// Effects sit in chains above a channel's or group's own unit; RemoveFromChain and FixTops keep
// the links and the recorded top in step. Objects are taken out of the lists and the graph before
// they are deleted.
bool Finite(float v) { return std::isfinite(v); }

// A channel's operations need it playing; an ended one still answers for its
// user data until its END callback has run.
#define CHANNEL_LOOKUP()                                 \
    SystemImpl* s = SystemOfHandle(this);                \
    if (!s)                                              \
        return FMOD_ERR_INVALID_HANDLE;                  \
    Guard guard(s->lock);                                \
    ChannelImpl* c = ChannelOfHandle(s, this);           \
    if (!c)                                              \
        return FMOD_ERR_INVALID_HANDLE;

// For calls that make sense only while the voice is playing. The macro declares s, guard and c in
// the calling method, so the lock is held until that method returns.
#define CHANNEL_BEGIN()                                  \
    CHANNEL_LOOKUP()                                     \
    if (c->state != ChannelState::Playing)               \
        return FMOD_ERR_INVALID_HANDLE;

// Refuses work on a sound that is still opening. A sound whose opening failed gets through, so
// methods that need its data check for the ready state themselves.
#define SOUND_BEGIN()                                                      \
    SoundImpl* snd = Impl(this);                                           \
    Guard guard(snd->system->lock);                                        \
    if (snd->openState.load(std::memory_order_acquire) == FMOD_OPENSTATE_LOADING) \
        return FMOD_ERR_NOTREADY;

// Converts a host value to frames, cutting fractions. Units it does not handle give ~0, which
// callers must test; a 32-bit value in a supported unit cannot produce it by way of PCM.
uint64_t ToFrames(unsigned value, FMOD_TIMEUNIT unit, const SoundImpl* s)
{
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: return value;
        // The product is formed in 64 bits, since 100000 ms at 48000 Hz already passes 32 bits
        // before the division. 500 ms at 44100 Hz gives 22050 frames.
        case FMOD_TIMEUNIT_MS: return static_cast<uint64_t>(value) * static_cast<uint64_t>(s->info.rate) / 1000;
        case FMOD_TIMEUNIT_PCMBYTES:
        {
            // Formats without a fixed sample size count as 2 bytes per sample. For 16-bit stereo,
            // 4000 bytes are 1000 frames.
            const int bytes = PcmBytesPerSample(s->info.format) ? PcmBytesPerSample(s->info.format) : 2;
            return value / (static_cast<unsigned>(bytes) * static_cast<unsigned>(s->info.channels));
        }
        default: return ~0ull;
    }
}

// Converts frames to the host's unit and returns false for a unit it does not handle, leaving out
// untouched. Results too large for 32 bits are held at the highest value instead of wrapping.
bool FromFrames(uint64_t frames, FMOD_TIMEUNIT unit, const SoundImpl* s, unsigned* out)
{
    uint64_t v;
    switch (unit)
    {
        case FMOD_TIMEUNIT_PCM: v = frames; break;
        case FMOD_TIMEUNIT_MS: v = s->info.rate ? frames * 1000 / static_cast<uint64_t>(s->info.rate) : 0; break;
        case FMOD_TIMEUNIT_PCMBYTES:
        {
            const int bytes = PcmBytesPerSample(s->info.format) ? PcmBytesPerSample(s->info.format) : 2;
            v = frames * static_cast<uint64_t>(bytes) * static_cast<uint64_t>(s->info.channels);
            break;
        }
        // This is the size of the whole sound and does not depend on frames, so it answers a
        // length query but not a position query; Channel::getPosition refuses the unit.
        case FMOD_TIMEUNIT_RAWBYTES: v = s->info.lengthBytes; break;
        default: return false;
    }
    *out = v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<unsigned>(v);
    return true;
}

// Must run while the unit's inputs are still connected, because the unit below is found through
// the first of them. With no input, the top falls back to the group's fader or the channel's head.
void FixTops(SystemImpl* s, DspImpl* dsp)
{
    // A unit leaving a chain hands the chain's top to the unit below it.
    DspImpl* below = dsp->inputs.empty() ? nullptr : dsp->inputs[0]->input;
    for (GroupImpl* g : s->groups)
        if (g->head == dsp)
            g->head = below ? below : g->fader;
    for (auto& c : s->channels)
        if (c->top == dsp)
            c->top = below ? below : c->head;
}

void RemoveFromChain(SystemImpl* s, DspImpl* dsp)
{
    FixTops(s, dsp);
    // Join every input to every output, then let go of both sides.
    std::vector<std::pair<DspImpl*, float>> ins;
    // The neighbours are copied first because disconnecting empties the very lists they come from.
    for (ConnectionImpl* i : dsp->inputs)
        ins.emplace_back(i->input, i->mix);
    std::vector<DspImpl*> outs;
    for (ConnectionImpl* o : dsp->outputs)
        outs.push_back(o->output);
    while (!dsp->inputs.empty())
        s->Disconnect(dsp->inputs.back());
    while (!dsp->outputs.empty())
        s->Disconnect(dsp->outputs.back());
    for (DspImpl* o : outs)
        for (auto& [in, mix] : ins)
        {
            ConnectionImpl* c = nullptr;
            if (s->Connect(o, in, &c) == FMOD_OK)
                c->mix = mix;
        }
}
}

namespace FMOD
{
// --------------------------------------------------------------------------- Sound

FMOD_RESULT Sound::release()
{
    SoundImpl* snd = Impl(this);
    SystemImpl* s = snd->system;
    {
        // A sound still opening in the background is finished first.
        std::unique_lock<std::mutex> lg(s->loaderMutex);
        auto it = std::find(s->loaderQueue.begin(), s->loaderQueue.end(), snd);
        if (it != s->loaderQueue.end())
            s->loaderQueue.erase(it);
        // The wait happens before s->lock is taken, so the mixer is not held up while a file
        // finishes opening. The condition is checked again on each wake-up.
        s->loaderDone.wait(lg, [&] { return s->loaderCurrent != snd; });
    }
    Guard g(s->lock);
    // A call from within a callback may come in the middle of mixing a block, when voices may
    // still be reading the samples, so a playing sound is refused there.
    if (s->inCallback && snd->playing > 0)
        return FMOD_ERR_SOUND_PLAYING;
    // Channels point to the sound, so they must let go of it before the delete.
    for (auto& c : s->channels)
        if (c->sound == snd && c->state != ChannelState::Free)
            s->EndChannel(c.get(), true);
    s->sounds.erase(std::remove(s->sounds.begin(), s->sounds.end(), snd), s->sounds.end());
    delete snd;
    return FMOD_OK;
}

FMOD_RESULT Sound::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Reads only the atomic state and takes no system lock, so a host can poll it without waiting for
// the mixer. The percentage is 100 when ready and 0 otherwise, with no steps between.
FMOD_RESULT Sound::getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy)
{
    const int state = Impl(this)->openState.load(std::memory_order_acquire);
    if (openstate)
        *openstate = static_cast<FMOD_OPENSTATE>(state);
    if (percentbuffered)
        *percentbuffered = state == FMOD_OPENSTATE_READY ? 100 : 0;
    if (starving)
        *starving = false;
    if (diskbusy)
        *diskbusy = state == FMOD_OPENSTATE_LOADING;
    return FMOD_OK;
}

FMOD_RESULT Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority)
{
    SOUND_BEGIN();
    if (frequency)
        *frequency = snd->defaultFrequency;
    if (volume)
        *volume = snd->defaultVolume;
    if (pan)
        *pan = snd->defaultPan;
    if (priority)
        *priority = snd->defaultPriority;
    return FMOD_OK;
}

// Values that are not finite, a negative frequency and a priority outside 0 to 256 are refused,
// while volume and pan are pulled into range.
FMOD_RESULT Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    if (!Finite(frequency) || !Finite(volume) || !Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    if (frequency < 0 || priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    SOUND_BEGIN();
    snd->defaultFrequency = frequency;
    snd->defaultVolume = std::clamp(volume, 0.0f, 1.0f);
    snd->defaultPan = std::clamp(pan, -1.0f, 1.0f);
    snd->defaultPriority = priority;
    return FMOD_OK;
}

// The result is set to 0 before the first check on the sound, so a caller that ignores the error
// sees an empty sound. If opening failed, the stored reason is returned.
FMOD_RESULT Sound::getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype)
{
    if (!length)
        return FMOD_ERR_INVALID_PARAM;
    *length = 0;
    SOUND_BEGIN();
    if (snd->openState.load() != FMOD_OPENSTATE_READY)
        return snd->openResult;
    return FromFrames(snd->length, lengthtype, snd, length) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

FMOD_RESULT Sound::getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits)
{
    SOUND_BEGIN();
    if (type)
        *type = snd->info.type;
    if (format)
        *format = snd->info.format;
    if (channels)
        *channels = snd->info.channels;
    if (bits)
        *bits = snd->info.bits;
    return FMOD_OK;
}

FMOD_RESULT Sound::getNumSubSounds(int* numsubsounds)
{
    if (!numsubsounds)
        return FMOD_ERR_INVALID_PARAM;
    SOUND_BEGIN();
    *numsubsounds = 0; // plain files carry no sub-sounds
    return FMOD_OK;
}

FMOD_RESULT Sound::getSubSound(int, Sound** subsound)
{
    if (subsound)
        *subsound = nullptr;
    SOUND_BEGIN();
    return FMOD_ERR_SUBSOUND_INDEX;
}

// Sets the loop, both ends inclusive. The mixer reads these points from the sound while feeding,
// so looping channels that are already playing are affected as well.
FMOD_RESULT Sound::setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype)
{
    SOUND_BEGIN();
    const uint64_t start = ToFrames(loopstart, loopstarttype, snd);
    const uint64_t end = ToFrames(loopend, loopendtype, snd);
    if (start == ~0ull || end == ~0ull)
        return FMOD_ERR_INVALID_PARAM;
    // An empty sound is refused here because length - 1 below would wrap to a huge number.
    if (start > end || snd->length == 0)
        return FMOD_ERR_INVALID_PARAM;
    snd->loopStart = start;
    // An end past the sound is kept to the sound's last frame.
    snd->loopEnd = std::min<uint64_t>(end, snd->length - 1);
    // A start beyond the sound moves to its last frame. For a length of 1000, a request for 2000
    // to 5000 becomes 999 to 999, a loop of one frame.
    if (snd->loopStart > snd->loopEnd)
        snd->loopStart = snd->loopEnd;
    return FMOD_OK;
}

FMOD_RESULT Sound::getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype)
{
    SOUND_BEGIN();
    if (loopstart && !FromFrames(snd->loopStart, loopstarttype, snd, loopstart))
        return FMOD_ERR_INVALID_PARAM;
    if (loopend && !FromFrames(snd->loopEnd, loopendtype, snd, loopend))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK;
}

// Changes only the loop and the 2D/3D flags, and leaves a pair alone when mode names neither side
// of it. If both sides are given, looping and 3D win. Playing channels have a mode of their own
// and do not follow.
FMOD_RESULT Sound::setMode(FMOD_MODE mode)
{
    SOUND_BEGIN();
    if (mode & FMOD_LOOP_NORMAL)
        snd->mode = (snd->mode & ~FMOD_LOOP_OFF) | FMOD_LOOP_NORMAL;
    else if (mode & FMOD_LOOP_OFF)
        snd->mode = (snd->mode & ~FMOD_LOOP_NORMAL) | FMOD_LOOP_OFF;
    if (mode & FMOD_3D)
        snd->mode = (snd->mode & ~FMOD_2D) | FMOD_3D;
    else if (mode & FMOD_2D)
        snd->mode = (snd->mode & ~FMOD_3D) | FMOD_2D;
    return FMOD_OK;
}

FMOD_RESULT Sound::getMode(FMOD_MODE* mode)
{
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    SOUND_BEGIN();
    *mode = snd->mode;
    return FMOD_OK;
}

// Reads the next samples as interleaved floats, whatever the sound's own format. A position
// separate from any channel's playback position counts the frames read.
FMOD_RESULT Sound::readData(void* buffer, unsigned int lenbytes, unsigned int* read)
{
    if (read)
        *read = 0;
    if (!buffer)
        return FMOD_ERR_INVALID_PARAM;
    SOUND_BEGIN();
    if (snd->openState.load() != FMOD_OPENSTATE_READY)
        return snd->openResult;
    const int ch = snd->info.channels;
    // Only whole frames are delivered: 4096 bytes of stereo are 512 frames, and a rest smaller
    // than one frame stays unused.
    const unsigned frames = lenbytes / (static_cast<unsigned>(ch) * sizeof(float));
    unsigned got = 0;
    // Samples in memory are copied directly. The second half of the test sends an empty sound
    // without a decoder this way too, so it reports the end of the file and not a missing decoder.
    if (!snd->samples.empty() || (snd->length == 0 && !snd->reader && !snd->stream))
    {
        // Taking the smaller value first keeps the subtraction from wrapping below 0.
        const uint64_t left = snd->length - std::min(snd->readPos, snd->length);
        got = static_cast<unsigned>(std::min<uint64_t>(frames, left));
        if (got > 0)
            std::memcpy(buffer, snd->samples.data() + snd->readPos * ch, static_cast<size_t>(got) * ch * sizeof(float));
    }
    else
    {
        Decoder* d = snd->reader ? snd->reader.get() : snd->stream.get();
        if (!d)
            return FMOD_ERR_SOUND_PLAYING; // the stream's decoder belongs to a channel
        FMOD_RESULT r = FMOD_OK;
        got = d->Read(static_cast<float*>(buffer), frames, &r);
        // On a decoder error the read position does not move and the caller's count stays 0.
        if (r != FMOD_OK)
            return r;
    }
    snd->readPos += got;
    if (read)
        *read = got * static_cast<unsigned>(ch) * sizeof(float);
    // Nothing read means the end, except when the buffer was too small for a single frame: that
    // gives success with a count of 0.
    return got == 0 && frames > 0 ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

// Moves the position for readData. The length itself is allowed; for samples in memory the next
// read then reports the end of the file.
FMOD_RESULT Sound::seekData(unsigned int pcm)
{
    SOUND_BEGIN();
    if (pcm > snd->length)
        return FMOD_ERR_INVALID_POSITION;
    Decoder* d = snd->reader ? snd->reader.get() : snd->stream.get();
    if (snd->samples.empty() && d && !d->Seek(pcm))
        return FMOD_ERR_FILE_COULDNOTSEEK;
    snd->readPos = pcm;
    return FMOD_OK;
}

// Works while the sound is still opening, since it does without the loading check.
FMOD_RESULT Sound::setUserData(void* userdata)
{
    SoundImpl* snd = Impl(this);
    Guard guard(snd->system->lock);
    snd->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Sound::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    SoundImpl* snd = Impl(this);
    Guard guard(snd->system->lock);
    *userdata = snd->userData;
    return FMOD_OK;
}

// --------------------------------------------------------------------------- Channel

FMOD_RESULT Channel::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_LOOKUP();
    (void)c;
    *system = s;
    return FMOD_OK;
}

// Uses the lookup without the playing check so that a channel which has ended, but not yet been
// cleaned up, can be stopped too.
FMOD_RESULT Channel::stop()
{
    CHANNEL_LOOKUP();
    s->EndChannel(c, true); // an ended channel's queued END runs now instead
    return FMOD_OK;
}

// Sets the channel's own flag. From the next block on, RankVoices leaves a paused voice out, so
// its position stands still.
FMOD_RESULT Channel::setPaused(bool paused)
{
    CHANNEL_BEGIN();
    c->paused = paused;
    return FMOD_OK;
}

// Reports the channel's own flag; a voice held by a paused group still gives false.
FMOD_RESULT Channel::getPaused(bool* paused)
{
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *paused = c->paused;
    return FMOD_OK;
}

// A channel can only be turned down, as 1 is the limit. Group volumes have no upper limit.
FMOD_RESULT Channel::setVolume(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    c->volume = std::clamp(volume, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getVolume(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *volume = c->volume;
    return FMOD_OK;
}

// The frequency is in source frames per second, before group pitch. At 0 the step becomes 0: the
// voice still plays but stays on the same spot.
FMOD_RESULT Channel::setFrequency(float frequency)
{
    if (!Finite(frequency))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    c->frequency = std::max(0.0f, frequency);
    return FMOD_OK;
}

FMOD_RESULT Channel::getFrequency(float* frequency)
{
    if (!frequency)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *frequency = c->frequency;
    return FMOD_OK;
}

FMOD_RESULT Channel::setPan(float pan)
{
    if (!Finite(pan))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    c->pan = std::clamp(pan, -1.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPan(float* pan)
{
    if (!pan)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *pan = c->pan;
    return FMOD_OK;
}

// A muted voice keeps its volume and goes on moving through the sound. It counts as having no
// audibility, so among voices of equal priority it is among the first to become virtual.
FMOD_RESULT Channel::setMute(bool mute)
{
    CHANNEL_BEGIN();
    c->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT Channel::getMute(bool* mute)
{
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *mute = c->mute;
    return FMOD_OK;
}

// Lower numbers are more important: 0 is the last to lose its real voice and 256 the first.
FMOD_RESULT Channel::setPriority(int priority)
{
    if (priority < 0 || priority > 256)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    c->priority = priority;
    return FMOD_OK;
}

FMOD_RESULT Channel::getPriority(int* priority)
{
    if (!priority)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *priority = c->priority;
    return FMOD_OK;
}

// Sets a point on the output clock at which the voice starts, pauses or ends. The two words are
// also kept as given, so that getDelay returns them unchanged.
FMOD_RESULT Channel::setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo)
{
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    c->delayWords[delaytype][0] = delayhi;
    c->delayWords[delaytype][1] = delaylo;
    // The clock is 64 bits wide and arrives in halves: a high word of 1 and a low word of 0 mean
    // frame 4294967296.
    uint64_t clock = (static_cast<uint64_t>(delayhi) << 32) | delaylo;
    if (delaytype == FMOD_DELAYTYPE_END_MS)
    {
        // Milliseconds from now, turned into an end on the clock.
        const uint64_t now = s->dspClock.load(std::memory_order_acquire);
        // 500 ms at 48000 Hz put the end 24000 frames after the current clock. 0 removes an end,
        // whichever way it was set. The high word plays no part here.
        c->delayClock[FMOD_DELAYTYPE_DSPCLOCK_END] = delaylo ? now + static_cast<uint64_t>(delaylo) * static_cast<uint64_t>(s->sampleRate) / 1000 : 0;
        return FMOD_OK;
    }
    c->delayClock[delaytype] = clock;
    return FMOD_OK;
}

// Returns the words from the last setDelay of that type, not the time left. The pause words read 0
// once the mixer has carried out the pause.
FMOD_RESULT Channel::getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo)
{
    if (delaytype < 0 || delaytype >= FMOD_DELAYTYPE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    if (delayhi)
        *delayhi = c->delayWords[delaytype][0];
    if (delaylo)
        *delaylo = c->delayWords[delaytype][1];
    return FMOD_OK;
}

// Changes the loop and the 2D/3D flags of this voice only, with looping and 3D winning if both
// sides of a pair are given.
FMOD_RESULT Channel::setMode(FMOD_MODE mode)
{
    CHANNEL_BEGIN();
    const bool wasLooping = (c->mode & FMOD_LOOP_NORMAL) != 0;
    if (mode & FMOD_LOOP_NORMAL)
        c->mode = (c->mode & ~FMOD_LOOP_OFF) | FMOD_LOOP_NORMAL;
    else if (mode & FMOD_LOOP_OFF)
        c->mode = (c->mode & ~FMOD_LOOP_NORMAL) | FMOD_LOOP_OFF;
    if (mode & FMOD_3D)
        c->mode = (c->mode & ~FMOD_2D) | FMOD_3D;
    else if (mode & FMOD_2D)
        c->mode = (c->mode & ~FMOD_3D) | FMOD_2D;
    const bool looping = (c->mode & FMOD_LOOP_NORMAL) != 0;
    // The position counts unrolled frames, so its meaning depends on the loop flag. With a loop
    // from 100 to 199, position 250 is sound frame 150; without this step, switching the loop off
    // would leave the voice at 250.
    if (wasLooping != looping && c->sound)
    {
        // Re-anchor the unrolled position on the frame now playing.
        uint64_t frame = c->position >> 32;
        SoundImpl* snd = c->sound;
        if (wasLooping && frame > snd->loopEnd && snd->loopEnd >= snd->loopStart)
            frame = snd->loopStart + (frame - snd->loopEnd - 1) % (snd->loopEnd - snd->loopStart + 1);
        // The fraction between two frames is kept, so the sound goes on without a jump.
        c->position = (frame << 32) | (c->position & 0xFFFFFFFFull);
        // The feeder still holds frames counted the old way, and perhaps an end mark, so it must
        // start again from the new number.
        s->ResetFeeder(c, frame);
    }
    return FMOD_OK;
}

FMOD_RESULT Channel::getMode(FMOD_MODE* mode)
{
    if (!mode)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *mode = c->mode;
    return FMOD_OK;
}

// Jumps to a whole frame, dropping any fraction. The length itself is already out of range, unless
// the sound is empty.
FMOD_RESULT Channel::setPosition(unsigned int position, FMOD_TIMEUNIT postype)
{
    CHANNEL_BEGIN();
    // A channel that plays a DSP unit has no sound and so no position to set; getPosition reports
    // 0 for it.
    if (!c->sound)
        return FMOD_ERR_BADCOMMAND;
    const uint64_t frame = ToFrames(position, postype, c->sound);
    if (frame == ~0ull)
        return FMOD_ERR_INVALID_PARAM;
    if (frame >= c->sound->length && c->sound->length > 0)
        return FMOD_ERR_INVALID_POSITION;
    c->position = frame << 32;
    // Clears the decoded window and the end mark, and moves a decoder to the new frame.
    s->ResetFeeder(c, frame);
    return FMOD_OK;
}

FMOD_RESULT Channel::getPosition(unsigned int* position, FMOD_TIMEUNIT postype)
{
    if (!position)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    if (!c->sound)
    {
        *position = 0;
        return FMOD_OK;
    }
    SoundImpl* snd = c->sound;
    uint64_t frame = c->position >> 32;
    // Folds the unrolled position back into the loop, so the host sees a place in the sound and
    // not the total played.
    if ((c->mode & FMOD_LOOP_NORMAL) && frame > snd->loopEnd && snd->loopEnd >= snd->loopStart)
        frame = snd->loopStart + (frame - snd->loopEnd - 1) % (snd->loopEnd - snd->loopStart + 1);
    frame = std::min(frame, snd->length);
    if (postype == FMOD_TIMEUNIT_RAWBYTES)
        return FMOD_ERR_INVALID_PARAM;
    return FromFrames(frame, postype, snd, position) ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

// Null moves the voice to the master group. A group of another system is refused, since its
// members are guarded by a different lock.
FMOD_RESULT Channel::setChannelGroup(ChannelGroup* channelgroup)
{
    CHANNEL_BEGIN();
    GroupImpl* g = channelgroup ? Impl(channelgroup) : s->masterGroup;
    if (g->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    s->AttachChannel(c, g);
    return FMOD_OK;
}

FMOD_RESULT Channel::getChannelGroup(ChannelGroup** channelgroup)
{
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *channelgroup = c->group;
    return FMOD_OK;
}

// A null pointer leaves that vector as it is, so position and velocity can be set separately. The
// values are checked before the lookup, so a bad vector is reported even for a stale handle.
FMOD_RESULT Channel::set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel)
{
    for (const FMOD_VECTOR* v : {pos, vel})
        if (v && (!Finite(v->x) || !Finite(v->y) || !Finite(v->z)))
            return FMOD_ERR_INVALID_VECTOR;
    CHANNEL_BEGIN();
    if (!(c->mode & FMOD_3D))
        return FMOD_ERR_NEEDS3D;
    if (pos)
        c->pos = *pos;
    if (vel)
        c->vel = *vel;
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel)
{
    CHANNEL_BEGIN();
    if (pos)
        *pos = c->pos;
    if (vel)
        *vel = c->vel;
    return FMOD_OK;
}

// The maximum is raised to the minimum when it is smaller: 50 and 10 are stored as 50 and 50.
FMOD_RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    if (!Finite(mindistance) || !Finite(maxdistance))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    // Out-of-order values are made usable rather than refused: hosts pass stored settings through.
    c->minDistance = std::max(0.0f, mindistance);
    c->maxDistance = std::max(c->minDistance, maxdistance);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CHANNEL_BEGIN();
    if (mindistance)
        *mindistance = c->minDistance;
    if (maxdistance)
        *maxdistance = c->maxDistance;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DPanLevel(float level)
{
    if (!Finite(level))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    c->panLevel = std::clamp(level, 0.0f, 1.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DPanLevel(float* level)
{
    if (!level)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *level = c->panLevel;
    return FMOD_OK;
}

FMOD_RESULT Channel::set3DSpread(float angle)
{
    if (!Finite(angle))
        return FMOD_ERR_INVALID_FLOAT;
    CHANNEL_BEGIN();
    c->spread = std::clamp(angle, 0.0f, 360.0f);
    return FMOD_OK;
}

FMOD_RESULT Channel::get3DSpread(float* angle)
{
    if (!angle)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *angle = c->spread;
    return FMOD_OK;
}

// Only the two levels are limited, to between -10000 and 1000; the other fields are stored as
// given.
FMOD_RESULT Channel::setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    c->reverb = *prop;
    c->reverb.Direct = std::clamp(c->reverb.Direct, -10000, 1000);
    c->reverb.Room = std::clamp(c->reverb.Room, -10000, 1000);
    return FMOD_OK;
}

FMOD_RESULT Channel::getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop)
{
    if (!prop)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *prop = c->reverb;
    return FMOD_OK;
}

FMOD_RESULT Channel::setCallback(FMOD_CHANNEL_CALLBACK callback)
{
    CHANNEL_BEGIN();
    c->callback = callback;
    return FMOD_OK;
}

// Allowed on an ended channel too, because the END callback may still need the value.
FMOD_RESULT Channel::setUserData(void* userdata)
{
    CHANNEL_LOOKUP();
    c->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT Channel::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_LOOKUP();
    *userdata = c->userData;
    return FMOD_OK;
}

// Does without the macros because a stale handle is a normal answer here, false with success, and
// not an error. A paused voice still counts as playing.
FMOD_RESULT Channel::isPlaying(bool* isplaying)
{
    if (!isplaying)
        return FMOD_ERR_INVALID_PARAM;
    *isplaying = false;
    SystemImpl* s = SystemOfHandle(this);
    if (!s)
        return FMOD_ERR_INVALID_HANDLE;
    Guard guard(s->lock);
    ChannelImpl* c = ChannelOfHandle(s, this); // a stale handle's voice is simply not playing
    *isplaying = c && c->state == ChannelState::Playing;
    return FMOD_OK;
}

// Tells what RankVoices decided for the last block, so a voice that has just started reads as it
// was before its first ranking.
FMOD_RESULT Channel::isVirtual(bool* isvirtual)
{
    if (!isvirtual)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *isvirtual = c->isVirtual;
    return FMOD_OK;
}

FMOD_RESULT Channel::getCurrentSound(Sound** sound)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *sound = c->sound;
    return FMOD_OK;
}

// Puts the unit on top of the channel's chain, after all effects already there. A unit in use
// elsewhere is moved, not shared.
FMOD_RESULT Channel::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    DspImpl* d = Impl(dsp);
    // Heads, faders and the other units that belong to the kit are refused, since moving one would
    // break the chain it anchors.
    if (d->system != s || (d->kind != DspKind::User && d->kind != DspKind::Builtin))
        return FMOD_ERR_INVALID_HANDLE;
    // Comes first because the unit may be the top of this very chain. FixTops then moves c->top
    // down to the unit below, so the unit is not inserted above itself.
    RemoveFromChain(s, d);
    s->InsertAbove(c->top, d);
    if (connection)
        *connection = d->inputs.empty() ? nullptr : d->inputs[0];
    return FMOD_OK;
}

FMOD_RESULT Channel::getDSPHead(DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *dsp = c->top;
    return FMOD_OK;
}

FMOD_RESULT Channel::getIndex(int* index)
{
    if (!index)
        return FMOD_ERR_INVALID_PARAM;
    CHANNEL_BEGIN();
    *index = c->index;
    return FMOD_OK;
}

// --------------------------------------------------------------------------- ChannelGroup

FMOD_RESULT ChannelGroup::release()
{
    GroupImpl* g = Impl(this);
    SystemImpl* s = g->system;
    Guard guard(s->lock);
    if (g->master)
        return FMOD_ERR_CHANNELGROUP_MASTER;
    // Its children and voices move up to the master group.
    while (!g->children.empty())
        s->AttachGroup(s->masterGroup, g->children.back());
    while (!g->channels.empty())
        s->AttachChannel(g->channels.back(), s->masterGroup);
    s->DetachGroup(g);
    // Effects in its chain are the host's: they are only disconnected.
    while (g->head != g->fader)
        RemoveFromChain(s, g->head);
    s->DeleteDsp(g->fader);
    s->groups.erase(std::remove(s->groups.begin(), s->groups.end(), g), s->groups.end());
    delete g;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    GroupImpl* child = Impl(group);
    SystemImpl* s = g->system;
    Guard guard(s->lock);
    if (child->master)
        return FMOD_ERR_CHANNELGROUP_MASTER;
    // Walks from this group up to the top. Meeting the child there, or the child being this group
    // itself, would close a circle, and the mixer's walks along the parents would then not end.
    for (GroupImpl* p = g; p; p = p->parent)
        if (p == child)
            return FMOD_ERR_CHANNELGROUP_CYCLE;
    s->AttachGroup(g, child);
    return FMOD_OK;
}

// Gives null when the group has no parent.
FMOD_RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *group = g->parent;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumGroups(int* numgroups)
{
    if (!numgroups)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *numgroups = static_cast<int>(g->children.size());
    return FMOD_OK;
}

// Indexes follow the current order of the children and can shift when a group is added or
// released.
FMOD_RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    if (!group)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    if (index < 0 || index >= static_cast<int>(g->children.size()))
        return FMOD_ERR_INVALID_PARAM;
    *group = g->children[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getNumChannels(int* numchannels)
{
    if (!numchannels)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *numchannels = static_cast<int>(g->channels.size());
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    if (!channel)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    if (index < 0 || index >= static_cast<int>(g->channels.size()))
        return FMOD_ERR_INVALID_PARAM;
    *channel = ChannelHandle(g->channels[static_cast<size_t>(index)]);
    return FMOD_OK;
}

// Works as for a channel, above the group's current head, so the unit treats the mix of the whole
// group after its fader.
FMOD_RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    SystemImpl* s = g->system;
    Guard guard(s->lock);
    DspImpl* d = Impl(dsp);
    if (d->system != s || (d->kind != DspKind::User && d->kind != DspKind::Builtin))
        return FMOD_ERR_INVALID_HANDLE;
    RemoveFromChain(s, d);
    s->InsertAbove(g->head, d);
    if (connection)
        *connection = d->inputs.empty() ? nullptr : d->inputs[0];
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *dsp = g->head;
    return FMOD_OK;
}

// Values above 1 amplify. At exactly 1, and not muted, a fader with a single input at full mix
// passes it on without a copy.
FMOD_RESULT ChannelGroup::setVolume(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->volume = std::max(0.0f, volume);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getVolume(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *volume = g->volume;
    return FMOD_OK;
}

// Multiplies with the pitch of the groups above and below. A pitch of 0 makes the voices in the
// group stand still without pausing them.
FMOD_RESULT ChannelGroup::setPitch(float pitch)
{
    if (!Finite(pitch))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->pitch = std::clamp(pitch, 0.0f, 16.0f);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPitch(float* pitch)
{
    if (!pitch)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *pitch = g->pitch;
    return FMOD_OK;
}

// The voices' own flags are not touched, so resuming the group leaves individually paused voices
// paused.
FMOD_RESULT ChannelGroup::setPaused(bool paused)
{
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->paused = paused;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getPaused(bool* paused)
{
    if (!paused)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *paused = g->paused;
    return FMOD_OK;
}

// Silences the group at its fader. The voices below go on in time, unlike with a pause.
FMOD_RESULT ChannelGroup::setMute(bool mute)
{
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->mute = mute;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getMute(bool* mute)
{
    if (!mute)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *mute = g->mute;
    return FMOD_OK;
}

// Changes how the group's voices rank against others when there are more than can be mixed; it
// does not change their loudness.
FMOD_RESULT ChannelGroup::setAudibilityFactor(float factor)
{
    if (!Finite(factor))
        return FMOD_ERR_INVALID_FLOAT;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->audibility = std::max(0.0f, factor);
    return FMOD_OK;
}

// Ends the voices of this group and of all groups below it, while the groups themselves stay.
FMOD_RESULT ChannelGroup::stop()
{
    GroupImpl* g = Impl(this);
    SystemImpl* s = g->system;
    Guard guard(s->lock);
    // The voices are gathered before any is ended, because ending one can change the channel lists
    // this walk reads.
    std::vector<ChannelImpl*> victims;
    std::vector<GroupImpl*> pending{g};
    while (!pending.empty())
    {
        GroupImpl* at = pending.back();
        pending.pop_back();
        victims.insert(victims.end(), at->channels.begin(), at->channels.end());
        pending.insert(pending.end(), at->children.begin(), at->children.end());
    }
    for (ChannelImpl* c : victims)
        s->EndChannel(c, true);
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getName(char* name, int namelen)
{
    if (!name || namelen <= 0)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    std::strncpy(name, g->name.c_str(), static_cast<size_t>(namelen) - 1);
    // strncpy leaves out the terminator when the name fills the space. With namelen 4, "music"
    // becomes "mus" and a terminator.
    name[namelen - 1] = '\0';
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::setUserData(void* userdata)
{
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    g->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT ChannelGroup::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    GroupImpl* g = Impl(this);
    Guard guard(g->system->lock);
    *userdata = g->userData;
    return FMOD_OK;
}

// --------------------------------------------------------------------------- DSP

FMOD_RESULT DSP::release()
{
    DspImpl* d = Impl(this);
    SystemImpl* s = d->system;
    Guard guard(s->lock);
    if (d->kind != DspKind::User && d->kind != DspKind::Builtin)
        return FMOD_ERR_BADCOMMAND; // the kit's own units go with their owners
    for (auto& c : s->channels)
        if (c->playedDsp == d && c->state != ChannelState::Free)
            s->EndChannel(c.get(), true);
    RemoveFromChain(s, d);
    if (d->kind == DspKind::User && d->description.release)
        d->description.release(&d->state);
    s->DeleteDsp(d);
    return FMOD_OK;
}

FMOD_RESULT DSP::getSystemObject(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    *system = Impl(this)->system;
    return FMOD_OK;
}

// Feeds target into this unit. The connection handed back starts as null, and the result of
// Connect is passed on as it is.
FMOD_RESULT DSP::addInput(DSP* target, DSPConnection** connection)
{
    if (!target)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    SystemImpl* s = d->system;
    Guard guard(s->lock);
    ConnectionImpl* c = nullptr;
    const FMOD_RESULT r = s->Connect(d, Impl(target), &c);
    if (connection)
        *connection = c;
    return r;
}

// Cuts the links to one unit in both directions, or to all units when target is null.
FMOD_RESULT DSP::disconnectFrom(DSP* target)
{
    DspImpl* d = Impl(this);
    SystemImpl* s = d->system;
    Guard guard(s->lock);
    // Counts down because disconnecting removes the entry from the list; going up, the entry after
    // a removed one would be skipped.
    for (size_t i = d->inputs.size(); i-- > 0;)
        if (!target || d->inputs[i]->input == Impl(target))
            s->Disconnect(d->inputs[i]);
    for (size_t i = d->outputs.size(); i-- > 0;)
        if (!target || d->outputs[i]->output == Impl(target))
            s->Disconnect(d->outputs[i]);
    return FMOD_OK;
}

// Leaves a gap in the chain: unlike remove, it does not join the units on either side.
FMOD_RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DspImpl* d = Impl(this);
    SystemImpl* s = d->system;
    Guard guard(s->lock);
    // Has to come before the inputs go, since the new top is found through the first input. It is
    // needed only when the outputs are cut, which is when the unit leaves its chain.
    if (outputs)
        FixTops(s, d);
    if (inputs)
        while (!d->inputs.empty())
            s->Disconnect(d->inputs.back());
    if (outputs)
        while (!d->outputs.empty())
            s->Disconnect(d->outputs.back());
    return FMOD_OK;
}

// Takes the unit out of its chain and joins its neighbours. The unit lives on and can be added
// again.
FMOD_RESULT DSP::remove()
{
    DspImpl* d = Impl(this);
    SystemImpl* s = d->system;
    Guard guard(s->lock);
    RemoveFromChain(s, d);
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumInputs(int* numinputs)
{
    if (!numinputs)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *numinputs = static_cast<int>(d->inputs.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumOutputs(int* numoutputs)
{
    if (!numoutputs)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *numoutputs = static_cast<int>(d->outputs.size());
    return FMOD_OK;
}

// Either result pointer may be null. An index outside the list is an error, so a host can walk
// from 0 up to the number of inputs.
FMOD_RESULT DSP::getInput(int index, DSP** input, DSPConnection** inputconnection)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    if (index < 0 || index >= static_cast<int>(d->inputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    if (input)
        *input = d->inputs[static_cast<size_t>(index)]->input;
    if (inputconnection)
        *inputconnection = d->inputs[static_cast<size_t>(index)];
    return FMOD_OK;
}

FMOD_RESULT DSP::getOutput(int index, DSP** output, DSPConnection** outputconnection)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    if (index < 0 || index >= static_cast<int>(d->outputs.size()))
        return FMOD_ERR_INVALID_PARAM;
    if (output)
        *output = d->outputs[static_cast<size_t>(index)]->output;
    if (outputconnection)
        *outputconnection = d->outputs[static_cast<size_t>(index)];
    return FMOD_OK;
}

// An inactive unit gives silence and does not pull its inputs, so effects reached only through it
// stand still. Voices keep moving, as they are rendered before the pull.
FMOD_RESULT DSP::setActive(bool active)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    d->active = active;
    return FMOD_OK;
}

FMOD_RESULT DSP::getActive(bool* active)
{
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *active = d->active;
    return FMOD_OK;
}

// A bypassed unit still pulls and mixes its inputs and passes them on without its own effect,
// whereas an inactive one is silent.
FMOD_RESULT DSP::setBypass(bool bypass)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    d->bypass = bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::getBypass(bool* bypass)
{
    if (!bypass)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *bypass = d->bypass;
    return FMOD_OK;
}

FMOD_RESULT DSP::setParameter(int index, float value)
{
    if (!Finite(value))
        return FMOD_ERR_INVALID_FLOAT;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    if (index < 0 || index >= static_cast<int>(d->params.size()))
        return FMOD_ERR_INVALID_PARAM;
    if (d->kind == DspKind::User)
    {
        const FMOD_DSP_PARAMETERDESC& p = d->description.paramdesc[index];
        // The description may give its limits in either order, and std::clamp needs the lower one
        // first.
        value = std::clamp(value, std::min(p.min, p.max), std::max(p.min, p.max));
        if (d->description.setparameter)
        {
            // The unit's own callback may refuse the value, in which case the stored one stays as
            // it was.
            const FMOD_RESULT r = d->description.setparameter(&d->state, index, value);
            if (r != FMOD_OK)
                return r;
        }
    }
    // Values of built-in units are stored without a range check; the filter limits them each time
    // it runs.
    d->params[static_cast<size_t>(index)] = value;
    return FMOD_OK;
}

FMOD_RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    if (index < 0 || index >= static_cast<int>(d->params.size()))
        return FMOD_ERR_INVALID_PARAM;
    // The stored value is the starting point, and a unit with its own callback may replace it and
    // add a text. Without such a callback the text is empty.
    float v = d->params[static_cast<size_t>(index)];
    char text[32] = {};
    if (d->kind == DspKind::User && d->description.getparameter)
    {
        const FMOD_RESULT r = d->description.getparameter(&d->state, index, &v, text);
        if (r != FMOD_OK)
            return r;
    }
    if (value)
        *value = v;
    if (valuestr && valuestrlen > 0)
    {
        std::strncpy(valuestr, text, static_cast<size_t>(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = '\0';
    }
    return FMOD_OK;
}

FMOD_RESULT DSP::getNumParameters(int* numparams)
{
    if (!numparams)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *numparams = static_cast<int>(d->params.size());
    return FMOD_OK;
}

FMOD_RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    if (name)
    {
        // Names are at most 31 characters and a terminator, as in a description.
        std::memset(name, 0, 32);
        // The host's buffer must have room for 32 bytes. At most 31 are copied over the zeros, so
        // the last one remains as the terminator.
        std::strncpy(name, d->name.c_str(), 31);
    }
    if (version)
        *version = d->kind == DspKind::User ? d->description.version : 0x00010000;
    if (channels)
        *channels = d->kind == DspKind::User ? d->description.channels : 0;
    if (configwidth)
        *configwidth = 0;
    if (configheight)
        *configheight = 0;
    return FMOD_OK;
}

FMOD_RESULT DSP::getType(FMOD_DSP_TYPE* type)
{
    if (!type)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *type = d->type;
    return FMOD_OK;
}

// Clears the filter history, so nothing of the earlier sound rings on. Parameters, links and flags
// stay.
FMOD_RESULT DSP::reset()
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    d->biquad = BiquadState{};
    if (d->kind == DspKind::User && d->description.reset)
        return d->description.reset(&d->state);
    return FMOD_OK;
}

FMOD_RESULT DSP::setUserData(void* userdata)
{
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    d->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT DSP::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    DspImpl* d = Impl(this);
    Guard guard(d->system->lock);
    *userdata = d->userData;
    return FMOD_OK;
}

// --------------------------------------------------------------------------- DSPConnection

FMOD_RESULT DSPConnection::getInput(DSP** input)
{
    if (!input)
        return FMOD_ERR_INVALID_PARAM;
    ConnectionImpl* c = Impl(this);
    // A connection reaches its system, and so the lock, through the unit at its input end.
    Guard guard(c->input->system->lock);
    *input = c->input;
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getOutput(DSP** output)
{
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    ConnectionImpl* c = Impl(this);
    Guard guard(c->input->system->lock);
    *output = c->output;
    return FMOD_OK;
}

// Keeps the level finite and not negative, which Process relies on when it skips silent inputs. At
// 0 the input still runs but is not heard.
FMOD_RESULT DSPConnection::setMix(float volume)
{
    if (!Finite(volume))
        return FMOD_ERR_INVALID_FLOAT;
    ConnectionImpl* c = Impl(this);
    Guard guard(c->input->system->lock);
    c->mix = std::max(0.0f, volume);
    return FMOD_OK;
}

FMOD_RESULT DSPConnection::getMix(float* volume)
{
    if (!volume)
        return FMOD_ERR_INVALID_PARAM;
    ConnectionImpl* c = Impl(this);
    Guard guard(c->input->system->lock);
    *volume = c->mix;
    return FMOD_OK;
}

// --------------------------------------------------------------------------- Reverb

FMOD_RESULT Reverb::release()
{
    ReverbImpl* r = Impl(this);
    SystemImpl* s = r->system;
    Guard guard(s->lock);
    // Leaves the list before the delete, as MixBlock walks it for each block. The mixer keeps its
    // own copy of the properties it uses.
    s->reverbs.erase(std::remove(s->reverbs.begin(), s->reverbs.end(), r), s->reverbs.end());
    delete r;
    return FMOD_OK;
}

// Places the region. Unlike a channel's distances, a maximum below the minimum is refused, and so
// is a negative minimum.
FMOD_RESULT Reverb::set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance)
{
    if (!Finite(mindistance) || !Finite(maxdistance) || (position && (!Finite(position->x) || !Finite(position->y) || !Finite(position->z))))
        return FMOD_ERR_INVALID_FLOAT;
    if (mindistance < 0 || maxdistance < mindistance)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    if (position)
        r->position = *position;
    r->minDistance = mindistance;
    r->maxDistance = maxdistance;
    // MixBlock ignores a region until it has been placed. A null position also counts as placing:
    // the stored one is then used.
    r->positioned = true;
    return FMOD_OK;
}

FMOD_RESULT Reverb::get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance)
{
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    if (position)
        *position = r->position;
    if (mindistance)
        *mindistance = r->minDistance;
    if (maxdistance)
        *maxdistance = r->maxDistance;
    return FMOD_OK;
}

// The properties are stored as given; the mixer limits the room and reverb levels and the decay
// values when it uses them.
FMOD_RESULT Reverb::setProperties(const FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    r->properties = *properties;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getProperties(FMOD_REVERB_PROPERTIES* properties)
{
    if (!properties)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    *properties = r->properties;
    return FMOD_OK;
}

// An inactive region is passed over when the mixer looks for the strongest one, but keeps its
// place and properties.
FMOD_RESULT Reverb::setActive(bool active)
{
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    r->active = active;
    return FMOD_OK;
}

FMOD_RESULT Reverb::getActive(bool* active)
{
    if (!active)
        return FMOD_ERR_INVALID_PARAM;
    ReverbImpl* r = Impl(this);
    Guard guard(r->system->lock);
    *active = r->active;
    return FMOD_OK;
}
}
