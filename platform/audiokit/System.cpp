// The system: set-up, life, the graph's plumbing and sound creation.
#include "platform/audiokit/Internal.h"
#include "platform/audiokit/HostSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <pthread.h>

namespace audiokit
{
void NoteSystemCreated();
void NoteSystemReleased();

namespace
{
constexpr unsigned kVersion = 0x00044000;
constexpr int kMaxChannels = 4093;
using Guard = std::lock_guard<std::recursive_mutex>;

bool Finite(float v) { return std::isfinite(v); }
}

// A full table shows up as a negative slot, which System_Create checks before handing the system
// out.
SystemImpl::SystemImpl()
{
    slot = RegisterSystem(this);
    NoteSystemCreated();
}

// The flag is set under loaderMutex so that the loader cannot miss it between testing its
// condition and going to sleep. Joining comes next, because the thread uses members of this object
// until it returns.
SystemImpl::~SystemImpl()
{
    {
        std::lock_guard<std::mutex> g(loaderMutex);
        loaderStop = true;
    }
    loaderWake.notify_all();
    if (loader.joinable())
        loader.join();
    UnregisterSystem(slot);
    NoteSystemReleased();
}

// ---------------------------------------------------------------------------
// Graph plumbing.

DspImpl* SystemImpl::NewDsp(DspKind kind, const char* name)
{
    auto* dsp = new DspImpl();
    dsp->system = this;
    dsp->kind = kind;
    dsp->name = name ? name : "";
    // Callbacks receive just the state, so it carries a pointer back to its node.
    dsp->state.instance = dsp;
    // This list owns the node; CloseLocked deletes whatever is still in it.
    dsps.push_back(dsp);
    return dsp;
}

// Disconnect removes the link from the lists at both ends, so each pass shortens the list and the
// loops finish. The host's release callback is not run here; CloseLocked calls it beforehand for
// nodes that have one.
void SystemImpl::DeleteDsp(DspImpl* dsp)
{
    while (!dsp->inputs.empty())
        Disconnect(dsp->inputs.back());
    while (!dsp->outputs.empty())
        Disconnect(dsp->outputs.back());
    dsps.erase(std::remove(dsps.begin(), dsps.end(), dsp), dsps.end());
    delete dsp;
}

// Depth-first walk downstream, from a node towards the root. It ends because Connect refuses any
// link that would close a loop.
bool SystemImpl::Reaches(DspImpl* from, DspImpl* to)
{
    if (from == to)
        return true;
    for (ConnectionImpl* c : from->outputs)
        if (Reaches(c->output, to))
            return true;
    return false;
}

// Makes output pull from input; the signal flows from input to output. If B already pulls A,
// Connect(A, B) finds that A reaches B and refuses. A node linked to itself is refused the same
// way. On refusal *out is left as it was.
FMOD_RESULT SystemImpl::Connect(DspImpl* output, DspImpl* input, ConnectionImpl** out)
{
    if (Reaches(output, input))
        return FMOD_ERR_DSP_CYCLE;
    auto* c = new ConnectionImpl();
    c->input = input;
    c->output = output;
    // One connection object sits in both lists, and Disconnect must take it out of both before
    // freeing it.
    output->inputs.push_back(c);
    input->outputs.push_back(c);
    if (out)
        *out = c;
    return FMOD_OK;
}

// Deletes the connection, so a pointer to it obtained through Connect's out parameter is dead
// afterwards.
void SystemImpl::Disconnect(ConnectionImpl* c)
{
    auto& in = c->output->inputs;
    in.erase(std::remove(in.begin(), in.end(), c), in.end());
    auto& out = c->input->outputs;
    out.erase(std::remove(out.begin(), out.end(), c), out.end());
    delete c;
}

// Turns fader <- top into fader <- dsp <- top. The existing connection objects are kept and only
// their input end changes, so the consumers' input lists need no edit. top is a reference, so the
// caller's own field ends up naming the new topmost node.
void SystemImpl::InsertAbove(DspImpl*& top, DspImpl* dsp)
{
    // dsp takes over top's outputs and pulls top.
    for (ConnectionImpl* c : top->outputs)
    {
        c->input = dsp;
        dsp->outputs.push_back(c);
    }
    // Cleared before Connect, which adds the new link to this same list. Otherwise the moved links
    // would be listed under two nodes.
    top->outputs.clear();
    Connect(dsp, top, nullptr);
    top = dsp;
}

// Cuts just the links into the parent's fader and leaves other outputs of the head alone. A group
// without a parent is left untouched.
void SystemImpl::DetachGroup(GroupImpl* child)
{
    if (!child->parent)
        return;
    GroupImpl* parent = child->parent;
    // Counts down because Disconnect erases from the list being walked.
    for (size_t i = child->head->outputs.size(); i-- > 0;)
        if (child->head->outputs[i]->output == parent->fader)
            Disconnect(child->head->outputs[i]);
    parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), child), parent->children.end());
    child->parent = nullptr;
}

// Detaching first keeps the child in one parent's list at a time. The link runs from the child's
// head, so effects stacked above its fader are heard too.
void SystemImpl::AttachGroup(GroupImpl* parent, GroupImpl* child)
{
    DetachGroup(child);
    child->parent = parent;
    parent->children.push_back(child);
    Connect(parent->fader, child->head, nullptr);
}

// The channel counterpart of DetachGroup. It looks at top, not head, because top is the node that
// feeds the group once effects are inserted.
void SystemImpl::DetachChannel(ChannelImpl* c)
{
    if (!c->group)
        return;
    GroupImpl* g = c->group;
    for (size_t i = c->top->outputs.size(); i-- > 0;)
        if (c->top->outputs[i]->output == g->fader)
            Disconnect(c->top->outputs[i]);
    g->channels.erase(std::remove(g->channels.begin(), g->channels.end(), c), g->channels.end());
    c->group = nullptr;
}

// Moves the voice if it already has a group: the old link and list entry go before the new ones
// are made.
void SystemImpl::AttachChannel(ChannelImpl* c, GroupImpl* g)
{
    DetachChannel(c);
    c->group = g;
    g->channels.push_back(c);
    Connect(g->fader, c->top, nullptr);
}

// ---------------------------------------------------------------------------
// Channels.

