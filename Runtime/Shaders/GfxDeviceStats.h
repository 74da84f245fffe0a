// The two records every graphics device keeps: its frame statistics and the
// store of built-in shader values (addressed by the indices of the built-in
// property names).  The device layers own one of each and increment the
// counters; the operations here reset, time, save and restore them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/FastPropertyName.h"

struct ShaderVector4f
{
    float x, y, z, w;
};

// ---------------------------------------------------------------------------
// Frame statistics.  What each counter counts is the device layers' choice;
// the groups and their order are fixed because the record is copied whole
// between threads and saved/restored by group.

struct FrameStatsDrawCounters
{
    uint64_t wide[3];
    uint32_t first;
    uint32_t counters[33];
    uint64_t last;
};

struct FrameStatsStateChanges
{
    uint32_t count;
    uint64_t wide[2];
};

struct FrameStatsSettings
{
    uint32_t values[4];  // 64, 64, 4, 4
    uint32_t extra;      // 4
    uint64_t wide;       // 49152
};

struct FrameStats
{
    FrameStatsDrawCounters draws;
    FrameStatsStateChanges stateChanges;
    FrameStatsSettings settings;
    uint64_t memory;             // kept by the texture code
    uint64_t further[8];
    double frameStartTime;       // seconds since start-up
    float mainThreadFrameTime;   // seconds
    float renderThreadFrameTime; // seconds
    uint8_t inFrame;

    // Settings set, memory zeroed, then a full reset.
    FrameStats();

    // Zeroes the draw, state-change and further counters; settings, memory,
    // times and the in-frame flag stay, so a frame being timed keeps its start.
    void Reset();
    void BeginTiming();
    // Clears the in-frame flag and adds (now - start) to the field.
    void EndTiming(float* timeField);
    void EndMainThreadTiming() { EndTiming(&mainThreadFrameTime); }
    void EndRenderThreadTiming() { EndTiming(&renderThreadFrameTime); }

    // The two copy groups: the draw counters, further counters and the
    // render-thread time; the state-change counters and the main-thread time.
    void CopyDrawGroupFrom(const FrameStats& source);
    void CopyStateGroupFrom(const FrameStats& source);
    // The device's save and restore copy both groups.
    void CopyCountersFrom(const FrameStats& source)
    {
        CopyDrawGroupFrom(source);
        CopyStateGroupFrom(source);
    }
};

static_assert(offsetof(FrameStats, stateChanges) == 168, "frame statistics layout");
static_assert(offsetof(FrameStats, settings) == 192, "frame statistics layout");
static_assert(offsetof(FrameStats, memory) == 224, "frame statistics layout");
static_assert(offsetof(FrameStats, frameStartTime) == 296, "frame statistics layout");
static_assert(offsetof(FrameStats, inFrame) == 312, "frame statistics layout");

// Seconds since start-up used for frame timing; tests may replace it.
typedef double (*FrameStatsClock)();
void SetFrameStatsClock(FrameStatsClock clock);

// ---------------------------------------------------------------------------
// Built-in values.

// The part of a texture binding that the built-in store keeps per built-in
// texture, and that every property-sheet texture binding begins with.
struct TextureValue
{
    int32_t textureId = 0;
    int32_t textureDimension = 0;   // 0 none, 1 any, 2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array
    int32_t propertyDimension = 1;  // what the property expects; 1 accepts any
    int32_t sampleCount = 0;
    int32_t bindMultisampled = 0;
    int32_t defaultTextureName = -1; // declared default texture's name id
};
static_assert(sizeof(TextureValue) == 24, "texture value layout");

struct BuiltinValueStore
{
    uint8_t changed;
    ShaderVector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    TextureValue textures[kBuiltinTextureCount];

    // The initial state: all zero but x = 1 in the light positions 0 to 7
    // and every texture entry {0, 0, 1, 0, 0, -1}.
    BuiltinValueStore();
    void Reset();

    ShaderVector4f& GetVector(int index) { return vectors[index]; }
    const ShaderVector4f& GetVector(int index) const { return vectors[index]; }
    Matrix4x4f& GetMatrix(int index) { return matrices[index]; }
    const Matrix4x4f& GetMatrix(int index) const { return matrices[index]; }
    TextureValue& GetTexture(int index) { return textures[index]; }
    const TextureValue& GetTexture(int index) const { return textures[index]; }
};

// The store the property lookups and the time values read and write: the
// one the device installed, else a process-wide store in the initial state.
// The device installs its own when it is created and null when it goes.
BuiltinValueStore& GetBuiltinValueStore();
void SetActiveBuiltinValueStore(BuiltinValueStore* store);
