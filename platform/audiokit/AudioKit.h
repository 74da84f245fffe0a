// The audio kit: a software mixer with a sample clock.
//
// Thread rule: every object method may be called from any thread; one lock
// per system serialises them against the mixer. DSP read callbacks run on
// the mixer thread (or inside System::stepOutput on the caller's thread),
// channel END callbacks run on the thread that calls System::update or
// Channel::stop, file callbacks on whatever thread opens or decodes a sound.
#pragma once
#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// Results. The list is the single source of codes, names and texts.
#define FMOD_RESULT_LIST(X) \
    X(FMOD_OK, 0, "No errors.") \
    X(FMOD_ERR_UNINITIALIZED, 1, "The system has not been started with System::init.") \
    X(FMOD_ERR_INITIALIZED, 2, "The operation is not allowed once the system runs.") \
    X(FMOD_ERR_BADCOMMAND, 3, "The operation is not valid for this object.") \
    X(FMOD_ERR_BUSY, 4, "The object is busy with another operation.") \
    X(FMOD_ERR_ALREADYLOCKED, 5, "The resource is already locked.") \
    X(FMOD_ERR_CHANNEL_BADINDEX, 6, "The channel index is out of range.") \
    X(FMOD_ERR_CHANNEL_STOLEN, 7, "The channel was taken by a voice of higher priority.") \
    X(FMOD_ERR_CHANNEL_PLAYING, 8, "The channel is still playing.") \
    X(FMOD_ERR_CHANNELGROUP_CYCLE, 9, "The channel group would become its own ancestor.") \
    X(FMOD_ERR_CHANNEL_ALLOC, 10, "No free channel could be allocated.") \
    X(FMOD_ERR_CHANNELGROUP_MASTER, 11, "The master channel group cannot be changed that way.") \
    X(FMOD_ERR_CODEC_INIT, 12, "A decoder could not be started.") \
    X(FMOD_ERR_CODEC_READ, 13, "A decoder failed while reading.") \
    X(FMOD_ERR_CODEC_SEEK, 14, "A decoder failed while seeking.") \
    X(FMOD_ERR_DSP_CONNECTION, 15, "The DSP connection is not valid.") \
    X(FMOD_ERR_DSP_CYCLE, 16, "The connection would make a cycle in the DSP graph.") \
    X(FMOD_ERR_DSP_INUSE, 17, "The DSP is still connected.") \
    X(FMOD_ERR_DSP_NOTFOUND, 18, "No DSP of that kind exists.") \
    X(FMOD_ERR_FILE_BAD, 19, "The file is damaged or its declared sizes exceed its data.") \
    X(FMOD_ERR_FILE_COULDNOTSEEK, 20, "The file could not be positioned.") \
    X(FMOD_ERR_FILE_READ, 21, "A read from the file failed.") \
    X(FMOD_ERR_FILE_EOF, 22, "The end of the file was reached early.") \
    X(FMOD_ERR_FILE_NOTFOUND, 23, "The file was not found.") \
    X(FMOD_ERR_FILE_UNWANTED, 24, "The file was not needed.") \
    X(FMOD_ERR_FORMAT, 25, "The data is not in a supported format.") \
    X(FMOD_ERR_FILE_TOOLARGE, 26, "The file is larger than the kit can address.") \
    X(FMOD_ERR_INVALID_POSITION, 27, "The position is outside the sound.") \
    X(FMOD_ERR_INVALID_SPEAKER, 28, "The speaker is not part of the speaker mode.") \
    X(FMOD_ERR_INVALID_VECTOR, 29, "A vector was not valid.") \
    X(FMOD_ERR_TIMEOUT, 30, "The operation timed out.") \
    X(FMOD_ERR_INVALID_ADDRESS, 31, "An address was not valid.") \
    X(FMOD_ERR_LOOP_POINTS, 32, "The loop points are outside the sound or out of order.") \
    X(FMOD_ERR_INTERNAL, 33, "An internal error occurred.") \
    X(FMOD_ERR_MEMORY_CANTPOINT, 34, "The memory cannot be pointed to directly.") \
    X(FMOD_ERR_INVALID_FLOAT, 35, "A value was not a finite number.") \
    X(FMOD_ERR_INVALID_HANDLE, 36, "An invalid object handle was used. ") \
    X(FMOD_ERR_INVALID_PARAM, 37, "An argument was not valid.") \
    X(FMOD_ERR_NEEDS2D, 38, "The operation needs a 2D sound.") \
    X(FMOD_ERR_NEEDS3D, 39, "The operation needs a 3D sound.") \
    X(FMOD_ERR_NOT_STREAM, 40, "The operation needs a stream.") \
    X(FMOD_ERR_NOT_SAMPLE, 41, "The operation needs a sample held in memory.") \
    X(FMOD_ERR_OUTPUT_DRIVERCALL, 42, "A call into the output driver failed.") \
    X(FMOD_ERR_MEMORY, 43, "Not enough memory.") \
    X(FMOD_ERR_OUTPUT_ENUMERATION, 44, "The output drivers could not be listed.") \
    X(FMOD_ERR_OUTPUT_FORMAT, 45, "The output device refused the sample format.") \
    X(FMOD_ERR_OUTPUT_FILE, 46, "The output file could not be written.") \
    X(FMOD_ERR_OUTPUT_STEPPED, 47, "The output is not stepped by the host.") \
    X(FMOD_ERR_OUTPUT_BUSY, 48, "The output device is in use by another program.") \
    X(FMOD_ERR_PLUGIN, 49, "A plug-in failed.") \
    X(FMOD_ERR_PLUGIN_MISSING, 50, "A needed plug-in is missing.") \
    X(FMOD_ERR_PLUGIN_REGISTERED, 51, "The plug-in is already registered.") \
    X(FMOD_ERR_REVERB_INSTANCE, 52, "The reverb instance is not valid.") \
    X(FMOD_ERR_SUBSOUNDS, 53, "The operation is not valid on a sound with sub-sounds.") \
    X(FMOD_ERR_NOTREADY, 54, "The object is not ready yet; try again later.") \
    X(FMOD_ERR_SUBSOUND_INDEX, 55, "The sub-sound index is out of range.") \
    X(FMOD_ERR_SOUND_PLAYING, 56, "The sound is still playing on a channel.") \
    X(FMOD_ERR_SOUND_OPENING, 57, "The sound is still being opened.") \
    X(FMOD_ERR_TAGNOTFOUND, 58, "The tag was not found.") \
    X(FMOD_ERR_TOOMANYCHANNELS, 59, "The sound has more channels than the mixer allows.") \
    X(FMOD_ERR_OUTPUT_INIT, 60, "The output device could not be started.") \
    X(FMOD_ERR_UNIMPLEMENTED, 61, "The operation is not implemented.") \
    X(FMOD_ERR_UPDATE, 62, "System::update was called from inside a callback.") \
    X(FMOD_ERR_VERSION, 63, "The data was made by an incompatible version.") \
    X(FMOD_ERR_RATE, 64, "The sample rate is outside the supported range.") \
    X(FMOD_ERR_BLOCKSIZE, 65, "The block length is outside the supported range.") \
    X(FMOD_ERR_CALLBACK, 66, "A user callback reported a failure.") \
    X(FMOD_ERR_CALLBACK_MISSING, 67, "A needed callback was not given.") \
    X(FMOD_ERR_DECODE_CORRUPT, 68, "The encoded data is damaged.") \
    X(FMOD_ERR_DECODE_HEADER, 69, "The encoded data's header is damaged.") \
    X(FMOD_ERR_WINDOW, 70, "The file window lies outside the file.") \
    X(FMOD_ERR_GROUP_RELEASED, 71, "The channel group was released.") \
    X(FMOD_ERR_DSP_RELEASED, 72, "The DSP was released.") \
    X(FMOD_ERR_DSP_PARAMETER, 73, "The DSP parameter index is out of range.") \
    X(FMOD_ERR_DSP_READ, 74, "A DSP read callback reported a failure.") \
    X(FMOD_ERR_DSP_TYPE, 75, "The DSP type is not provided by the kit.") \
    X(FMOD_ERR_REVERB_LIMIT, 76, "No more reverb objects can be made.") \
    X(FMOD_ERR_LISTENER, 77, "The listener index is out of range.") \
    X(FMOD_ERR_DRIVER_INDEX, 78, "The driver index is out of range.") \
    X(FMOD_ERR_DRIVER_GONE, 79, "The output driver went away.") \
    X(FMOD_ERR_UNSUPPORTED, 80, "The operation is not supported.") \
    X(FMOD_ERR_THREAD, 81, "A kit thread could not be started.") \
    X(FMOD_ERR_LOADER, 82, "The background loader failed.") \
    X(FMOD_ERR_STREAM_STARVED, 83, "The stream could not decode in time.") \
    X(FMOD_ERR_STREAM_LIMIT, 84, "No more streams can be opened.") \
    X(FMOD_ERR_USERDATA, 85, "The user data is not valid.") \
    X(FMOD_ERR_NAME, 86, "The name is too long or empty.") \
    X(FMOD_ERR_DEVICE_LIST, 87, "The device list changed during the call.") \
    X(FMOD_ERR_SPEAKERMODE, 88, "The speaker mode is not supported by the output.") \
    X(FMOD_ERR_CHANNEL_COUNT, 89, "The channel count is outside the supported range.") \
    X(FMOD_ERR_SAMPLE_FORMAT, 90, "The sample format is not supported.") \
    X(FMOD_ERR_LENGTH, 91, "The length is outside the supported range.") \
    X(FMOD_ERR_CLOSED, 92, "The system has been closed.") \
    X(FMOD_ERR_RELEASED, 93, "The object has been released.") \
    X(FMOD_ERR_CONNECTION_GONE, 94, "The DSP connection was removed.") \
    X(FMOD_ERR_STEP_OVERFLOW, 95, "Too many blocks were asked for at once.")