ChannelImpl* SystemImpl::AllocateChannel(int priority)
{
    // A free slot costs nobody a voice, so stealing is considered only when there is none.
    for (auto& c : channels)
        if (c->state == ChannelState::Free)
            return c.get();
    // Steal the least important voice that is no more important than the new one.
    ChannelImpl* victim = nullptr;
    for (auto& c : channels)
    {
        // A larger number means less important. A new voice of priority 128 may take one of 128 or
        // 200, but not one of 100.
        if (c->state != ChannelState::Playing || c->priority < priority)
            continue;
        // Among equals in priority the quietest voice goes.
        if (!victim || c->priority > victim->priority || (c->priority == victim->priority && Audibility(c.get()) < Audibility(victim)))
            victim = c.get();
    }
    if (!victim)
        return nullptr;
    EndChannel(victim, true);
    // The victim's end callback is host code and has just run, so the slot is looked at again
    // before it is handed out.
    return victim->state == ChannelState::Free ? victim : nullptr;
}

// Takes the voice out of the graph, gives back what it borrowed and leaves the slot ready for
// PlayOn. No callback runs here; EndChannel calls it first.
void SystemImpl::FreeChannel(ChannelImpl* c)
{
    // Has to come before top moves: DetachChannel looks for the group link on the current top.
    DetachChannel(c);
    // Effects the host added to the voice leave it with the voice.
    while (c->top != c->head)
    {
        DspImpl* dsp = c->top;
        // Read before the links are cut, since the first input is the only trail to the next node
        // down. The effects are unlinked but not deleted, so the host can use them again.
        DspImpl* below = dsp->inputs.empty() ? c->head : dsp->inputs[0]->input;
        while (!dsp->inputs.empty())
            Disconnect(dsp->inputs.back());
        while (!dsp->outputs.empty())
            Disconnect(dsp->outputs.back());
        c->top = below;
    }
    // PlayOn moved the stream's single decoder into this voice. It goes back rewound, so the next
    // play starts at the beginning; without this the sound would have no decoder left.
    if (c->feeder.decoder && c->sound && (c->sound->mode & FMOD_CREATESTREAM) && !(c->sound->mode & FMOD_CREATESAMPLE))
    {
        c->feeder.decoder->Seek(0);
        c->sound->stream = std::move(c->feeder.decoder);
        c->sound->streamInUse = false;
    }
    c->feeder.decoder.reset();
    c->feeder.frames = 0;
    // Balances the increment in PlayOn.
    if (c->sound)
        --c->sound->playing;
    c->sound = nullptr;
    c->playedDsp = nullptr;
    c->callback = nullptr;
    c->userData = nullptr;
    c->state = ChannelState::Free;
    // Sets the next voice in this slot apart from the one that just ended.
    ++c->generation;
}

