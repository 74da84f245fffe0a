// GL error reporting, GLSL shader and program objects, and the back end's
// one built-in program: the textured triangle that copies a texture into the
// current render target.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

#include <cstdint>
#include <string>

class GlesDeviceLink;

// True when glGetError reports nothing at first (or cannot be asked).
// Otherwise logs each queued error, at most eleven, and answers false.
bool CheckGlErrors(GlesFunctionTable& gl, const char* prefix, const char* file, int line);
void LogGlError(const char* prefix, const char* text, const char* file, int line);
const char* GlErrorText(uint32_t code);

// Stage index 0 vertex, 1 tessellation control, 2 tessellation
// evaluation, 3 geometry, 4 fragment, 5 compute.
uint32_t GlShaderTypeOfStage(int stage);
uint32_t CompileGlShader(GlesFunctionTable& gl, int stage, const char* source);
// On failure the shader is deleted and its name becomes -1.
bool CheckGlShader(GlesFunctionTable& gl, uint32_t& shader, int objectId);
void DeleteGlShader(GlesFunctionTable& gl, uint32_t& shader);
uint32_t CreateGlProgramObject(GlesFunctionTable& gl);
// Shaders in the order vertex, tessellation control, tessellation
// evaluation, geometry, fragment; 0 for an absent stage.
uint32_t CreateGlProgram(GlesFunctionTable& gl, const uint32_t shaders[5]);
uint32_t CreateGlComputeProgram(GlesFunctionTable& gl, uint32_t shader);
void LinkGlProgram(GlesFunctionTable& gl, uint32_t program);
// On failure the program is deleted (unbound when current) and its name
// becomes -1.
bool CheckGlProgram(GlesFunctionTable& gl, uint32_t& program);
void DetachGlShaders(GlesFunctionTable& gl, uint32_t program, const uint32_t shaders[5]);
void DeleteGlProgram(GlesFunctionTable& gl, uint32_t& program);

// The vertex and fragment texts of the blit for a feature level, alpha
// handling (0 opaque, 1 keep) and whether it converts to sRGB.
std::string GlesBlitVertexSource(int level);
std::string GlesBlitFragmentSource(int level, int alphaHandling, bool convertToSRGB);

struct GlesBlitProgram
{
    uint32_t program = 0;
    uint32_t vertexBuffer = 0;
    uint32_t indexBuffer = 0;
    uint32_t sampler = 0;
    int32_t texLocation = -1;
    int32_t uvLocation = -1;
    DeviceDepthState* depthState = nullptr;
    DeviceStencilState* stencilState = nullptr;
    DeviceBlendState* blendState = nullptr;
    DeviceRasterState* rasterState = nullptr;

    // Builds the program on the first call only; answers whether one exists.
    // Colour-space mode 1: the texture holds linear colour stored as sRGB
    // that must reach the target unconverted.
    bool Init(GlesDeviceLink& device, int alphaHandling, int colorSpaceMode);
    void Release(GlesDeviceLink& device);
    void Blit(GlesDeviceLink& device, TextureID texture, const float uvOffsetAndScale[4]);
    void BlitAll(GlesDeviceLink& device, TextureID texture);
    void BlitRect(GlesDeviceLink& device, int textureWidth, int textureHeight, TextureID texture, int sx, int sy,
                  int sw, int sh, int dx, int dy, int dw, int dh);
};