// The enumerations are held in an int: a caller may hand any value, which
// the calls check and refuse, without the value itself being undefined.
enum FMOD_RESULT : int
{
// Each list entry becomes one enumerator and its text is dropped: the entry for FMOD_ERR_BUSY with
// value 4 turns into FMOD_ERR_BUSY = 4. A new code therefore needs an entry in the list and
// nothing here.
#define FMOD_RESULT_ENUM_ENTRY(name, value, text) name = value,
    // The last entry is 95, so FMOD_RESULT_COUNT, which has no value of its own, becomes 96. That
    // holds only while the list stays in ascending order without gaps; an entry put last with a
    // lower value would pull the count down.
    FMOD_RESULT_LIST(FMOD_RESULT_ENUM_ENTRY)
#undef FMOD_RESULT_ENUM_ENTRY
    FMOD_RESULT_COUNT
};

// The text of a result; "Unknown error." for anything outside 0..95.
const char* FMOD_ErrorString(int result);
// The enumerator name of a result ("FMOD_ERR_FORMAT"); "" outside 0..95.
const char* FMOD_ErrorName(int result);

// ---------------------------------------------------------------------------
// Plain types and constants.
typedef unsigned int FMOD_MODE;
// These names are all the same unsigned int to the compiler, so a time unit passed where a mode is
// expected still compiles; the order of arguments has to be checked by eye.
typedef unsigned int FMOD_TIMEUNIT;
typedef unsigned int FMOD_INITFLAGS;
typedef unsigned int FMOD_CAPS;
typedef unsigned int FMOD_MEMORY_TYPE;
typedef unsigned int FMOD_DEBUGLEVEL;