// Ends a voice in one step or two. With callNow false it is marked Ended and queued, and update()
// later calls back with callNow true. With callNow true the callback runs and the slot is freed at
// once.
void SystemImpl::EndChannel(ChannelImpl* c, bool callNow)
{
    if (c->state == ChannelState::Free)
        return;
    // A voice already marked Ended is in the queue, so it is not added a second time.
    const bool queued = c->state == ChannelState::Ended;
    c->state = ChannelState::Ended;
    if (!callNow)
    {
        if (!queued)
            endQueue.push_back(c);
        return;
    }
    // The slot may soon hold another voice, and a leftover entry would make update() end that one.
    endQueue.erase(std::remove(endQueue.begin(), endQueue.end(), c), endQueue.end());
    if (c->callback)
    {
        // Saved and restored because a callback can end another voice and so nest. While the flag
        // is set, update(), close() and stepOutput() refuse to run.
        const bool wasInCallback = inCallback;
        inCallback = true;
        c->callback(ChannelHandle(c), FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
        inCallback = wasInCallback;
    }
    // Freed after the callback, so the host can still ask about the channel while it is being told
    // of the end.
    FreeChannel(c);
}

// Starts a voice for either a sound or a DSP; the other pointer is null. The work goes in three
// steps: pick a slot, get a decoder if one is needed, then fill in the voice and link it to the
// master group. The caller holds the lock and has checked that the sound is ready.
FMOD_RESULT SystemImpl::PlayOn(FMOD_CHANNELINDEX id, SoundImpl* sound, DspImpl* dsp, bool paused, FMOD::Channel** out)
{
    if (!initialised)
        return FMOD_ERR_UNINITIALIZED;
    const int priority = sound ? sound->defaultPriority : 128;
    ChannelImpl* c = nullptr;
    if (id == FMOD_CHANNEL_FREE)
        c = AllocateChannel(priority);
    else if (id == FMOD_CHANNEL_REUSE)
    {
        // For reuse, out is also an input: it holds the handle to take over. A null, stale or
        // foreign handle falls back to a normal allocation.
        c = out && *out && SystemOfHandle(*out) == this ? ChannelOfHandle(this, *out) : nullptr;
        if (c)
            EndChannel(c, true);
        else
            c = AllocateChannel(priority);
    }
    else
    {
        if (id < 0 || id >= static_cast<int>(channels.size()))
            return FMOD_ERR_CHANNEL_BADINDEX;
        c = channels[static_cast<size_t>(id)].get();
        // Asking for a slot by number ends whatever plays there, whatever its priority.
        EndChannel(c, true);
    }
    if (!c)
        return FMOD_ERR_CHANNEL_ALLOC;

    // Obtained before any field of the voice is set, so the error returns below leave the slot
    // Free. A sound decoded whole needs no decoder and keeps this null.
    std::unique_ptr<Decoder> decoder;
    if (sound)
    {
        if (sound->mode & FMOD_CREATESTREAM && !(sound->mode & FMOD_CREATESAMPLE))
        {
            if (sound->streamInUse)
            {
                // One decoder per stream: the stream restarts on the new channel.
                for (auto& other : channels)
                    if (other->sound == sound && other->state != ChannelState::Free && other.get() != c)
                        EndChannel(other.get(), true);
            }
            // Ending the other voice made FreeChannel put the decoder back here, so it can be
            // taken again straight away.
            if (!sound->stream)
                return FMOD_ERR_NOTREADY;
            decoder = std::move(sound->stream);
            sound->streamInUse = true;
        }
        else if (!sound->encoded.empty() && sound->samples.empty())
        {
            // Each voice gets its own decoder over the shared encoded bytes, so one sound can play
            // on several channels at different positions.
            FMOD_RESULT r = OpenDecoder(OpenMemorySource(sound->encoded.data(), sound->encoded.size()), FMOD_DEFAULT, nullptr, decoder);
            if (r != FMOD_OK)
                return r;
        }
    }

    // The slot still holds the last voice's settings, so everything is set anew: sound defaults
    // where there is a sound, otherwise neutral values.
    c->state = ChannelState::Playing;
    c->sound = sound;
    c->playedDsp = dsp;
    c->mode = sound ? sound->mode : (FMOD_LOOP_OFF | FMOD_2D);
    c->volume = sound ? sound->defaultVolume : 1.0f;
    // A DSP voice has no rate of its own and takes the mixer's.
    c->frequency = sound ? sound->defaultFrequency : static_cast<float>(sampleRate);
    c->pan = sound ? sound->defaultPan : 0.0f;
    c->priority = priority;
    c->mute = false;
    c->paused = paused;
    for (int t = 0; t < FMOD_DELAYTYPE_MAX; ++t)
    {
        c->delayClock[t] = 0;
        c->delayWords[t][0] = c->delayWords[t][1] = 0;
    }
    c->pos = c->vel = FMOD_VECTOR{0, 0, 0};
    c->minDistance = 1.0f;
    c->maxDistance = 10000.0f;
    c->panLevel = 1.0f;
    c->spread = 0.0f;
    c->reverb = FMOD_REVERB_CHANNELPROPERTIES{0, 0, 0, nullptr};
    c->callback = nullptr;
    c->userData = nullptr;
    c->isVirtual = false;
    c->position = 0;
    c->feeder.decoder = std::move(decoder);
    c->feeder.scratch.clear();
    if (sound)
        ++sound->playing;
    ResetFeeder(c, 0);
    // Linked once the voice is fully set up. Each voice starts in the master group and can be
    // moved from there.
    AttachChannel(c, masterGroup);
    if (out)
        *out = ChannelHandle(c);
    return FMOD_OK;
}

// ---------------------------------------------------------------------------
// Sounds.

FMOD_RESULT SystemImpl::FinishOpen(SoundImpl* sound, std::unique_ptr<Decoder> decoder)
{
    sound->info = decoder->Info();
    // Refers to the copy in the sound, not to the decoder, so it stays valid after the decoder is
    // moved away below.
    const SoundFormatInfo& info = sound->info;
    // The gain matrices have kMaxSoundChannels rows, so a sound with more channels cannot be
    // mixed.
    if (info.channels < 1 || info.channels > kMaxSoundChannels)
        return FMOD_ERR_TOOMANYCHANNELS;
    // FMOD_CREATESAMPLE beats FMOD_CREATESTREAM. PlayOn and FreeChannel make the same test, and
    // the three must agree on who holds the decoder.
    const bool stream = (sound->mode & FMOD_CREATESTREAM) && !(sound->mode & FMOD_CREATESAMPLE);
    if (stream)
    {
        // An unknown length is given as the largest 32-bit frame count.
        sound->length = info.lengthFrames == kUnknownLength ? 0xFFFFFFFFull : info.lengthFrames;
        sound->stream = std::move(decoder);
    }
    else if ((sound->mode & FMOD_CREATECOMPRESSEDSAMPLE) && info.format == FMOD_SOUND_FORMAT_VORBIS && !sound->encoded.empty())
    {
        // Kept encoded; every channel decodes it with its own decoder.
        sound->length = info.lengthFrames;
        // The encoded bytes stay in place on purpose: filled encoded data with empty samples is
        // what tells PlayOn to open a decoder for each voice.
        sound->reader = std::move(decoder);
    }
    else
    {
        // Decoded whole. The declared length only sizes the first guess:
        // what counts is what the data really holds.
        const size_t chunk = 4096;
        try
        {
            // The guess is capped at 4194304 frames, so a file declaring an absurd length cannot
            // claim the memory up front. Longer sounds grow as they are read.
            sound->samples.reserve(static_cast<size_t>(std::min<uint64_t>(info.lengthFrames, 1u << 22)) * info.channels);
            for (;;)
            {
                const size_t at = sound->samples.size();
                // Grows by a whole chunk, decodes in place, then cuts back to what arrived: if a
                // stereo read yields 1000 of 4096 frames, 8192 samples are added and 2000 kept.
                sound->samples.resize(at + chunk * info.channels);
                FMOD_RESULT r = FMOD_OK;
                const unsigned got = decoder->Read(sound->samples.data() + at, chunk, &r);
                sound->samples.resize(at + static_cast<size_t>(got) * info.channels);
                if (r != FMOD_OK)
                    return r;
                // Only an empty read ends the sound; a short one just leads to another read.
                if (got == 0)
                    break;
                if (sound->samples.size() / info.channels > 0xFFFFFFFFull)
                    return FMOD_ERR_FILE_TOOLARGE;
            }
        }
        catch (const std::bad_alloc&)
        {
            return FMOD_ERR_MEMORY;
        }
        sound->samples.shrink_to_fit();
        sound->length = sound->samples.size() / info.channels;
        // Dropped after the last read, as the decoder may have been working from these bytes.
        sound->encoded.clear();
        sound->encoded.shrink_to_fit();
    }
    sound->defaultFrequency = static_cast<float>(info.rate);
    sound->loopStart = 0;
    // The loop end is the last frame itself, not one past it: 48000 frames give 47999. An empty
    // sound gets 0 instead of wrapping round.
    sound->loopEnd = sound->length > 0 ? sound->length - 1 : 0;
    return FMOD_OK;
}

// Opens and, where needed, decodes a sound, either on the caller's thread or on the loader's. The
// outcome is left in openResult and openState instead of being returned, so both routes read it
// the same way.
void SystemImpl::LoadSound(SoundImpl* sound)
{
    FMOD_RESULT r = FMOD_OK;
    std::unique_ptr<Decoder> decoder;
    const FMOD_CREATESOUNDEXINFO* ex = sound->hasExinfo ? &sound->exinfo : nullptr;
    FileCallbacks files;
    {
        // Copied under the lock, which is then let go, so that slow file work does not hold up
        // other users of the system.
        Guard g(lock);
        files = fileCallbacks;
    }
    // A sound's own file callbacks win over the system's.
    if (ex && ex->useropen && ex->userclose && ex->userread && ex->userseek)
        files = {ex->useropen, ex->userclose, ex->userread, ex->userseek};
    if (sound->mode & FMOD_OPENUSER)
    {
        if (!ex)
            r = FMOD_ERR_INVALID_PARAM;
        else
            r = OpenUserDecoder(sound, *ex, decoder);
    }
    else
    {
        std::unique_ptr<ByteSource> source;
        // Either of the other two creation flags switches this off, which matches the choice
        // FinishOpen makes.
        const bool compressed = (sound->mode & FMOD_CREATECOMPRESSEDSAMPLE) && !(sound->mode & (FMOD_CREATESTREAM | FMOD_CREATESAMPLE));
        if (sound->mode & FMOD_OPENMEMORY)
            source = OpenMemorySource(sound->encoded.data(), sound->encoded.size());
        else
        {
            r = OpenFileSource(sound->name.c_str(), files, ex ? ex->fileoffset : 0, ex ? ex->length : 0, source);
            if (r == FMOD_OK && compressed)
            {
                // The encoded bytes stay in memory: read the window once.
                if (source->Size() > (1ull << 30))
                    r = FMOD_ERR_FILE_TOOLARGE;
                else
                {
                    try
                    {
                        sound->encoded.resize(static_cast<size_t>(source->Size()));
                    }
                    catch (const std::bad_alloc&)
                    {
                        r = FMOD_ERR_MEMORY;
                    }
                    size_t got = 0;
                    // A short read counts as a bad file, because the decoders opened later rely on
                    // the whole window being present.
                    if (r == FMOD_OK && (!source->Read(sound->encoded.data(), sound->encoded.size(), &got) || got != sound->encoded.size()))
                        r = FMOD_ERR_FILE_BAD;
                    // Replaces the file source, so this decoder reads from the same bytes the
                    // sound keeps.
                    source = OpenMemorySource(sound->encoded.data(), sound->encoded.size());
                }
            }
        }
        if (r == FMOD_OK)
            r = OpenDecoder(std::move(source), sound->mode, ex, decoder);
    }
    if (r == FMOD_OK)
        r = FinishOpen(sound, std::move(decoder));
    sound->openResult = r;
    // Published last, with release order. The acquire load in playSound pairs with it: a thread
    // that sees READY also sees the length, samples and result written before.
    sound->openState.store(r == FMOD_OK ? FMOD_OPENSTATE_READY : FMOD_OPENSTATE_ERROR, std::memory_order_release);
}

// Opens queued sounds one at a time. The mutex is released during LoadSound, so new sounds can be
// queued meanwhile, and loaderCurrent tells close() that one is still being worked on.
void SystemImpl::LoaderMain()
{
    // Linux allows thread names of 15 characters at most; this one has 14.
    pthread_setname_np(pthread_self(), "AudioKitLoader");
    std::unique_lock<std::mutex> g(loaderMutex);
    for (;;)
    {
        loaderWake.wait(g, [this] { return loaderStop || !loaderQueue.empty(); });
        // Stopping wins over sounds still in the queue.
        if (loaderStop)
            return;
        SoundImpl* sound = loaderQueue.front();
        loaderQueue.pop_front();
        loaderCurrent = sound;
        g.unlock();
        LoadSound(sound);
        g.lock();
        loaderCurrent = nullptr;
        // Wakes close(), which waits for loaderCurrent to become null.
        loaderDone.notify_all();
    }
}

// Takes the lock itself, for short stretches, and opens the sound without it. A blocking open
// therefore does not hold the lock while it reads and decodes.
FMOD_RESULT SystemImpl::CreateSoundLocked(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound** out)
{
    if (!out)
        return FMOD_ERR_INVALID_PARAM;
    *out = nullptr;
    if (exinfo && exinfo->cbsize != static_cast<int>(sizeof(FMOD_CREATESOUNDEXINFO)))
        return FMOD_ERR_INVALID_PARAM;
    // Just a user-fed sound can do without a name; for the others it is a path or the data itself.
    if (!name && !(mode & FMOD_OPENUSER))
        return FMOD_ERR_INVALID_PARAM;
    // Data in memory carries no size of its own, so the length must come from exinfo.
    if ((mode & FMOD_OPENMEMORY) && (!exinfo || exinfo->length == 0))
        return FMOD_ERR_INVALID_PARAM;
    {
        Guard g(lock);
        if (!initialised)
            return FMOD_ERR_UNINITIALIZED;
    }
    auto sound = std::make_unique<SoundImpl>();
    sound->system = this;
    sound->mode = mode;
    if (!(mode & (FMOD_LOOP_OFF | FMOD_LOOP_NORMAL)))
        sound->mode |= FMOD_LOOP_OFF;
    if (exinfo)
    {
        // A shallow copy: pointers inside the structure still refer to the caller's memory.
        sound->exinfo = *exinfo;
        sound->hasExinfo = true;
        sound->userData = exinfo->userdata;
    }
    if (mode & FMOD_OPENMEMORY)
    {
        // The caller may free its memory once this returns: keep a copy.
        try
        {
            sound->encoded.assign(reinterpret_cast<const uint8_t*>(name), reinterpret_cast<const uint8_t*>(name) + exinfo->length);
        }
        catch (const std::bad_alloc&)
        {
            return FMOD_ERR_MEMORY;
        }
    }
    else if (name && !(mode & FMOD_OPENUSER))
        sound->name = name;
    // Kept because release() empties the unique_ptr while the sound is still needed below.
    SoundImpl* raw = sound.get();
    if (mode & FMOD_NONBLOCKING)
    {
        {
            // The system owns the sound before the loader sees it, so close() can delete it
            // whatever becomes of the load.
            Guard g(lock);
            sounds.push_back(sound.release());
        }
        std::lock_guard<std::mutex> g(loaderMutex);
        // The loader thread starts with the first non-blocking sound; a host that uses none has no
        // such thread.
        if (!loader.joinable())
        {
            try
            {
                loader = std::thread([this] { LoaderMain(); });
            }
            catch (...)
            {
                // The sound already belongs to the system and is handed out, so the failure is
                // reported as its open state, just like a failed background load.
                raw->openResult = FMOD_ERR_THREAD;
                raw->openState.store(FMOD_OPENSTATE_ERROR, std::memory_order_release);
                *out = raw;
                return FMOD_OK;
            }
        }
        loaderQueue.push_back(raw);
        loaderWake.notify_all();
        *out = raw;
        return FMOD_OK;
    }
    // Still owned by the unique_ptr here: a failed load deletes the sound on return and *out stays
    // null.
    LoadSound(raw);
    if (raw->openResult != FMOD_OK)
        return raw->openResult;
    Guard g(lock);
    sounds.push_back(sound.release());
    *out = raw;
    return FMOD_OK;
}

// Frees everything init() and the host created, for close() and for an init() that fails late. The
// caller holds the lock, the output is stopped and the loader is idle. Voices go first, because
// freeing one touches its sound, group and nodes.
void SystemImpl::CloseLocked()
{
    for (auto& c : channels)
        if (c->state != ChannelState::Free)
        {
            c->callback = nullptr; // closing is not an end the host asked to hear about
            FreeChannel(c.get());
        }
    // Holds plain pointers to channels, which are destroyed further down.
    endQueue.clear();
    for (SoundImpl* s : sounds)
        delete s;
    sounds.clear();
    for (ReverbImpl* r : reverbs)
        delete r;
    reverbs.clear();
    for (GroupImpl* g : groups)
        delete g;
    groups.clear();
    // DeleteDsp erases from this list, so the loop takes the last entry until none is left. A
    // host's release callback runs while its node is still whole and linked.
    while (!dsps.empty())
    {
        DspImpl* d = dsps.back();
        if (d->kind == DspKind::User && d->description.release)
            d->description.release(&d->state);
        DeleteDsp(d);
    }
    channels.clear();
    // The objects behind these pointers were deleted above.
    masterGroup = nullptr;
    root = nullptr;
    reverbUnit = nullptr;
    initialised = false;
}
}

