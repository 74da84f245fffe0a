// The kit's objects behind the opaque API classes. Everything here is
// guarded by the owning system's lock unless marked atomic.
#pragma once
#include "platform/audiokit/AudioKit.h"
#include "platform/audiokit/decode/Decoder.h"
#include "platform/audiokit/output/Output.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audiokit
{
struct SystemImpl;
struct SoundImpl;
struct ChannelImpl;
struct GroupImpl;
struct DspImpl;
struct ReverbImpl;

constexpr int kMaxOutputChannels = 8;

// Memory for sample data and mixing buffers, through the host's callbacks
// when it installed them.
void* KitAlloc(size_t size, FMOD_MEMORY_TYPE type);
void KitFree(void* block, FMOD_MEMORY_TYPE type);

template <typename T, FMOD_MEMORY_TYPE Type>
struct KitAllocator
{
    using value_type = T;
    KitAllocator() = default;
    template <typename U>
    KitAllocator(const KitAllocator<U, Type>&) {}
    T* allocate(size_t n)
    {
        void* p = KitAlloc(n * sizeof(T), Type);
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { KitFree(p, Type); }
    template <typename U>
    struct rebind { using other = KitAllocator<U, Type>; };
    bool operator==(const KitAllocator&) const { return true; }
};
using SampleVector = std::vector<float, KitAllocator<float, FMOD_MEMORY_SAMPLEDATA>>;
using DecodeVector = std::vector<float, KitAllocator<float, FMOD_MEMORY_STREAM_DECODE>>;
using MixVector = std::vector<float, KitAllocator<float, FMOD_MEMORY_DSP_OUTPUTBUFFER>>;

struct ConnectionImpl final : FMOD::DSPConnection
{
    DspImpl* input = nullptr;  // the unit whose signal flows
    DspImpl* output = nullptr; // the unit that receives it
    float mix = 1.0f;
};

enum class DspKind
{
    User,        // from a description: the host's read callback
    Builtin,     // a kit effect from createDSPByType
    GroupFader,  // a channel group's own unit
    ChannelHead, // a channel's voice
    Root,        // the output unit every mix ends in
    Reverb,      // the shared reverb unit
};

struct BiquadState
{
    float x1[kMaxOutputChannels] = {}, x2[kMaxOutputChannels] = {}, y1[kMaxOutputChannels] = {}, y2[kMaxOutputChannels] = {};
};

struct DspImpl final : FMOD::DSP
{
    SystemImpl* system = nullptr;
    DspKind kind = DspKind::User;
    FMOD_DSP_TYPE type = FMOD_DSP_TYPE_UNKNOWN;
    std::string name;
    FMOD_DSP_DESCRIPTION description{};
    FMOD_DSP_STATE state{};
    std::vector<ConnectionImpl*> inputs;
    std::vector<ConnectionImpl*> outputs;
    bool active = true;
    bool bypass = false;
    void* userData = nullptr;
    std::vector<float> params;
    GroupImpl* group = nullptr;     // GroupFader
    ChannelImpl* channel = nullptr; // ChannelHead
    MixVector buffer;               // channels x block frames
    MixVector scratch;
    MixVector convertIn, convertOut; // a unit with a channel count of its own
    uint64_t stamp = ~0ull;
    const float* output = nullptr;  // what the unit gave in the block of stamp
    // That output is all +0: a unit mixing it in may leave it out (see Process).
    bool silent = false;
    BiquadState biquad;
};

struct GroupImpl final : FMOD::ChannelGroup
{
    SystemImpl* system = nullptr;
    std::string name;
    GroupImpl* parent = nullptr;
    std::vector<GroupImpl*> children;
    std::vector<ChannelImpl*> channels;
    DspImpl* fader = nullptr; // where children and channels mix
    DspImpl* head = nullptr;  // top of the group's chain; feeds the parent
    float volume = 1.0f;
    float pitch = 1.0f;
    float audibility = 1.0f;
    bool paused = false;
    bool mute = false;
    bool master = false;
    void* userData = nullptr;
};

enum class ChannelState
{
    Free,
    Playing,
    Ended, // finished; its END callback is queued for the next update
};

// Reads a sound as one straight run of frames: loops are unrolled, so the
// resampler never sees a wrap.
struct Feeder
{
    std::unique_ptr<Decoder> decoder; // streams and compressed samples
    DecodeVector window;              // decoded frames [start, start + frames)
    uint64_t start = 0;
    unsigned frames = 0;
    uint64_t decodePos = 0;           // source frame the decoder reads next
    uint64_t endLinear = ~0ull;       // first linear frame past the end, once known
    DecodeVector scratch;             // sample sounds: a run that crosses a loop
    FMOD_RESULT error = FMOD_OK;
};

struct ChannelImpl final
{
    SystemImpl* system = nullptr;
    int index = 0;
    ChannelState state = ChannelState::Free;
    SoundImpl* sound = nullptr;
    DspImpl* head = nullptr;    // the voice unit (kept across plays)
    DspImpl* top = nullptr;     // top of the channel's chain; feeds the group
    DspImpl* playedDsp = nullptr; // playDSP: the unit that makes the signal
    GroupImpl* group = nullptr;
    FMOD_MODE mode = 0;
    float volume = 1.0f;
    float frequency = 48000.0f;
    float pan = 0.0f;
    bool mute = false;
    bool paused = false;
    int priority = 128;
    uint64_t delayClock[FMOD_DELAYTYPE_MAX] = {}; // 0: none
    unsigned delayWords[FMOD_DELAYTYPE_MAX][2] = {};
    FMOD_VECTOR pos{}, vel{};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    FMOD_REVERB_CHANNELPROPERTIES reverb{0, 0, 0, nullptr};
    FMOD_CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    bool isVirtual = false;
    // Play position: linear frames in 32.32 fixed point.
    uint64_t position = 0;
    Feeder feeder;
    unsigned generation = 0;
};

struct SoundImpl final : FMOD::Sound
{
    SystemImpl* system = nullptr;
    std::atomic<int> openState{FMOD_OPENSTATE_LOADING};
    FMOD_RESULT openResult = FMOD_OK;
    FMOD_MODE mode = 0;
    SoundFormatInfo info;
    uint64_t length = 0; // frames
    SampleVector samples;               // decoded samples
    std::vector<uint8_t> encoded;       // compressed samples: the encoded bytes
    std::unique_ptr<Decoder> stream;    // a stream's decoder (handed to its channel)
    bool streamInUse = false;
    std::unique_ptr<Decoder> reader;    // readData's decoder (streams and compressed)
    uint64_t readPos = 0;
    float defaultFrequency = 0.0f, defaultVolume = 1.0f, defaultPan = 0.0f;
    int defaultPriority = 128;
    uint64_t loopStart = 0, loopEnd = 0; // inclusive
    void* userData = nullptr;
    // What a non-blocking open needs once the loader thread takes it.
    std::string name;
    FMOD_CREATESOUNDEXINFO exinfo{};
    bool hasExinfo = false;
    const uint8_t* memory = nullptr;
    int playing = 0;
};

struct ReverbImpl final : FMOD::Reverb
{
    SystemImpl* system = nullptr;
    FMOD_VECTOR position{};
    float minDistance = 0.0f, maxDistance = 0.0f;
    bool positioned = false;
    bool active = false;
    FMOD_REVERB_PROPERTIES properties{};
};

// The shared reverb unit's own state.
struct ReverbEngine
{
    static constexpr int kCombs = 4;
    static constexpr int kAllpasses = 2;
    std::vector<float> comb[kCombs];
    unsigned combPos[kCombs] = {};
    float combStore[kCombs] = {};
    std::vector<float> allpass[kAllpasses];
    unsigned allpassPos[kAllpasses] = {};
    bool silent = true;
    void Setup(int rate);
    void Clear();
};

struct SystemImpl final : FMOD::System, MixSource
{
    SystemImpl();
    ~SystemImpl();

    void MixBlock(float* out) override;

    // Helpers (lock held).
    FMOD_RESULT CreateSoundLocked(const char* name, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, FMOD::Sound** out);
    FMOD_RESULT PlayOn(FMOD_CHANNELINDEX id, SoundImpl* sound, DspImpl* dsp, bool paused, FMOD::Channel** out);
    ChannelImpl* AllocateChannel(int priority);
    void EndChannel(ChannelImpl* c, bool callNow);
    void FreeChannel(ChannelImpl* c);
    DspImpl* NewDsp(DspKind kind, const char* name);
    void DeleteDsp(DspImpl* dsp);
    FMOD_RESULT Connect(DspImpl* output, DspImpl* input, ConnectionImpl** out);
    void Disconnect(ConnectionImpl* connection);
    bool Reaches(DspImpl* from, DspImpl* to); // does from's signal already flow into to
    void AttachGroup(GroupImpl* parent, GroupImpl* child);
    void DetachGroup(GroupImpl* child);
    void AttachChannel(ChannelImpl* c, GroupImpl* group);
    void DetachChannel(ChannelImpl* c);
    void InsertAbove(DspImpl*& top, DspImpl* dsp);
    const float* Process(DspImpl* dsp);
    void RenderVoice(ChannelImpl* c, uint64_t blockStart);
    void RankVoices(uint64_t blockStart);
    void ComputeGains(const ChannelImpl* c, float gains[kMaxSoundChannels][kMaxOutputChannels], float* reverbSend) const;
    float EffectivePitch(const ChannelImpl* c) const;
    bool EffectivePaused(const ChannelImpl* c) const;
    float Audibility(const ChannelImpl* c) const;
    void ResetFeeder(ChannelImpl* c, uint64_t linear);
    const float* FeedFrames(ChannelImpl* c, uint64_t linear, unsigned count);
    void ProcessReverb(DspImpl* dsp, float* buffer);
    void CloseLocked();
    void LoaderMain();
    void LoadSound(SoundImpl* sound);
    FMOD_RESULT FinishOpen(SoundImpl* sound, std::unique_ptr<Decoder> decoder);

    std::recursive_mutex lock;
    int slot = -1; // in the registry channel handles name their system by
    std::atomic<uint64_t> dspClock{0};
    bool initialised = false;
    bool inCallback = false;

    // Settings.
    FileCallbacks fileCallbacks;
    FMOD_OUTPUTTYPE outputType = FMOD_OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    FMOD_SPEAKERMODE speakerMode = FMOD_SPEAKERMODE_STEREO;
    unsigned blockLength = 1024;
    int numBuffers = 4;
    int sampleRate = 48000;
    FMOD_SOUND_FORMAT softwareFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
    int maxInputChannels = 8;
    FMOD_RESAMPLER resampler = FMOD_DSP_RESAMPLER_LINEAR;
    int softwareChannels = 64;
    FMOD_SYSTEM_CALLBACK systemCallback = nullptr;
    std::atomic<bool> deviceListChanged{false}; // raised at the next update
    FMOD_3D_ROLLOFFCALLBACK rolloffCallback = nullptr;
    std::string outputFile;
    std::vector<FMOD_OUTPUT_DESCRIPTION> registeredOutputs;
    void* userData = nullptr;
    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    FMOD_VECTOR listenerPos{}, listenerVel{}, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};

    // Running state.
    int outputChannels = 2;
    std::unique_ptr<Output> output;
    std::vector<std::unique_ptr<ChannelImpl>> channels;
    std::vector<GroupImpl*> groups;
    std::vector<DspImpl*> dsps;
    std::vector<SoundImpl*> sounds;
    std::vector<ReverbImpl*> reverbs;
    GroupImpl* masterGroup = nullptr;
    DspImpl* root = nullptr;
    DspImpl* reverbUnit = nullptr;
    ReverbEngine reverbEngine;
    MixVector reverbSend;       // mono send of this block
    float reverbWet = 0.0f;
    FMOD_REVERB_PROPERTIES reverbProps{};
    std::deque<ChannelImpl*> endQueue;
    uint64_t stamp = 0;
    std::vector<ChannelImpl*> ranked;
    // Host clock stepping: the host clock's time at which the mix starts
    // (set by the first frame) and the blocks mixed since.
    bool hostClockStarted = false;
    double hostClockOrigin = 0.0;
    uint64_t hostBlocks = 0;

    // Background loader for non-blocking opens.
    std::mutex loaderMutex;
    std::condition_variable loaderWake;
    std::condition_variable loaderDone;
    std::deque<SoundImpl*> loaderQueue;
    SoundImpl* loaderCurrent = nullptr;
    bool loaderStop = false;
    std::thread loader;
};

inline SystemImpl* Impl(FMOD::System* s) { return static_cast<SystemImpl*>(s); }
inline SoundImpl* Impl(FMOD::Sound* s) { return static_cast<SoundImpl*>(s); }
inline GroupImpl* Impl(FMOD::ChannelGroup* g) { return static_cast<GroupImpl*>(g); }
inline DspImpl* Impl(FMOD::DSP* d) { return static_cast<DspImpl*>(d); }
inline ConnectionImpl* Impl(FMOD::DSPConnection* c) { return static_cast<ConnectionImpl*>(c); }
inline ReverbImpl* Impl(FMOD::Reverb* r) { return static_cast<ReverbImpl*>(r); }

// Channels are handed out as handles, not addresses: a system slot, the
// channel's index and its generation, so a handle kept past its voice's end
// is recognised as stale instead of steering the slot's next voice.
FMOD::Channel* ChannelHandle(const ChannelImpl* c);
SystemImpl* SystemOfHandle(const FMOD::Channel* handle);
// With the system's lock held: the channel a handle names, or null when stale.
ChannelImpl* ChannelOfHandle(SystemImpl* s, const FMOD::Channel* handle);
int RegisterSystem(SystemImpl* s);
void UnregisterSystem(int slot);
// Every registered system, in slot order.
void ForEachSystem(void (*f)(SystemImpl* s, void* context), void* context);

// Speaker layout of an output mode: channel count and azimuths in degrees
// (0 ahead, positive to the right); NaN marks the low-frequency channel.
int SpeakerCount(FMOD_SPEAKERMODE mode);
const float* SpeakerAzimuths(int channels);
// Constant-power gains of a point source at azimuth onto a layout.
void PanAzimuth(float azimuth, int channels, float* gains);
// How sc channels are laid onto oc channels with no panning (up- and down-mixes).
void ChannelMatrix(int sc, int oc, float gains[kMaxSoundChannels][kMaxOutputChannels]);
}