// Flags to be joined with |. The fixed unsigned base makes the result convert to FMOD_MODE without
// a cast: FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE is 0x2 + 0x10 + 0x40 = 0x52.
enum : FMOD_MODE
{
    // Zero sets no bit, so testing a mode with & FMOD_DEFAULT is always false; compare for
    // equality instead.
    FMOD_DEFAULT = 0x0,
    FMOD_LOOP_OFF = 0x1,
    FMOD_LOOP_NORMAL = 0x2,
    FMOD_2D = 0x8,
    FMOD_3D = 0x10,
    FMOD_HARDWARE = 0x20,
    FMOD_SOFTWARE = 0x40,
    FMOD_CREATESTREAM = 0x80,
    FMOD_CREATESAMPLE = 0x100,
    FMOD_CREATECOMPRESSEDSAMPLE = 0x200,
    // With FMOD_OPENUSER or FMOD_OPENRAW there is no header to read the layout from, so channel
    // count, rate and format come from FMOD_CREATESOUNDEXINFO.
    FMOD_OPENUSER = 0x400,
    // The first argument of createSound is then the data itself, not a name, and its size has to
    // come from the length field of FMOD_CREATESOUNDEXINFO.
    FMOD_OPENMEMORY = 0x800,
    FMOD_OPENRAW = 0x1000,
    FMOD_ACCURATETIME = 0x4000,
    FMOD_MPEGSEARCH = 0x8000,
    // Opening goes on in the background: createSound can return before the sound is usable, and
    // getOpenState or nonblockcallback tells when it is.
    FMOD_NONBLOCKING = 0x10000,
    FMOD_IGNORETAGS = 0x2000000,
};

// Units for lengths and positions. For 16-bit stereo at 44100 Hz one second is 1000 in MS, 44100
// in PCM and 176400 in PCMBYTES (44100 * 2 channels * 2 bytes); RAWBYTES counts the bytes as
// stored, so compression changes it.
enum : FMOD_TIMEUNIT
{
    FMOD_TIMEUNIT_MS = 0x1,
    FMOD_TIMEUNIT_PCM = 0x2,
    FMOD_TIMEUNIT_PCMBYTES = 0x4,
    FMOD_TIMEUNIT_RAWBYTES = 0x8,
};

enum : FMOD_INITFLAGS
{
    FMOD_INIT_NORMAL = 0x0,
};

enum : FMOD_CAPS
{
    FMOD_CAPS_NONE = 0x0,
    FMOD_CAPS_OUTPUT_MULTICHANNEL = 0x2,
    FMOD_CAPS_OUTPUT_FORMAT_PCMFLOAT = 0x40,
};

// Passed to the memory callbacks to tell what a block is for, and used as a mask when they are
// installed. FMOD_MEMORY_NORMAL is zero, so no mask test can find it.
enum : FMOD_MEMORY_TYPE
{
    FMOD_MEMORY_NORMAL = 0x0,
    FMOD_MEMORY_STREAM_FILE = 0x1,
    FMOD_MEMORY_STREAM_DECODE = 0x2,
    FMOD_MEMORY_SAMPLEDATA = 0x4,
    FMOD_MEMORY_DSP_OUTPUTBUFFER = 0x8,
    FMOD_MEMORY_ALL = 0xFFFFFFFF,
};

// 0 lets the kit choose: the platform device (SDL). The others are the
// stand-in's outputs; only 0 and 2 are part of the engine's contract.
enum FMOD_OUTPUTTYPE : int
{
    FMOD_OUTPUTTYPE_AUTODETECT = 0,
    FMOD_OUTPUTTYPE_SDL = 1,
    FMOD_OUTPUTTYPE_NOSOUND = 2,       // mixes in real time, paced by the monotonic clock
    FMOD_OUTPUTTYPE_WAVWRITER = 3,     // mixes when the host steps it, writes a WAV file
    FMOD_OUTPUTTYPE_NOSOUND_STEPPED = 4, // mixes only when the host steps it
    FMOD_OUTPUTTYPE_MAX
};

// Values are modes, not channel counts: FMOD_SPEAKERMODE_QUAD is 3 but has four speakers, and
// FMOD_SPEAKERMODE_5POINT1 is 5 but has six.
enum FMOD_SPEAKERMODE : int
{
    FMOD_SPEAKERMODE_RAW = 0,
    FMOD_SPEAKERMODE_MONO = 1,
    FMOD_SPEAKERMODE_STEREO = 2,
    FMOD_SPEAKERMODE_QUAD = 3,
    FMOD_SPEAKERMODE_SURROUND = 4,
    FMOD_SPEAKERMODE_5POINT1 = 5,
    FMOD_SPEAKERMODE_7POINT1 = 6,
    FMOD_SPEAKERMODE_STEREO_MATRIX = 7, // stereo output, accepted whatever the device reports
    FMOD_SPEAKERMODE_MAX
};

enum FMOD_SOUND_FORMAT : int
{
    FMOD_SOUND_FORMAT_NONE = 0,
    FMOD_SOUND_FORMAT_PCM8 = 1,
    FMOD_SOUND_FORMAT_PCM16 = 2,
    FMOD_SOUND_FORMAT_PCM24 = 3,
    FMOD_SOUND_FORMAT_PCM32 = 4,
    FMOD_SOUND_FORMAT_PCMFLOAT = 5,
    FMOD_SOUND_FORMAT_IMAADPCM = 6,
    FMOD_SOUND_FORMAT_MSADPCM = 7,
    FMOD_SOUND_FORMAT_VORBIS = 8,
    FMOD_SOUND_FORMAT_MAX
};