// ---------------------------------------------------------------------------
// The public face.

using audiokit::Impl;
using audiokit::SystemImpl;
using Guard = std::lock_guard<std::recursive_mutex>;

namespace FMOD
{
FMOD_RESULT System_Create(System** system)
{
    if (!system)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = nullptr;
    try
    {
        s = new SystemImpl();
    }
    catch (const std::bad_alloc&)
    {
        *system = nullptr;
        return FMOD_ERR_MEMORY;
    }
    if (s->slot < 0)
    {
        delete s; // every slot taken: channel handles could not name this system
        *system = nullptr;
        return FMOD_ERR_MEMORY;
    }
    *system = s;
    return FMOD_OK;
}

FMOD_RESULT System::release()
{
    close();
    delete Impl(this);
    return FMOD_OK;
}

// LoadSound copies these when it starts on a sound, so a change reaches later loads and leaves one
// in progress alone. The asynchronous callbacks and the block size are ignored.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK, FMOD_FILE_ASYNCCANCELCALLBACK, int)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->fileCallbacks = {useropen, userclose, userread, userseek};
    return FMOD_OK;
}

FMOD_RESULT System::getVersion(unsigned int* version)
{
    if (!version)
        return FMOD_ERR_INVALID_PARAM;
    *version = audiokit::kVersion;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (!audiokit::FindOutput(output))
        return FMOD_ERR_INVALID_PARAM;
    s->outputType = output;
    // A driver number belongs to one output type, so it starts over with the new one.
    s->driver = 0;
    return FMOD_OK;
}

FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output)
{
    if (!output)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    *output = s->outputType;
    return FMOD_OK;
}

// An output has one driver if it can run here and none otherwise.
FMOD_RESULT System::getNumDrivers(int* numdrivers)
{
    if (!numdrivers)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    const audiokit::OutputEntry* e = audiokit::FindOutput(s->outputType);
    *numdrivers = e && e->canRun() ? 1 : 0;
    return FMOD_OK;
}

FMOD_RESULT System::getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    const audiokit::OutputEntry* e = audiokit::FindOutput(s->outputType);
    if (!e || id != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (name && namelen > 0)
    {
        // strncpy writes no terminator when the name fills the buffer, so one byte is held back
        // and set by hand.
        std::strncpy(name, e->driverName, static_cast<size_t>(namelen) - 1);
        name[namelen - 1] = '\0';
    }
    if (guid)
    {
        // A stable identifier per output: its type in the first word.
        std::memset(guid, 0, sizeof(*guid));
        guid->Data1 = 0x5A4B0000u | static_cast<unsigned>(e->type);
        guid->Data4[7] = 1;
    }
    return FMOD_OK;
}

// The answers are fixed and do not depend on the output chosen; just the driver id is checked.
FMOD_RESULT System::getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    const audiokit::OutputEntry* e = audiokit::FindOutput(s->outputType);
    if (!e || id != 0)
        return FMOD_ERR_INVALID_PARAM;
    if (caps)
        *caps = FMOD_CAPS_OUTPUT_MULTICHANNEL | FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT;
    if (controlpaneloutputrate)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode)
        *controlpanelspeakermode = FMOD_SPEAKERMODE_STEREO;
    return FMOD_OK;
}

FMOD_RESULT System::setDriver(int driver)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return driver == s->driver ? FMOD_OK : FMOD_ERR_OUTPUT_INIT; // one driver per output: nothing to switch to
    // -1 asks for the default driver, which is stored as 0.
    if (driver != 0 && driver != -1)
        return FMOD_ERR_INVALID_PARAM;
    s->driver = 0;
    return FMOD_OK;
}

FMOD_RESULT System::getDriver(int* driver)
{
    if (!driver)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    *driver = s->driver;
    return FMOD_OK;
}

FMOD_RESULT System::setSpeakerMode(FMOD_SPEAKERMODE speakermode)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (speakermode < FMOD_SPEAKERMODE_MONO || speakermode >= FMOD_SPEAKERMODE_MAX)
        return FMOD_ERR_INVALID_PARAM;
    s->speakerMode = speakermode;
    return FMOD_OK;
}

FMOD_RESULT System::getSpeakerMode(FMOD_SPEAKERMODE* speakermode)
{
    if (!speakermode)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    *speakermode = s->speakerMode;
    return FMOD_OK;
}

// Lengths are in sample frames: 1024 at 48000 Hz is about 21 ms per block. Both values are fixed
// once init() has passed them to the output.
FMOD_RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (bufferlength < 64 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 16)
        return FMOD_ERR_INVALID_PARAM;
    s->blockLength = bufferlength;
    s->numBuffers = numbuffers;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (bufferlength)
        *bufferlength = s->blockLength;
    if (numbuffers)
        *numbuffers = s->numBuffers;
    return FMOD_OK;
}

