// Texture-sheet animation: every particle shows one frame of a grid laid
// over its texture, or of a list of sprites, chosen by its age, its speed or
// a frame rate.  The module gives each particle a sheet position (its frame
// as a fraction of the sheet) and, in sprites mode, the renderer a table of
// sprite tiles.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/ParticleSystem/Modules/SizeModule.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class ParticleSystemParticles;

// One frame of sprites mode: a reference to a sprite (null is 0).
struct UVModuleSpriteData
{
    PPtr<Object> sprite;
    static const char* GetTypeString() { return "SpriteData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sprite, "sprite");
    }
};

// What the renderer reads of one sprite frame.
struct UVModuleSpriteTile
{
    float uvMin[2];
    float uvMax[2];
    float pivotOffset[2];
    float sizeScale[2];
};

// "frameOverTime" and "startFrame" are fractions of the sheet: scalar and
// minScalar within [0, 0.9999], then the polynomial forms rebuilt.
void ClampUVCurve(MinMaxCurve& curve);

class UVModule : public ParticleSystemModule
{
public:
    enum Mode
    {
        kModeGrid = 0,
        kModeSprites = 1,
    };
    enum TimeMode
    {
        kTimeLifetime = 0,
        kTimeSpeed = 1,
        kTimeFPS = 2,
    };
    enum AnimationType
    {
        kWholeSheet = 0,
        kSingleRow = 1,
    };

    explicit UVModule(MemLabelId label);
    void Reset() override;
    // The fixed row within the grid's rows.
    void CheckConsistency();
    static const char* GetTypeString() { return "UVModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        ParticleSystemModule::Transfer(transfer);
        TransferClamped(transfer, mode, "mode", int32_t(kModeGrid), int32_t(kModeSprites));
        TransferClamped(transfer, timeMode, "timeMode", int32_t(kTimeLifetime), int32_t(kTimeFPS));
        TransferClamped(transfer, fps, "fps", 0.0001f, 100000.0f);
        transfer.Transfer(frameOverTime, "frameOverTime");
        ClampUVCurve(frameOverTime);
        transfer.Transfer(startFrame, "startFrame");
        ClampUVCurve(startFrame);
        transfer.Transfer(speedRange, "speedRange", kTransferAsArrayEntryFlag);
        speedRange.Clamp();
        transfer.Transfer(tilesX, "tilesX");
        tilesX = tilesX > 0 ? tilesX : 1;
        transfer.Transfer(tilesY, "tilesY");
        tilesY = tilesY > 0 ? tilesY : 1;
        TransferClamped(transfer, animationType, "animationType", int32_t(kWholeSheet), int32_t(kSingleRow));
        transfer.Transfer(rowIndex, "rowIndex");
        TransferClamped(transfer, cycles, "cycles", 1.0f, kNoUpperBoundFloat);
        transfer.Transfer(uvChannelMask, "uvChannelMask");
        TransferBool(transfer, randomRow, "randomRow");
        transfer.Align();
        transfer.Transfer(sprites, "sprites");
        transfer.Align();
        transfer.Transfer(flipU, "flipU");
        transfer.Transfer(flipV, "flipV");
    }

    // The frames the renderer cuts the sheet into: the tile table's length in
    // sprites mode, else tilesX x tilesY.
    int GetFrameCount() const { return mode == kModeSprites ? static_cast<int>(spriteTiles.size()) : tilesX * tilesY; }

    // The sheet position of every particle into out (room for the count
    // rounded up to four), by the time mode.  oneLane runs the one-lane
    // twins.
    void Update(const ParticleSystemParticles& ps, float* out, bool oneLane = false) const;
    // One time mode each: the layout and the curve forms are chosen once and
    // the matching kernel runs over every particle.
    void UpdateLifetime(const ParticleSystemParticles& ps, float* out, bool oneLane = false) const;
    void UpdateSpeed(const ParticleSystemParticles& ps, float* out, bool oneLane = false) const;
    void UpdateFPS(const ParticleSystemParticles& ps, float* out, bool oneLane = false) const;

    int32_t mode = kModeGrid;
    int32_t timeMode = kTimeLifetime;
    float fps = 30.0f;
    MinMaxCurve frameOverTime;
    MinMaxCurve startFrame;
    ParticleSpeedRange speedRange;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    int32_t animationType = kWholeSheet;
    int32_t rowIndex = 0;
    float cycles = 1.0f;
    int32_t uvChannelMask = -1;
    bool randomRow = true;
    dynamic_array<UVModuleSpriteData> sprites;
    float flipU = 0.0f;
    float flipV = 0.0f;
    // Built by BuildUVModuleSpriteTiles; not serialized.
    dynamic_array<UVModuleSpriteTile> spriteTiles;
    // The texture the sprite frames share, for the renderer (0: none).
    uint32_t spriteTextureID = 0;
};