// The numbers have gaps, so a value below FMOD_SOUND_TYPE_MAX (22) may still name nothing here, as
// with 9 or 11; a range check alone does not prove a known type.
enum FMOD_SOUND_TYPE : int
{
    FMOD_SOUND_TYPE_UNKNOWN = 0,
    FMOD_SOUND_TYPE_SOUNDBANK = 8, // sound-bank container: not provided by this kit
    FMOD_SOUND_TYPE_IT = 10,
    FMOD_SOUND_TYPE_MOD = 12,
    FMOD_SOUND_TYPE_MPEG = 13,
    FMOD_SOUND_TYPE_OGGVORBIS = 14,
    FMOD_SOUND_TYPE_RAW = 16,
    FMOD_SOUND_TYPE_S3M = 17,
    FMOD_SOUND_TYPE_USER = 19,
    FMOD_SOUND_TYPE_WAV = 20,
    FMOD_SOUND_TYPE_XM = 21,
    FMOD_SOUND_TYPE_MAX
};

// Reported by getOpenState. A caller polling a background open has to stop on FMOD_OPENSTATE_ERROR
// as well as on FMOD_OPENSTATE_READY, or a failed open is waited on forever.
enum FMOD_OPENSTATE : int
{
    FMOD_OPENSTATE_READY = 0,
    FMOD_OPENSTATE_LOADING = 1,
    FMOD_OPENSTATE_ERROR = 2,
    FMOD_OPENSTATE_MAX
};

enum FMOD_RESAMPLER : int
{
    FMOD_DSP_RESAMPLER_NOINTERP = 0,
    FMOD_DSP_RESAMPLER_LINEAR = 1,
    FMOD_DSP_RESAMPLER_MAX
};

// The three clock kinds take a position on the mixer's sample clock, while FMOD_DELAYTYPE_END_MS
// counts milliseconds; setDelay carries both in the same two unsigned arguments, so the kind
// decides how they are read.
enum FMOD_DELAYTYPE : int
{
    FMOD_DELAYTYPE_END_MS = 0,
    FMOD_DELAYTYPE_DSPCLOCK_START = 1,
    FMOD_DELAYTYPE_DSPCLOCK_END = 2,
    FMOD_DELAYTYPE_DSPCLOCK_PAUSE = 3,
    FMOD_DELAYTYPE_MAX
};

// Both named values are negative and cannot collide with a channel index counted from 0; the int
// base also lets such an index be cast to this type.
enum FMOD_CHANNELINDEX : int
{
    FMOD_CHANNEL_FREE = -1,
    FMOD_CHANNEL_REUSE = -2,
};

enum FMOD_CHANNEL_CALLBACKTYPE : int
{
    FMOD_CHANNEL_CALLBACKTYPE_END = 0,
    FMOD_CHANNEL_CALLBACKTYPE_MAX
};

enum FMOD_SYSTEM_CALLBACKTYPE : int
{
    FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
    FMOD_SYSTEM_CALLBACKTYPE_MAX = 8
};

enum FMOD_DSP_TYPE : int
{
    FMOD_DSP_TYPE_UNKNOWN = 0,
    FMOD_DSP_TYPE_MIXER = 1,
    FMOD_DSP_TYPE_LOWPASS = 2,
    FMOD_DSP_TYPE_HIGHPASS = 3,
    FMOD_DSP_TYPE_ECHO = 4,
    FMOD_DSP_TYPE_SFXREVERB = 5,
    FMOD_DSP_TYPE_MAX
};

struct FMOD_VECTOR
{
    float x, y, z;
};

struct FMOD_GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

// Reverb character: 20 four-byte fields, levels in millibels.
struct FMOD_REVERB_PROPERTIES
{
    int Instance;
    int Environment;
    float EnvDiffusion;
    // A level in millibels, hundredths of a decibel: -600 is -6 dB, about half the amplitude
    // (10^(-600 / 2000) = 0.50).
    int Room;
    int RoomHF;
    int RoomLF;
    float DecayTime;
    float DecayHFRatio;
    float DecayLFRatio;
    int Reflections;
    float ReflectionsDelay;
    int Reverb;
    float ReverbDelay;
    float ModulationTime;
    float ModulationDepth;
    float HFReference;
    float LFReference;
    float Diffusion;
    float Density;
    unsigned int Flags;
};
// 20 fields * 4 bytes. Callers pass this structure by address, so a change in size or order would
// make the two sides read different fields.
static_assert(sizeof(FMOD_REVERB_PROPERTIES) == 80);

// A channel's send to the reverb: Direct scales its dry signal, Room its
// reverb send, both in millibels (0 = unity, -10000 = silent).
struct FMOD_REVERB_CHANNELPROPERTIES
{
    int Direct;
    int Room;
    unsigned int Flags;
    // On a 64-bit build the three 4-byte fields before this pointer are followed by 4 bytes of
    // padding, which puts it at offset 16 and makes the structure 24 bytes.
    void* ConnectionPoint;
};

namespace FMOD
{
class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;
class Reverb;
}

// Aliases of the C++ classes, not separate C types, so a callback can call methods on the
// FMOD_SOUND or FMOD_CHANNEL pointer it is given without a cast.
typedef FMOD::Sound FMOD_SOUND;
typedef FMOD::Channel FMOD_CHANNEL;
typedef FMOD::DSP FMOD_DSP;