// The output channel count is range-checked but not stored: the speaker mode decides it, and
// getSoftwareFormat reports it from there. A format of NONE means float, and 0 input channels
// means the maximum.
FMOD_RESULT System::setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_RESAMPLER resamplemethod)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > audiokit::kMaxOutputChannels ||
        maxinputchannels < 0 || maxinputchannels > audiokit::kMaxSoundChannels || resamplemethod < 0 || resamplemethod >= FMOD_DSP_RESAMPLER_MAX)
        return FMOD_ERR_INVALID_PARAM;
    if (format != FMOD_SOUND_FORMAT_PCMFLOAT && format != FMOD_SOUND_FORMAT_PCM16 && format != FMOD_SOUND_FORMAT_NONE)
        return FMOD_ERR_FORMAT;
    s->sampleRate = samplerate;
    s->softwareFormat = format == FMOD_SOUND_FORMAT_NONE ? FMOD_SOUND_FORMAT_PCMFLOAT : format;
    s->maxInputChannels = maxinputchannels ? maxinputchannels : audiokit::kMaxSoundChannels;
    s->resampler = resamplemethod;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_RESAMPLER* resamplemethod, int* bits)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (samplerate)
        *samplerate = s->sampleRate;
    if (format)
        *format = s->softwareFormat;
    if (numoutputchannels)
        *numoutputchannels = audiokit::SpeakerCount(s->speakerMode);
    if (maxinputchannels)
        *maxinputchannels = s->maxInputChannels;
    if (resamplemethod)
        *resamplemethod = s->resampler;
    if (bits)
        *bits = s->softwareFormat == FMOD_SOUND_FORMAT_PCM16 ? 16 : 32;
    return FMOD_OK;
}

FMOD_RESULT System::setSoftwareChannels(int numsoftwarechannels)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (numsoftwarechannels < 0 || numsoftwarechannels > audiokit::kMaxChannels)
        return FMOD_ERR_INVALID_PARAM;
    s->softwareChannels = numsoftwarechannels;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareChannels(int* numsoftwarechannels)
{
    if (!numsoftwarechannels)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    *numsoftwarechannels = s->softwareChannels;
    return FMOD_OK;
}

FMOD_RESULT System::setAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings)
{
    if (!settings || settings->cbsize != static_cast<int>(sizeof(FMOD_ADVANCEDSETTINGS)))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK; // the stand-in's threads keep their default stacks
}

FMOD_RESULT System::setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype)
{
    if (filebuffersize == 0 || (filebuffersizetype != FMOD_TIMEUNIT_RAWBYTES && filebuffersizetype != FMOD_TIMEUNIT_MS && filebuffersizetype != FMOD_TIMEUNIT_PCM && filebuffersizetype != FMOD_TIMEUNIT_PCMBYTES))
        return FMOD_ERR_INVALID_PARAM;
    return FMOD_OK; // streams decode on demand in the mixer: no separate file buffer
}

FMOD_RESULT System::setCallback(FMOD_SYSTEM_CALLBACK callback)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->systemCallback = callback;
    return FMOD_OK;
}

FMOD_RESULT System::set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->rolloffCallback = callback;
    return FMOD_OK;
}

// The first registration returns 0x1000, the second 0x1001 and so on, each being the entry's index
// plus that base.
FMOD_RESULT System::registerOutput(FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle)
{
    if (!description || !description->name || !handle)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->registeredOutputs.push_back(*description);
    *handle = 0x1000u + static_cast<unsigned>(s->registeredOutputs.size() - 1);
    return FMOD_OK;
}

FMOD_RESULT System::setOutputFileName(const char* path)
{
    if (!path)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    s->outputFile = path;
    return FMOD_OK;
}

// Builds the fixed part of the graph, the root pulling the master fader and the reverb, then makes
// every channel up front and starts the output. Channel heads stay unlinked until PlayOn attaches
// them.
FMOD_RESULT System::init(int maxchannels, FMOD_INITFLAGS, void*)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (s->initialised)
        return FMOD_ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > audiokit::kMaxChannels)
        return FMOD_ERR_INVALID_PARAM;
    // Checked before anything is built, so this failure leaves nothing to undo.
    const audiokit::OutputEntry* entry = audiokit::FindOutput(s->outputType);
    if (!entry || !entry->canRun())
        return FMOD_ERR_OUTPUT_INIT;
    s->outputChannels = audiokit::SpeakerCount(s->speakerMode);

    s->root = s->NewDsp(audiokit::DspKind::Root, "Output");
    auto* master = new audiokit::GroupImpl();
    master->system = s;
    master->name = "master";
    master->master = true;
    master->fader = s->NewDsp(audiokit::DspKind::GroupFader, "ChannelGroup");
    master->fader->group = master;
    master->head = master->fader;
    s->groups.push_back(master);
    s->masterGroup = master;
    s->Connect(s->root, master->head, nullptr);
    s->reverbUnit = s->NewDsp(audiokit::DspKind::Reverb, "SFX Reverb");
    s->reverbUnit->type = FMOD_DSP_TYPE_SFXREVERB;
    // The reverb feeds the root beside the master group, so its sound does not pass through the
    // master fader.
    s->Connect(s->root, s->reverbUnit, nullptr);
    s->reverbEngine.Setup(s->sampleRate);
    s->channels.reserve(static_cast<size_t>(maxchannels));
    for (int i = 0; i < maxchannels; ++i)
    {
        auto c = std::make_unique<audiokit::ChannelImpl>();
        c->system = s;
        c->index = i;
        c->head = s->NewDsp(audiokit::DspKind::ChannelHead, "Channel");
        c->head->channel = c.get();
        c->top = c->head;
        s->channels.push_back(std::move(c));
    }
    s->dspClock.store(0, std::memory_order_release);
    s->stamp = 0;
    // Set before the output starts, because it may ask for audio at once.
    s->initialised = true;

    audiokit::OutputSettings settings;
    settings.rate = s->sampleRate;
    settings.channels = s->outputChannels;
    settings.blockLength = s->blockLength;
    settings.numBuffers = s->numBuffers;
    settings.driver = s->driver;
    // The automatic file applies only when the host chose neither an output type nor a file name.
    settings.fileName = s->outputFile.empty() && s->outputType == FMOD_OUTPUTTYPE_AUTODETECT ? audiokit::GetAutomaticOutputFile() : s->outputFile;
    // Lets StepHostOutputs take a new origin from the first frame after this init().
    s->hostClockStarted = false;
    s->hostClockOrigin = 0.0;
    s->hostBlocks = 0;
    s->output = entry->create();
    const FMOD_RESULT r = s->output->Start(settings, s);
    if (r != FMOD_OK)
    {
        // Returns the system to its state before init(), with its settings kept, so the host can
        // choose another output and try again.
        s->output.reset();
        s->CloseLocked();
        return r;
    }
    return FMOD_OK;
}

