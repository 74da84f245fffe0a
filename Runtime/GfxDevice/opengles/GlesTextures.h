// Texture objects through the function table: creation and storage, uploads
// and copies, sampler state, and the texture-unit part of the binding cache.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

#include <cstdint>

// Engine sampler values: filter 0 point, 1 bilinear, 2 trilinear; wrap 0
// repeat, 1 clamp, 2 mirror, 3 mirror once.
struct GlesSamplerDesc
{
    int filter = 0;
    int wrapU = 0, wrapV = 0, wrapW = 0;
    int anisotropy = 0;
    float mipBias = 0.0f;
    // 0 compares against the reference, 1 turns comparison off, other values
    // leave it alone.
    int compareMode = -1;
    bool hasMipmaps = false;
};

void ActivateGlTextureUnit(GlesFunctionTable& gl, int unit);
void BindGlTexture(GlesFunctionTable& gl, uint32_t name, uint32_t target);
void BindGlTextureOnUnit(GlesFunctionTable& gl, int unit, uint32_t name, uint32_t target);
void UnbindGlTextureEverywhere(GlesFunctionTable& gl, uint32_t name);
uint32_t CreateGlTexture(GlesFunctionTable& gl, uint32_t target, int format, int mipCount, int samples, int width,
                         int height, int depth);
// Deletes and sets the name to -1; nothing for 0 or -1.
void DeleteGlTexture(GlesFunctionTable& gl, uint32_t& name);
// Answers the mip levels in use.
int AllocateGlTextureStorage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format, int mipCount,
                             int samples, int width, int height, int depth);
bool CreateSparseGlTexture(GlesFunctionTable& gl, uint32_t target, int format, int mipCount, int width, int height,
                           int& tileWidth, int& tileHeight, int& firstTailLevel);
void CommitGlTexturePages(GlesFunctionTable& gl, uint32_t target, int level, int x, int y, int z, int width,
                          int height, int depth, bool commit);
void AttachGlTextureBuffer(GlesFunctionTable& gl, uint32_t texture, int format, uint32_t buffer);
void ApplyGlSamplerState(GlesFunctionTable& gl, uint32_t target, const GlesSamplerDesc& desc, int decodeIndex);
// The same on a texture that need not be bound; the unit's binding is put back.
void ApplyGlTextureSamplerState(GlesFunctionTable& gl, uint32_t name, uint32_t target, const GlesSamplerDesc& desc,
                                int decodeIndex);
// Channels: 0 red, 1 green, 2 blue, 3 alpha, 4 zero, 5 one.
void SetGlTextureSwizzle(GlesFunctionTable& gl, uint32_t target, int red, int green, int blue, int alpha);
// Sets the texture's swizzle from its format's descriptor where the GL storage
// would read otherwise (alpha formats kept in a red channel, BGR orders).
void ApplyGlFormatSwizzle(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format);
void UploadGlTextureImage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int faceOrLayer, int format,
                          int level, int width, int height, int depthOrLayers, int imageSize, const void* data);
void UploadGlTextureSubImage(GlesFunctionTable& gl, uint32_t name, uint32_t target, int format, int level, int x,
                             int y, int width, int height, int imageSize, const void* data);
void CopyGlTextureImage(GlesFunctionTable& gl, uint32_t srcName, uint32_t target, int format, int srcMip, int srcX,
                        int srcY, int srcSlice, uint32_t dstName, int dstMip, int dstX, int dstY, int dstSlice,
                        int width, int height, int depth, int mipCount);
void GenerateGlMipmaps(GlesFunctionTable& gl, uint32_t name, uint32_t target);
uint32_t CreateGlSampler(GlesFunctionTable& gl, uint32_t target, int filter, int wrapU, int wrapV, int wrapW,
                         int anisotropy, bool keepDecode);
void DeleteGlSampler(GlesFunctionTable& gl, uint32_t& name);
void BindGlSampler(GlesFunctionTable& gl, int unit, uint32_t sampler);
uint32_t GetGlTextureTarget(GlesFunctionTable& gl, int dimension, uint32_t name);

// Sampler-state codes pack filter (bits 0-1) and wrap U, V, W (2-3, 4-5,
// 6-7); codes of 512 or more use no sampler object.
constexpr int kGlesSamplerCodeCount = 512;

// The texture units as the device last bound them.
struct GlesDeviceTextureState
{
    struct Unit
    {
        int name = -1;
        int samplerCode = -1;
        uint32_t target = 0;
    };
    Unit units[kGlesCachedTextureUnits];
    int unitsInUse = 0;
    int activeUnit = 0;
    uint32_t samplers[kGlesSamplerCodeCount] = {};
};

void BindDeviceTexture(GlesFunctionTable& gl, GlesDeviceTextureState& state, uint32_t name, uint32_t target, int unit,
                       int samplerCode);
void ForgetDeviceTexture(GlesFunctionTable& gl, GlesDeviceTextureState& state, uint32_t name);
// Deletes the sampler objects the state created.
void DeleteDeviceSamplers(GlesFunctionTable& gl, GlesDeviceTextureState& state);