// Callbacks.
typedef FMOD_RESULT (*FMOD_FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle, void** userdata);
// Close, read and seek get back the handle the open callback stored, so open has to leave a value
// there that identifies the file until close.
typedef FMOD_RESULT (*FMOD_FILE_CLOSECALLBACK)(void* handle, void* userdata);
// Near the end of the file bytesread has to report the smaller amount delivered: with 100 bytes
// left and 4096 asked for, it is 100.
typedef FMOD_RESULT (*FMOD_FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCREADCALLBACK)(void* info, void* userdata);
typedef FMOD_RESULT (*FMOD_FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

// The three memory callbacks belong together: a block obtained from the alloc callback has to be
// resized and freed by its partners, never by a different allocator.
typedef void* (*FMOD_MEMORY_ALLOCCALLBACK)(unsigned int size, FMOD_MEMORY_TYPE type);
typedef void* (*FMOD_MEMORY_REALLOCCALLBACK)(void* ptr, unsigned int size, FMOD_MEMORY_TYPE type);
typedef void (*FMOD_MEMORY_FREECALLBACK)(void* ptr, FMOD_MEMORY_TYPE type);

// datalen is in bytes although decodebuffersize is in frames: 1024 frames of 16-bit stereo are
// 4096 bytes.
typedef FMOD_RESULT (*FMOD_SOUND_PCMREADCALLBACK)(FMOD_SOUND* sound, void* data, unsigned int datalen);
typedef FMOD_RESULT (*FMOD_SOUND_PCMSETPOSCALLBACK)(FMOD_SOUND* sound, int subsound, unsigned int position, FMOD_TIMEUNIT postype);
typedef FMOD_RESULT (*FMOD_SOUND_NONBLOCKCALLBACK)(FMOD_SOUND* sound, FMOD_RESULT result);

typedef FMOD_RESULT (*FMOD_CHANNEL_CALLBACK)(FMOD_CHANNEL* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef FMOD_RESULT (*FMOD_SYSTEM_CALLBACK)(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
// Distance attenuation of a 3D channel; the result multiplies its volume.
typedef float (*FMOD_3D_ROLLOFFCALLBACK)(FMOD_CHANNEL* channel, float distance);

// Clear the whole structure before filling it, then set cbsize: the size is how the kit recognises
// the layout, and clearing leaves the callbacks that are not used null.
struct FMOD_CREATESOUNDEXINFO
{
    int cbsize;                // must be sizeof(FMOD_CREATESOUNDEXINFO) (216)
    unsigned int length;       // bytes of the file window (0: to the end), or of memory/user data
    unsigned int fileoffset;   // start of the file window
    int numchannels;           // open-user / open-raw
    int defaultfrequency;      // open-user / open-raw
    FMOD_SOUND_FORMAT format;  // open-user / open-raw
    unsigned int decodebuffersize; // frames a user read callback is asked for at once
    int initialsubsound;
    int numsubsounds;
    // Ends a run of ten 4-byte fields, so the first pointer lands at offset 40, which 8-byte
    // alignment allows without hidden padding.
    int reserved0;
    FMOD_SOUND_PCMREADCALLBACK pcmreadcallback;
    FMOD_SOUND_PCMSETPOSCALLBACK pcmsetposcallback;
    FMOD_SOUND_NONBLOCKCALLBACK nonblockcallback;
    void* userdata;
    FMOD_SOUND_TYPE suggestedsoundtype;
    int reserved1;
    FMOD_FILE_OPENCALLBACK useropen;
    FMOD_FILE_CLOSECALLBACK userclose;
    FMOD_FILE_READCALLBACK userread;
    FMOD_FILE_SEEKCALLBACK userseek;
    // Fills offsets 112 to 215; a field added here has to be taken out of this array to keep the
    // size.
    unsigned char reserved[104];
};
// 40 bytes of 4-byte fields, 32 of pointers, 8 more of 4-byte fields, 32 of pointers and 104
// reserved. The sum needs 8-byte pointers, so a 32-bit build stops here.
static_assert(sizeof(FMOD_CREATESOUNDEXINFO) == 216);

// 128 bytes: the size field, then stack sizes at 116 (stream), 120 (loader)
// and 124 (mixer). Zero leaves the default.
struct FMOD_ADVANCEDSETTINGS
{
    int cbsize;
    unsigned char reserved[112];
    unsigned int stackSizeStream;
    unsigned int stackSizeNonBlocking;
    unsigned int stackSizeMixer;
};
// 4 + 112 + 3 * 4 = 128. There are no pointers, so this one does not depend on their size.
static_assert(sizeof(FMOD_ADVANCEDSETTINGS) == 128);

// DSP units.
struct FMOD_DSP_STATE
{
    FMOD_DSP* instance;   // the DSP being run
    // The create callback can store its own data here and the later callbacks find it through the
    // same state; release is the place to free it.
    void* plugindata;     // free for the DSP's own use
    unsigned short speakermask;
};

typedef FMOD_RESULT (*FMOD_DSP_CREATECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (*FMOD_DSP_RELEASECALLBACK)(FMOD_DSP_STATE* dsp_state);
typedef FMOD_RESULT (*FMOD_DSP_RESETCALLBACK)(FMOD_DSP_STATE* dsp_state);
// Interleaved float blocks: length frames of inchannels in, outchannels out.
typedef FMOD_RESULT (*FMOD_DSP_READCALLBACK)(FMOD_DSP_STATE* dsp_state, float* inbuffer, float* outbuffer, unsigned int length, int inchannels, int outchannels);
typedef FMOD_RESULT (*FMOD_DSP_SETPOSITIONCALLBACK)(FMOD_DSP_STATE* dsp_state, unsigned int pos);
typedef FMOD_RESULT (*FMOD_DSP_SETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float value);
typedef FMOD_RESULT (*FMOD_DSP_GETPARAMCALLBACK)(FMOD_DSP_STATE* dsp_state, int index, float* value, char* valuestr);

struct FMOD_DSP_PARAMETERDESC
{
    float min;
    float max;
    float defaultval;
    char name[16];
    char label[16];
    const char* description;
};

// 136 bytes.
struct FMOD_DSP_DESCRIPTION
{
    char name[32];
    unsigned int version;
    int channels; // 0: the channel count of the DSP's input
    FMOD_DSP_CREATECALLBACK create;
    FMOD_DSP_RELEASECALLBACK release;
    FMOD_DSP_RESETCALLBACK reset;
    // The callback that carries the sound. It runs on the mixer thread or the stepping thread, so
    // time spent waiting in it delays the whole mix.
    FMOD_DSP_READCALLBACK read;
    FMOD_DSP_SETPOSITIONCALLBACK setposition;
    int numparameters;
    int reserved0;
    FMOD_DSP_PARAMETERDESC* paramdesc;
    FMOD_DSP_SETPARAMCALLBACK setparameter;
    FMOD_DSP_GETPARAMCALLBACK getparameter;
    void* config;
    void* reserved1;
    void* userdata;
};
// 32 + 4 + 4, five callbacks (40), 4 + 4 and six pointers (48) give 136; like the sound structure
// this needs 8-byte pointers.
static_assert(sizeof(FMOD_DSP_DESCRIPTION) == 136);

// Output plug-ins (recorded; the kit never mixes into one by itself).
struct FMOD_OUTPUT_STATE
{
    void* plugindata;
};
typedef FMOD_RESULT (*FMOD_OUTPUT_GETNUMDRIVERSCALLBACK)(FMOD_OUTPUT_STATE* state, int* numdrivers);
typedef FMOD_RESULT (*FMOD_OUTPUT_GETDRIVERNAMECALLBACK)(FMOD_OUTPUT_STATE* state, int id, char* name, int namelen);
typedef FMOD_RESULT (*FMOD_OUTPUT_INITCALLBACK)(FMOD_OUTPUT_STATE* state, int selecteddriver, FMOD_INITFLAGS flags, int* outputrate, int outputchannels, FMOD_SOUND_FORMAT* outputformat, int dspbufferlength, int dspnumbuffers, void* extradriverdata);

struct FMOD_OUTPUT_DESCRIPTION
{
    const char* name;
    unsigned int version;
    int polling;
    FMOD_OUTPUT_GETNUMDRIVERSCALLBACK getnumdrivers;
    // Plain void pointers mark entries whose signature is not spelled out here; a function stored
    // in one needs an explicit cast, and the compiler cannot check it.
    void* getdriverinfo;
    FMOD_OUTPUT_GETDRIVERNAMECALLBACK getdrivername;
    void* getdrivercaps;
    FMOD_OUTPUT_INITCALLBACK init;
    void* close;
    void* update;
    void* gethandle;
    void* getposition;
    void* lock;
    void* unlock;
};

// ---------------------------------------------------------------------------
// Global functions.
FMOD_RESULT FMOD_Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags);
FMOD_RESULT FMOD_Debug_SetLevel(FMOD_DEBUGLEVEL level);
FMOD_RESULT FMOD_Debug_GetLevel(FMOD_DEBUGLEVEL* level);

namespace FMOD
{
// The entry point: a caller cannot construct a System itself, because its constructor is
// protected, and gives this one back with release.
FMOD_RESULT System_Create(System** system);
// Same parameters as FMOD_Memory_Initialize above, except that the type mask may be left out and
// then covers every memory type.
FMOD_RESULT Memory_Initialize(void* poolmem, int poollen, FMOD_MEMORY_ALLOCCALLBACK useralloc, FMOD_MEMORY_REALLOCCALLBACK userrealloc, FMOD_MEMORY_FREECALLBACK userfree, FMOD_MEMORY_TYPE memtypeflags = FMOD_MEMORY_ALL);
FMOD_RESULT Debug_SetLevel(FMOD_DEBUGLEVEL level);
FMOD_RESULT Debug_GetLevel(FMOD_DEBUGLEVEL* level);

// The kit's objects are opaque: the pointers the kit hands out are its own.
class System
{
public:
    FMOD_RESULT release();

    // Set-up (before init).
    FMOD_RESULT setFileSystem(FMOD_FILE_OPENCALLBACK useropen, FMOD_FILE_CLOSECALLBACK userclose, FMOD_FILE_READCALLBACK userread, FMOD_FILE_SEEKCALLBACK userseek, FMOD_FILE_ASYNCREADCALLBACK userasyncread = nullptr, FMOD_FILE_ASYNCCANCELCALLBACK userasynccancel = nullptr, int blockalign = -1);
    FMOD_RESULT getVersion(unsigned int* version);
    // The choice also decides who drives the mixer: with the WAV writer or
    // FMOD_OUTPUTTYPE_NOSOUND_STEPPED nothing is mixed until the host calls stepOutput.
    FMOD_RESULT setOutput(FMOD_OUTPUTTYPE output);
    FMOD_RESULT getOutput(FMOD_OUTPUTTYPE* output);
    FMOD_RESULT getNumDrivers(int* numdrivers);
    FMOD_RESULT getDriverInfo(int id, char* name, int namelen, FMOD_GUID* guid);
    FMOD_RESULT getDriverCaps(int id, FMOD_CAPS* caps, int* controlpaneloutputrate, FMOD_SPEAKERMODE* controlpanelspeakermode);
    FMOD_RESULT setDriver(int driver);
    FMOD_RESULT getDriver(int* driver);
    FMOD_RESULT setSpeakerMode(FMOD_SPEAKERMODE speakermode);
    FMOD_RESULT getSpeakerMode(FMOD_SPEAKERMODE* speakermode);
    // One block is the unit the mixer works in: 1024 samples at 48000 Hz last 21.3 ms, and 4
    // buffers hold 85.3 ms. Smaller values react sooner but leave less time to mix.
    FMOD_RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    FMOD_RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    // The rate also sets what one step of the sample clock is worth: a clock delay of 24000 is 0.5
    // s at 48000 Hz but 0.54 s at 44100 Hz.
    FMOD_RESULT setSoftwareFormat(int samplerate, FMOD_SOUND_FORMAT format, int numoutputchannels, int maxinputchannels, FMOD_RESAMPLER resamplemethod);
    FMOD_RESULT getSoftwareFormat(int* samplerate, FMOD_SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels, FMOD_RESAMPLER* resamplemethod, int* bits);
    FMOD_RESULT setSoftwareChannels(int numsoftwarechannels);
    FMOD_RESULT getSoftwareChannels(int* numsoftwarechannels);
    FMOD_RESULT setAdvancedSettings(FMOD_ADVANCEDSETTINGS* settings);
    // The number means nothing without its unit: 65536 is 64 KiB with FMOD_TIMEUNIT_RAWBYTES but
    // over a minute with FMOD_TIMEUNIT_MS.
    FMOD_RESULT setStreamBufferSize(unsigned int filebuffersize, FMOD_TIMEUNIT filebuffersizetype);
    FMOD_RESULT setCallback(FMOD_SYSTEM_CALLBACK callback);
    FMOD_RESULT set3DRolloffCallback(FMOD_3D_ROLLOFFCALLBACK callback);
    FMOD_RESULT registerOutput(FMOD_OUTPUT_DESCRIPTION* description, unsigned int* handle);
    // The file the WAV writer output writes (before init).
    FMOD_RESULT setOutputFileName(const char* path);

    // Life.
    FMOD_RESULT init(int maxchannels, FMOD_INITFLAGS flags, void* extradriverdata);
    FMOD_RESULT close();
    // Has to be called regularly, since END callbacks of channels that ran out are delivered from
    // here; a call from inside a callback is refused with FMOD_ERR_UPDATE.
    FMOD_RESULT update();
    // Mixes blocks on the caller's thread: the host-stepped outputs only.
    FMOD_RESULT stepOutput(unsigned int blocks);

    // 3D.
    FMOD_RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    FMOD_RESULT set3DListenerAttributes(int listener, const FMOD_VECTOR* pos, const FMOD_VECTOR* vel, const FMOD_VECTOR* forward, const FMOD_VECTOR* up);

    // Clock: output samples mixed since init.
    FMOD_RESULT getDSPClock(unsigned int* hi, unsigned int* lo);

    // Objects.
    FMOD_RESULT getMasterChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT createChannelGroup(const char* name, ChannelGroup** channelgroup);
    FMOD_RESULT createDSP(FMOD_DSP_DESCRIPTION* description, DSP** dsp);
    FMOD_RESULT createDSPByType(FMOD_DSP_TYPE type, DSP** dsp);
    // The sound comes back through the last argument and is the caller's to release; with
    // FMOD_NONBLOCKING a result of FMOD_OK says only that the open began.
    FMOD_RESULT createSound(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createStream(const char* name_or_data, FMOD_MODE mode, FMOD_CREATESOUNDEXINFO* exinfo, Sound** sound);
    FMOD_RESULT createReverb(Reverb** reverb);
    // Pass paused as true to set volume, pan or delay on the new channel before it is heard;
    // otherwise the mixer thread may mix a block with the defaults first.
    FMOD_RESULT playSound(FMOD_CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    FMOD_RESULT playDSP(FMOD_CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);
    FMOD_RESULT getChannelsPlaying(int* channels);

    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    // Protected, so that neither a local System nor delete on a kit pointer compiles in calling
    // code; the classes below do the same. None has virtual functions, so the pointer serves just
    // as a handle.
    System() = default;
    ~System() = default;
};

class Sound
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    FMOD_RESULT getOpenState(FMOD_OPENSTATE* openstate, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    FMOD_RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    // Defaults for channels started later; a channel already playing keeps its own values and is
    // changed through Channel.
    FMOD_RESULT setDefaults(float frequency, float volume, float pan, int priority);
    FMOD_RESULT getLength(unsigned int* length, FMOD_TIMEUNIT lengthtype);
    FMOD_RESULT getFormat(FMOD_SOUND_TYPE* type, FMOD_SOUND_FORMAT* format, int* channels, int* bits);
    FMOD_RESULT getNumSubSounds(int* numsubsounds);
    FMOD_RESULT getSubSound(int index, Sound** subsound);
    // Each end has its own unit, so a start in milliseconds can go with an end in PCM frames;
    // FMOD_ERR_LOOP_POINTS covers points outside the sound or out of order.
    FMOD_RESULT setLoopPoints(unsigned int loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT getLoopPoints(unsigned int* loopstart, FMOD_TIMEUNIT loopstarttype, unsigned int* loopend, FMOD_TIMEUNIT loopendtype);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    // Decoded data as interleaved 32-bit floats, from the read position on.
    FMOD_RESULT readData(void* buffer, unsigned int lenbytes, unsigned int* read);
    // Counts PCM frames while readData counts bytes: in a stereo sound one frame is 8 bytes as
    // floats, so a 4096-byte read moves on by 512 frames.
    FMOD_RESULT seekData(unsigned int pcm);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    Sound() = default;
    ~Sound() = default;
};

class ChannelGroup
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    // Groups form a tree, and FMOD_ERR_CHANNELGROUP_CYCLE is the result when the new child is
    // already an ancestor: if one group holds a second, the second cannot add the first.
    FMOD_RESULT addGroup(ChannelGroup* group);
    FMOD_RESULT getParentGroup(ChannelGroup** group);
    FMOD_RESULT getNumGroups(int* numgroups);
    FMOD_RESULT getGroup(int index, ChannelGroup** group);
    FMOD_RESULT getNumChannels(int* numchannels);
    FMOD_RESULT getChannel(int index, Channel** channel);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setPitch(float pitch);
    FMOD_RESULT getPitch(float* pitch);
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    // Scales the group's audibility when voices are ranked, not its signal.
    FMOD_RESULT setAudibilityFactor(float factor);
    FMOD_RESULT stop();
    FMOD_RESULT getName(char* name, int namelen);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

// A voice slot rather than an owned object, so there is no release. A voice of higher priority may
// take the slot, and FMOD_ERR_CHANNEL_STOLEN is the code for that; callers holding an old pointer
// have to be ready for it.
class Channel
{
public:
    FMOD_RESULT getSystemObject(System** system);
    // The END callback runs on the calling thread, so do not hold a lock here that the callback
    // also takes.
    FMOD_RESULT stop();
    FMOD_RESULT setPaused(bool paused);
    FMOD_RESULT getPaused(bool* paused);
    FMOD_RESULT setVolume(float volume);
    FMOD_RESULT getVolume(float* volume);
    FMOD_RESULT setFrequency(float frequency);
    FMOD_RESULT getFrequency(float* frequency);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT getPan(float* pan);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT getMute(bool* mute);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT getPriority(int* priority);
    // For the clock kinds the two arguments are the high and low halves of a 64-bit sample count:
    // 4294967301 is sent as hi 1 and lo 5. At 48000 Hz the low half wraps after about 24.9 hours,
    // so a sum on it has to carry into the high one.
    FMOD_RESULT setDelay(FMOD_DELAYTYPE delaytype, unsigned int delayhi, unsigned int delaylo);
    FMOD_RESULT getDelay(FMOD_DELAYTYPE delaytype, unsigned int* delayhi, unsigned int* delaylo);
    FMOD_RESULT setMode(FMOD_MODE mode);
    FMOD_RESULT getMode(FMOD_MODE* mode);
    FMOD_RESULT setPosition(unsigned int position, FMOD_TIMEUNIT postype);
    FMOD_RESULT getPosition(unsigned int* position, FMOD_TIMEUNIT postype);
    FMOD_RESULT setChannelGroup(ChannelGroup* channelgroup);
    FMOD_RESULT getChannelGroup(ChannelGroup** channelgroup);
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* pos, const FMOD_VECTOR* vel);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* pos, FMOD_VECTOR* vel);
    FMOD_RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    FMOD_RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT get3DPanLevel(float* level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT get3DSpread(float* angle);
    FMOD_RESULT setReverbProperties(const FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* prop);
    FMOD_RESULT setCallback(FMOD_CHANNEL_CALLBACK callback);
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);
    FMOD_RESULT isPlaying(bool* isplaying);
    FMOD_RESULT isVirtual(bool* isvirtual);
    FMOD_RESULT getCurrentSound(Sound** sound);
    FMOD_RESULT addDSP(DSP* dsp, DSPConnection** connection);
    FMOD_RESULT getDSPHead(DSP** dsp);
    FMOD_RESULT getIndex(int* index);

protected:
    Channel() = default;
    ~Channel() = default;
};

class DSP
{
public:
    FMOD_RESULT release();
    FMOD_RESULT getSystemObject(System** system);
    // Sound flows from target into this unit, so the call reads as this unit taking target as an
    // input; swapping the two would reverse the chain.
    FMOD_RESULT addInput(DSP* target, DSPConnection** connection);
    // Cuts a link without joining the neighbours, unlike remove, which closes the gap.
    FMOD_RESULT disconnectFrom(DSP* target);
    FMOD_RESULT disconnectAll(bool inputs, bool outputs);
    // Takes the unit out of whatever chain it is in, joining its inputs to its outputs.
    FMOD_RESULT remove();
    FMOD_RESULT getNumInputs(int* numinputs);
    FMOD_RESULT getNumOutputs(int* numoutputs);
    FMOD_RESULT getInput(int index, DSP** input, DSPConnection** inputconnection);
    FMOD_RESULT getOutput(int index, DSP** output, DSPConnection** outputconnection);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);
    FMOD_RESULT setBypass(bool bypass);
    FMOD_RESULT getBypass(bool* bypass);
    FMOD_RESULT setParameter(int index, float value);
    FMOD_RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    FMOD_RESULT getNumParameters(int* numparams);
    // name has no length argument, so the buffer needs room for the 32 bytes of the name field in
    // FMOD_DSP_DESCRIPTION.
    FMOD_RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    FMOD_RESULT getType(FMOD_DSP_TYPE* type);
    FMOD_RESULT reset();
    FMOD_RESULT setUserData(void* userdata);
    FMOD_RESULT getUserData(void** userdata);

protected:
    DSP() = default;
    ~DSP() = default;
};

// One edge of the DSP graph. The mix scales the signal on that edge only, so one unit can feed two
// others at different levels. FMOD_ERR_CONNECTION_GONE is the code for a link that was removed.
class DSPConnection
{
public:
    FMOD_RESULT getInput(DSP** input);
    FMOD_RESULT getOutput(DSP** output);
    FMOD_RESULT setMix(float volume);
    FMOD_RESULT getMix(float* volume);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

// A spherical reverb region: full inside mindistance, fading to nothing at maxdistance.
class Reverb
{
public:
    FMOD_RESULT release();
    // With a minimum of 10 and a maximum of 30, a listener 5 away gets the full reverb, one 20
    // away a part of it, and one 30 or more away none.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, float mindistance, float maxdistance);
    FMOD_RESULT get3DAttributes(FMOD_VECTOR* position, float* mindistance, float* maxdistance);
    FMOD_RESULT setProperties(const FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT getProperties(FMOD_REVERB_PROPERTIES* properties);
    FMOD_RESULT setActive(bool active);
    FMOD_RESULT getActive(bool* active);

protected:
    Reverb() = default;
    ~Reverb() = default;
};
}