// Shuts down in stages, because two other threads may be at work: the output is taken away and
// stopped, the loader finishes its sound, and only then is everything freed. Closing a system that
// is not initialised succeeds and does nothing.
FMOD_RESULT System::close()
{
    SystemImpl* s = Impl(this);
    std::unique_ptr<audiokit::Output> output;
    {
        Guard g(s->lock);
        if (!s->initialised)
            return FMOD_OK;
        // Closing here would free the very channel whose callback is running.
        if (s->inCallback)
            return FMOD_ERR_UPDATE;
        output = std::move(s->output);
        s->initialised = false; // the mixer makes silence from here on
    }
    // Stopped without the lock: a mixer thread may be waiting for it.
    if (output)
        output->Stop();
    {
        // Sounds still opening in the background finish first.
        std::unique_lock<std::mutex> lg(s->loaderMutex);
        // Sounds not yet started are dropped from the queue but remain in the system's list, so
        // CloseLocked deletes them.
        s->loaderQueue.clear();
        // The loader writes into its current sound until it is done, so deleting must wait. The
        // system lock must not be held here: LoadSound takes it, and both threads would be stuck.
        s->loaderDone.wait(lg, [s] { return s->loaderCurrent == nullptr; });
    }
    Guard g(s->lock);
    s->CloseLocked();
    return FMOD_OK;
}

// Delivers on the host's own thread what was noted elsewhere: ended voices and changes to the
// device list.
FMOD_RESULT System::update()
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (s->inCallback)
        return FMOD_ERR_UPDATE;
    // Takes the front afresh each time: EndChannel removes the entry, and its callback may change
    // the queue, which would break an iterator.
    while (!s->endQueue.empty())
    {
        audiokit::ChannelImpl* c = s->endQueue.front();
        s->EndChannel(c, true);
    }
    // Reads and clears the flag in one step, so a change reported meanwhile is kept for the next
    // update. Several reports in between lead to one callback.
    if (s->deviceListChanged.exchange(false) && s->systemCallback)
        s->systemCallback(this, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    return FMOD_OK;
}

FMOD_RESULT System::stepOutput(unsigned int blocks)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (s->inCallback)
        return FMOD_ERR_UPDATE;
    // Outputs that run on their own clock cannot be advanced by hand.
    if (!s->output || !s->output->HostStepped())
        return FMOD_ERR_OUTPUT_STEPPED;
    return s->output->Step(blocks);
}

FMOD_RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    // Must come before the range test: comparisons with NaN are false, so NaN would pass it. The
    // distance factor must be above zero because ComputeGains divides by it.
    if (!audiokit::Finite(dopplerscale) || !audiokit::Finite(distancefactor) || !audiokit::Finite(rolloffscale))
        return FMOD_ERR_INVALID_FLOAT;
    if (distancefactor <= 0 || dopplerscale < 0 || rolloffscale < 0)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->dopplerScale = dopplerscale;
    s->distanceFactor = distancefactor;
    s->rolloffScale = rolloffscale;
    return FMOD_OK;
}

FMOD_RESULT System::set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up)
{
    if (listener != 0)
        return FMOD_ERR_INVALID_PARAM;
    // All vectors are checked before any is stored, so one bad value changes nothing. A null
    // vector keeps its present setting.
    for (const FMOD_VECTOR* v : {pos, vel, forward, up})
        if (v && (!audiokit::Finite(v->x) || !audiokit::Finite(v->y) || !audiokit::Finite(v->z)))
            return FMOD_ERR_INVALID_FLOAT;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (pos)
        s->listenerPos = *pos;
    if (vel)
        s->listenerVel = *vel;
    if (forward)
        s->listenerForward = *forward;
    if (up)
        s->listenerUp = *up;
    return FMOD_OK;
}

FMOD_RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    // One atomic load split in two, so the halves belong together without the lock: 0x100000005
    // gives hi 1 and lo 5.
    const uint64_t clock = Impl(this)->dspClock.load(std::memory_order_acquire);
    if (hi)
        *hi = static_cast<unsigned>(clock >> 32);
    if (lo)
        *lo = static_cast<unsigned>(clock);
    return FMOD_OK;
}

FMOD_RESULT System::getMasterChannelGroup(ChannelGroup** channelgroup)
{
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    *channelgroup = s->masterGroup;
    return FMOD_OK;
}

FMOD_RESULT System::createChannelGroup(const char* name, ChannelGroup** channelgroup)
{
    if (!channelgroup)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    auto* group = new audiokit::GroupImpl();
    group->system = s;
    group->name = name ? name : "";
    group->fader = s->NewDsp(audiokit::DspKind::GroupFader, "ChannelGroup");
    group->fader->group = group;
    // With no effects yet, the fader is also the head, the node a parent pulls.
    group->head = group->fader;
    s->groups.push_back(group);
    s->AttachGroup(s->masterGroup, group);
    *channelgroup = group;
    return FMOD_OK;
}

FMOD_RESULT System::createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp)
{
    if (!description || !dsp)
        return FMOD_ERR_INVALID_PARAM;
    if (description->numparameters < 0 || description->numparameters > 256 || (description->numparameters > 0 && !description->paramdesc))
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    // One byte longer than the 32 copied, so a name that fills its field still ends in a zero.
    char name[33] = {};
    std::memcpy(name, description->name, 32);
    audiokit::DspImpl* d = s->NewDsp(audiokit::DspKind::User, name);
    d->description = *description;
    d->state.plugindata = nullptr;
    d->userData = description->userdata;
    // The defaults are in place before the create callback runs.
    for (int i = 0; i < description->numparameters; ++i)
        d->params.push_back(description->paramdesc[i].defaultval);
    if (description->create)
    {
        const FMOD_RESULT r = description->create(&d->state);
        if (r != FMOD_OK)
        {
            // A node whose create failed is deleted without its release callback being run.
            s->DeleteDsp(d);
            *dsp = nullptr;
            return r;
        }
    }
    *dsp = d;
    return FMOD_OK;
}

