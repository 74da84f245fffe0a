// The state setters of the function table: each compares with the binding
// cache first and issues no GL call for an unchanged value while caching is
// on.  ResetGlState forces the context into a known baseline.
#pragma once
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

#include <cstdint>

// Enable-capability indices.
enum GlesCap : int
{
    kGlesCapBlend = 0,
    kGlesCapCullFace,
    kGlesCapDebugOutput,
    kGlesCapDebugOutputSynchronous,
    kGlesCapDepthTest,
    kGlesCapDither,
    kGlesCapFramebufferSRGB,
    kGlesCapLineSmooth,
    kGlesCapMultisample,
    kGlesCapPolygonOffsetFill,
    kGlesCapPolygonOffsetLine,
    kGlesCapRasterizerDiscard,
    kGlesCapSampleAlphaToCoverage,
    kGlesCapScissorTest,
    kGlesCapStencilTest,
    kGlesCapTextureCubeMapSeamless,
    kGlesCapProgramPointSize,
    kGlesCapDepthClamp,
    kGlesCapCount
};
uint32_t GlesCapEnum(int index);

// The engine stencil description: compare values 0 disabled (always), 1
// never, 2 less, 3 equal, 4 less-equal, 5 greater, 6 not-equal, 7
// greater-equal, 8 always; operations 0 keep, 1 zero, 2 replace, 3 incr, 4
// decr, 5 invert, 6 incr-wrap, 7 decr-wrap.
struct GlesStencilDesc
{
    uint8_t enabled, readMask, writeMask, reserved;
    uint8_t frontCompare, frontPass, frontFail, frontDepthFail;
    uint8_t backCompare, backPass, backFail, backDepthFail;
};
static_assert(sizeof(GlesStencilDesc) == 12, "the stencil description is 12 bytes");

// The flags of the device state the setters raise.
struct GlesDeviceFlags
{
    bool transformsDirty = false;
    bool reapplyVertexInput = false;
};

// The defaults of the context being made current.
struct GlesContextDefaults
{
    GlesNamePair framebuffer;
    GlesNamePair vertexArray;
};

void EnableGlCap(GlesFunctionTable& gl, int index);
void DisableGlCap(GlesFunctionTable& gl, int index);
int32_t GetGlInteger(GlesFunctionTable& gl, uint32_t name);
void UseGlProgram(GlesFunctionTable& gl, uint32_t program, uint32_t tessellation);
void SetActiveGlProgram(GlesFunctionTable& gl, GlesDeviceFlags& flags, uint32_t program, uint32_t tessellation,
                        int patchVertices, uint32_t clipMask);
GlesNamePair GenGlVertexArray(GlesFunctionTable& gl);
void BindGlVertexArray(GlesFunctionTable& gl, const GlesNamePair& vertexArray);
bool IsGlVertexArray(GlesFunctionTable& gl, const GlesNamePair& vertexArray);
// Binds a buffer to one of the six target kinds (0 element array, 1 array,
// 2 copy write, 3 copy read, 4 dispatch indirect, 5 draw indirect), cached.
void BindGlBufferTarget(GlesFunctionTable& gl, int targetKind, uint32_t buffer);
uint32_t GlesBufferTargetEnum(int targetKind);
void SetGlVertexAttrib(GlesFunctionTable& gl, int attrib, uint32_t buffer, int format, int components, int stride,
                       uint64_t offset);
void DisableGlVertexAttrib(GlesFunctionTable& gl, int attrib);
void SetGlPatchVertices(GlesFunctionTable& gl, int count);
void SetGlStencilState(GlesFunctionTable& gl, const GlesStencilDesc* desc, int reference);
void SetGlWireframe(GlesFunctionTable& gl, bool on);
void SetGlCullMode(GlesFunctionTable& gl, uint32_t mode);
void SetGlClipDistances(GlesFunctionTable& gl, uint32_t mask);
void ClearGl(GlesFunctionTable& gl, uint32_t mask, const float color[4], bool alphaOnly, int stencil, float depth);
void SetGlObjectLabel(GlesFunctionTable& gl, int kind, uint32_t name, const char* text);
void GetGlObjectLabel(GlesFunctionTable& gl, int kind, uint32_t name, int bufferSize, int* length, char* buffer);
// 0 flush, 1 finish, anything else nothing.
void FlushGl(GlesFunctionTable& gl, int mode);
void ResetGlState(GlesFunctionTable& gl, const GlesContextDefaults& defaults = GlesContextDefaults());