FMOD_RESULT System::createDSPByType(FMOD_DSP_TYPE type, DSP** dsp)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    const char* name = nullptr;
    std::vector<float> params;
    switch (type)
    {
        case FMOD_DSP_TYPE_MIXER: name = "Mixer"; break;
        case FMOD_DSP_TYPE_LOWPASS: name = "Lowpass"; params = {5000.0f, 1.0f}; break;
        case FMOD_DSP_TYPE_HIGHPASS: name = "Highpass"; params = {5000.0f, 1.0f}; break;
        default: return FMOD_ERR_DSP_TYPE;
    }
    audiokit::DspImpl* d = s->NewDsp(audiokit::DspKind::Builtin, name);
    d->type = type;
    d->params = params;
    *dsp = d;
    return FMOD_OK;
}

FMOD_RESULT System::createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    return Impl(this)->CreateSoundLocked(name_or_data, mode, exinfo, sound);
}

FMOD_RESULT System::createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound)
{
    // Just adds the flag; if the mode also has FMOD_CREATESAMPLE, the sound is still decoded
    // whole.
    return Impl(this)->CreateSoundLocked(name_or_data, mode | FMOD_CREATESTREAM, exinfo, sound);
}

FMOD_RESULT System::createReverb(Reverb** reverb)
{
    if (!reverb)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    if (!s->initialised)
        return FMOD_ERR_UNINITIALIZED;
    if (s->reverbs.size() >= 64)
        return FMOD_ERR_REVERB_LIMIT;
    auto* r = new audiokit::ReverbImpl();
    r->system = s;
    // Starts silent: on the millibel scale -10000 is the floor.
    r->properties.Room = -10000;
    r->properties.DecayTime = 1.0f;
    r->properties.DecayHFRatio = 1.0f;
    s->reverbs.push_back(r);
    *reverb = r;
    return FMOD_OK;
}

FMOD_RESULT System::playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    if (!sound)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    audiokit::SoundImpl* snd = Impl(sound);
    if (snd->system != s)
        return FMOD_ERR_INVALID_HANDLE;
    // Pairs with the release store in LoadSound. A sound still loading can be tried again later;
    // any state other than READY is refused as a bad handle.
    const int state = snd->openState.load(std::memory_order_acquire);
    if (state == FMOD_OPENSTATE_LOADING)
        return FMOD_ERR_NOTREADY;
    if (state != FMOD_OPENSTATE_READY)
        return FMOD_ERR_INVALID_HANDLE;
    return s->PlayOn(channelid, snd, nullptr, paused, channel);
}

FMOD_RESULT System::playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    if (!dsp)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    audiokit::DspImpl* d = Impl(dsp);
    if (d->system != s || (d->kind != audiokit::DspKind::User && d->kind != audiokit::DspKind::Builtin))
        return FMOD_ERR_INVALID_HANDLE;
    // A node plays in one place at a time, so it may neither feed another node nor belong to a
    // voice. An ended voice that awaits update() still counts.
    if (!d->outputs.empty())
        return FMOD_ERR_DSP_INUSE;
    for (auto& c : s->channels)
        if (c->playedDsp == d && c->state != audiokit::ChannelState::Free)
            return FMOD_ERR_DSP_INUSE;
    return s->PlayOn(channelid, nullptr, d, paused, channel);
}

FMOD_RESULT System::getChannelsPlaying(int* count)
{
    if (!count)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    int n = 0;
    // Paused voices are counted, as pausing does not change the state; ended ones waiting for
    // update() are not.
    for (auto& c : s->channels)
        if (c->state == audiokit::ChannelState::Playing)
            ++n;
    *count = n;
    return FMOD_OK;
}

FMOD_RESULT System::setUserData(void* userdata)
{
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    s->userData = userdata;
    return FMOD_OK;
}

FMOD_RESULT System::getUserData(void** userdata)
{
    if (!userdata)
        return FMOD_ERR_INVALID_PARAM;
    SystemImpl* s = Impl(this);
    Guard g(s->lock);
    *userdata = s->userData;
    return FMOD_OK;
}
}

namespace audiokit
{
// Sets an atomic flag and takes no lock, so the reporting thread does not wait for the mixer. The
// host's callback follows in update().
void NotifyDeviceListChanged(FMOD::System* system)
{
    if (system)
        Impl(system)->deviceListChanged.store(true);
}
}

namespace audiokit
{
// Advances each host-stepped system to the given frame time. Other systems are skipped, as are
// those that are closed or inside a callback.
void StepHostOutputs(double frameTime, double framePeriod)
{
    // Written as a negated comparison so that a NaN period is rejected too.
    if (!(framePeriod > 0.0) || !std::isfinite(frameTime))
        return;
    // The lambda captures nothing; its values travel through the context pointer instead.
    struct Step
    {
        double time, period;
    } step{frameTime, framePeriod};
    ForEachSystem(
        [](SystemImpl* s, void* context) {
            const Step& step = *static_cast<const Step*>(context);
            Guard g(s->lock);
            if (!s->initialised || s->inCallback || !s->output || !s->output->HostStepped() || s->blockLength == 0)
                return;
            // The first frame the system hears of brings one period of
            // audio; from then on the mix follows the frames' own times, so
            // frames further apart (a lower engine rate, a dropped refresh)
            // bring as much more audio as game time moved.
            if (!s->hostClockStarted)
            {
                // At 48000 Hz with 1/60 s frames and 512-sample blocks, the first frame makes 800
                // samples due, or 1 block. The second makes 1600 due, or 3 blocks, so 2 more are
                // mixed.
                s->hostClockOrigin = step.time - step.period;
                s->hostClockStarted = true;
            }
            // From the origin each time, never accumulated: no drift over
            // any run length, and the same times give the same blocks.
            const double elapsed = step.time - s->hostClockOrigin;
            // The small addition rescues products that rounding leaves just under a whole number,
            // such as 799.9999999. Times before the origin count as zero.
            const double samples = elapsed > 0.0 ? std::floor(elapsed * static_cast<double>(s->sampleRate) + 1e-6) : 0.0;
            const uint64_t due = static_cast<uint64_t>(samples) / s->blockLength;
            // If time stands still or runs backwards nothing is mixed, and mixing resumes once it
            // passes the blocks already delivered.
            if (due > s->hostBlocks)
            {
                const uint64_t blocks = due - s->hostBlocks;
                s->hostBlocks = due;
                s->output->Step(static_cast<unsigned>(blocks));
            }
        },
        &step);
}
}
