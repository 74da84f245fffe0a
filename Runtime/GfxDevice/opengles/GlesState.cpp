/*
 * Turns requested state (capabilities, programs, vertex input, buffers, stencil, culling) into GL
 * calls, with gl.cache as the shared mirror of what the context holds. A setter looks at the
 * mirror, returns if nothing changed, and otherwise records the new value and sends it. The mirror
 * is written even while cachingEnabled is false, so it is already filled when caching comes on.
 * ResetGlState relies on that: it switches caching off, sends a baseline partly through these same
 * setters, and switches caching on as its last step. The early returns are only right once it has
 * run for the current context.
 */
#include "Runtime/GfxDevice/opengles/GlesState.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesTextures.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"

#include <algorithm>

namespace
{
constexpr uint32_t kGlDebugOutputSynchronous = 0x8242;
constexpr uint32_t kGlFramebufferSRGB = 0x8DB9;
constexpr uint32_t kGlLineSmooth = 0x0B20;
constexpr uint32_t kGlMultisample = 0x809D;
constexpr uint32_t kGlPolygonOffsetLine = 0x2A02;
constexpr uint32_t kGlTextureCubeMapSeamless = 0x884F;
constexpr uint32_t kGlProgramPointSize = 0x8642;
constexpr uint32_t kGlDepthClamp = 0x864F;
constexpr uint32_t kGlClipDistance0 = 0x3000;
constexpr uint32_t kGlLine = 0x1B01;
constexpr uint32_t kGlFill = 0x1B02;

const uint32_t kCompare[9] = {GL_ALWAYS, GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                              GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
const uint32_t kStencilOp[8] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};

uint32_t Compare(uint8_t v)
{
    // A value past the table falls back to GL_ALWAYS, so an odd byte lets fragments through
    // instead of raising a GL enum error.
    return v < 9 ? kCompare[v] : GL_ALWAYS;
}
uint32_t StencilOp(uint8_t v)
{
    return v < 8 ? kStencilOp[v] : GL_KEEP;
}
}

// The position in the table is the GlesCap value, so both lists must change together:
// kGlesCapScissorTest is 13 and picks GL_SCISSOR_TEST, the fourteenth entry. An index outside the
// list gives 0.
uint32_t GlesCapEnum(int index)
{
    static const uint32_t kCaps[kGlesCapCount] = {
        GL_BLEND,          GL_CULL_FACE,     GL_DEBUG_OUTPUT,         kGlDebugOutputSynchronous,
        GL_DEPTH_TEST,     GL_DITHER,        kGlFramebufferSRGB,      kGlLineSmooth,
        kGlMultisample,    GL_POLYGON_OFFSET_FILL, kGlPolygonOffsetLine, GL_RASTERIZER_DISCARD,
        GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SCISSOR_TEST, GL_STENCIL_TEST, kGlTextureCubeMapSeamless,
        kGlProgramPointSize, kGlDepthClamp,
    };
    return index >= 0 && index < kGlesCapCount ? kCaps[index] : 0;
}

// Capabilities are kept as one bit each in a 32-bit mask; kGlesCapDepthTest, index 4, is bit 0x10.
// An index out of range is ignored, which also keeps the shift below 32.
void EnableGlCap(GlesFunctionTable& gl, int index)
{
    if (index < 0 || index >= kGlesCapCount)
        return;
    const uint32_t bit = 1u << index;
    if (gl.cachingEnabled && (gl.cache.enabledCaps & bit))
        return;
    // The bit is set even with caching off, so the mask is right when caching starts.
    gl.cache.enabledCaps |= bit;
    gl.glEnable(GlesCapEnum(index));
}

void DisableGlCap(GlesFunctionTable& gl, int index)
{
    if (index < 0 || index >= kGlesCapCount)
        return;
    const uint32_t bit = 1u << index;
    if (gl.cachingEnabled && !(gl.cache.enabledCaps & bit))
        return;
    gl.cache.enabledCaps &= ~bit;
    gl.glDisable(GlesCapEnum(index));
}

// Asks the driver on each call, with no caching. The value starts at 0 because a failed query
// leaves it unwritten.
int32_t GetGlInteger(GlesFunctionTable& gl, uint32_t name)
{
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

void UseGlProgram(GlesFunctionTable& gl, uint32_t program, uint32_t tessellation)
{
    // For the program already in use the tessellation value is not looked at; the one stored when
    // the program was set stays.
    if (gl.cachingEnabled && gl.cache.program == program)
        return;
    gl.cache.program = program;
    gl.cache.programHasTessellation = tessellation;
    gl.glUseProgram(program);
}

// Makes a program current together with the state that depends on it: the patch size, sent only
// for tessellation programs on a device with the needed capability bit, and the clip distances.
void SetActiveGlProgram(GlesFunctionTable& gl, GlesDeviceFlags& flags, uint32_t program, uint32_t tessellation,
                        int patchVertices, uint32_t clipMask)
{
    // This comparison holds with caching off too, so a program equal to the recorded one is not
    // sent again from here.
    if (program != gl.cache.program)
        UseGlProgram(gl, program, tessellation);
    if (tessellation != 0 && (gl.Caps().shaderCapsFlags & 0x20000u) != 0)
        SetGlPatchVertices(gl, patchVertices);
    SetGlClipDistances(gl, clipMask);
    // Raised even when the program did not change, so calling this is enough to have the
    // transforms treated as stale.
    flags.transformsDirty = true;
}

// Vertex arrays are not shared between GL contexts, so the name is paired with the context that
// made it.
GlesNamePair GenGlVertexArray(GlesFunctionTable& gl)
{
    GLuint name = 0;
    gl.glGenVertexArrays(1, &name);
    return {name, gl.currentContext};
}

// Binds by name and context together. Two zero names count as equal whatever their contexts, since
// 0 means no vertex array object in each of them.
void BindGlVertexArray(GlesFunctionTable& gl, const GlesNamePair& vertexArray)
{
    if (gl.cachingEnabled &&
        ((vertexArray.name == 0 && gl.cache.vertexArray.name == 0) || vertexArray == gl.cache.vertexArray))
        return;
    gl.cache.vertexArray = vertexArray;
    // The same number may belong to a different vertex array in this context, so a foreign name is
    // replaced by 0xFFFFFFFF and cannot pick up that object by chance.
    const bool foreign = vertexArray.name != 0 && vertexArray.context != gl.currentContext;
    gl.glBindVertexArray(foreign ? 0xFFFFFFFFu : vertexArray.name);
}

bool IsGlVertexArray(GlesFunctionTable& gl, const GlesNamePair& vertexArray)
{
    // A foreign name is swapped out here as well, so an equal number in the current context does
    // not make the answer true.
    const bool foreign = vertexArray.name != 0 && vertexArray.context != gl.currentContext;
    return gl.glIsVertexArray(foreign ? 0xFFFFFFFFu : vertexArray.name) == GL_TRUE;
}

// The table knows ten kinds, while BindGlBufferTarget accepts only those below
// kGlesBufferTargetKinds, the ones with a cache slot. An unknown kind gives 0.
uint32_t GlesBufferTargetEnum(int targetKind)
{
    static const uint32_t kTargets[10] = {
        GL_ELEMENT_ARRAY_BUFFER,     GL_ARRAY_BUFFER,   GL_COPY_WRITE_BUFFER,
        GL_COPY_READ_BUFFER,         GL_DISPATCH_INDIRECT_BUFFER, GL_DRAW_INDIRECT_BUFFER,
        GL_UNIFORM_BUFFER,           GL_TRANSFORM_FEEDBACK_BUFFER, GL_SHADER_STORAGE_BUFFER,
        GL_ATOMIC_COUNTER_BUFFER,
    };
    return targetKind >= 0 && targetKind < 10 ? kTargets[targetKind] : 0;
}

void BindGlBufferTarget(GlesFunctionTable& gl, int targetKind, uint32_t buffer)
{
    if (targetKind < 0 || targetKind >= kGlesBufferTargetKinds)
        return;
    if (gl.cachingEnabled && gl.cache.buffers[targetKind] == buffer)
        return;
    gl.cache.buffers[targetKind] = buffer;
    gl.glBindBuffer(GlesBufferTargetEnum(targetKind), buffer);
}

// Accepts the 32 attributes the mask has bits for, which can be more than have a cached entry.
void DisableGlVertexAttrib(GlesFunctionTable& gl, int attrib)
{
    if (attrib < 0 || attrib >= 32)
        return;
    const uint32_t bit = 1u << attrib;
    if (gl.cachingEnabled && !(gl.cache.enabledAttribMask & bit))
        return;
    gl.cache.enabledAttribMask &= ~bit;
    // The cached pointer is dropped with the enable, so a later SetGlVertexAttrib with the old
    // buffer and offset is not taken for unchanged.
    if (attrib < kGlesCachedAttribs)
        gl.cache.attribs[attrib] = GlesVertexAttribEntry();
    gl.glDisableVertexAttribArray(attrib);
}

// Feeds an attribute in one of two ways: a non-zero stride reads it from the buffer, and a zero
// stride turns the array off and gives all vertices one constant, chosen by format and offset. The
// enable bit is handled before the pointer comparison, so an attribute turned off and on again is
// enabled even if its pointer is unchanged.
void SetGlVertexAttrib(GlesFunctionTable& gl, int attrib, uint32_t buffer, int format, int components, int stride,
                       uint64_t offset)
{
    if (attrib < 0 || attrib >= kGlesCachedAttribs)
        return;
    GlesBindingCache& cache = gl.cache;
    const uint32_t bit = 1u << attrib;
    if (stride != 0)
    {
        if (!gl.cachingEnabled || !(cache.enabledAttribMask & bit))
        {
            cache.enabledAttribMask |= bit;
            gl.glEnableVertexAttribArray(attrib);
        }
    }
    else
        DisableGlVertexAttrib(gl, attrib);

    GlesVertexAttribEntry entry;
    entry.buffer = buffer;
    entry.format = static_cast<uint16_t>(format);
    entry.components = static_cast<uint8_t>(components);
    entry.stride = stride;
    entry.offset = offset;
    if (gl.cachingEnabled && cache.attribs[attrib] == entry)
        return;
    cache.attribs[attrib] = entry;

    // Without a translation table each format is sent as plain floats.
    static const GlesVertexFormatEntry kFloat = {GL_FLOAT, kGlesVertexFloat};
    const GlesVertexFormatEntry& vf = gl.translation ? gl.translation->GetVertexFormat(format) : kFloat;
    // Target kind 1 is GL_ARRAY_BUFFER. It must be bound before the pointer call, because GL takes
    // the attribute's buffer from that binding at that moment.
    BindGlBufferTarget(gl, 1, buffer);
    if (stride != 0)
    {
        const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
        if (vf.kind == kGlesVertexInteger)
            gl.glVertexAttribIPointer(attrib, components, vf.type, stride, pointer);
        else
            gl.glVertexAttribPointer(attrib, components, vf.type, vf.kind == kGlesVertexNormalized ? GL_TRUE : GL_FALSE,
                                     stride, pointer);
        return;
    }
    // For a constant the offset is only a selector. Format 0 gives (0,0,-1,0) at offset 0 and
    // (1,0,0,-1) at another offset. Other formats give (0,0,1,0) at 0, (1,0,0,1) at 4, (1,1,1,1)
    // at 8 and zeros elsewhere.
    float v[4] = {0, 0, 0, 0};
    if (format == 0)
    {
        if (offset == 0)
            v[2] = -1;
        else
            v[0] = 1, v[3] = -1;
    }
    else if (offset == 0)
        v[2] = 1;
    else if (offset == 4)
        v[0] = 1, v[3] = 1;
    else if (offset == 8)
        v[0] = v[1] = v[2] = v[3] = 1;
    gl.glVertexAttrib4fv(attrib, v);
}

// The count is recorded even where the driver has no glPatchParameteri; then nothing is sent.
void SetGlPatchVertices(GlesFunctionTable& gl, int count)
{
    if (gl.cachingEnabled && gl.cache.patchVertices == count)
        return;
    gl.cache.patchVertices = count;
    if (gl.glPatchParameteri)
        gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Descriptions are compared by address, not content, and regardless of cachingEnabled. One altered
// in place and passed again with the same reference is not sent, so a changed state needs its own
// description. A null description leaves the state alone.
void SetGlStencilState(GlesFunctionTable& gl, const GlesStencilDesc* desc, int reference)
{
    if (!desc || (desc == gl.cache.stencil && reference == gl.cache.stencilRef))
        return;
    gl.cache.stencil = desc;
    gl.cache.stencilRef = reference;
    if (desc->enabled)
        EnableGlCap(gl, kGlesCapStencilTest);
    else
        DisableGlCap(gl, kGlesCapStencilTest);
    gl.glStencilFuncSeparate(GL_FRONT, Compare(desc->frontCompare), reference, desc->readMask);
    gl.glStencilOpSeparate(GL_FRONT, StencilOp(desc->frontFail), StencilOp(desc->frontDepthFail),
                           StencilOp(desc->frontPass));
    gl.glStencilFuncSeparate(GL_BACK, Compare(desc->backCompare), reference, desc->readMask);
    gl.glStencilOpSeparate(GL_BACK, StencilOp(desc->backFail), StencilOp(desc->backDepthFail),
                           StencilOp(desc->backPass));
    gl.glStencilMask(desc->writeMask);
}

// Does nothing without polygon mode support. GL has separate offset switches for filled and line
// polygons, so the line one is turned on and off together with the mode.
void SetGlWireframe(GlesFunctionTable& gl, bool on)
{
    if (!gl.Caps().gles.hasPolygonMode || !gl.glPolygonMode)
        return;
    if (gl.cachingEnabled && gl.cache.wireframe == (on ? 1u : 0u))
        return;
    gl.cache.wireframe = on ? 1 : 0;
    if (on)
    {
        EnableGlCap(gl, kGlesCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, kGlLine);
    }
    else
    {
        DisableGlCap(gl, kGlesCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, kGlFill);
    }
}

// Mode 0 turns culling off, 1 culls front faces and 2 culls back faces.
void SetGlCullMode(GlesFunctionTable& gl, uint32_t mode)
{
    if (gl.cachingEnabled && gl.cache.cullMode == mode)
        return;
    gl.cache.cullMode = mode;
    if (mode == 0)
        DisableGlCap(gl, kGlesCapCullFace);
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        EnableGlCap(gl, kGlesCapCullFace);
    }
}

// Switches only the clip planes that differ. With old mask 0b0011 and new mask 0b0101, bit 0 is
// skipped, bit 1 is disabled, bit 2 is enabled, and the loop ends at bit 3 because nothing is left
// above it. GL numbers the planes consecutively from kGlClipDistance0.
void SetGlClipDistances(GlesFunctionTable& gl, uint32_t mask)
{
    if (!gl.Caps().gles.hasClipDistance)
        return;
    if (gl.cachingEnabled && gl.cache.clipMask == mask)
        return;
    const uint32_t old = gl.cache.clipMask;
    // With caching off every bit up to the highest of either mask is sent.
    for (uint32_t i = 0; i < 32 && ((mask | old) >> i) != 0; ++i)
    {
        const uint32_t bit = 1u << i;
        if (gl.cachingEnabled && (mask & bit) == (old & bit))
            continue;
        if (mask & bit)
            gl.glEnable(kGlClipDistance0 + i);
        else
            gl.glDisable(kGlClipDistance0 + i);
    }
    gl.cache.clipMask = mask;
}

// Sets the clear values for the buffers in the mask, then clears once. GL applies the current
// write masks and scissor to a clear, so the caller must have opened them. After an alpha-only
// clear all four channels are left writable.
void ClearGl(GlesFunctionTable& gl, uint32_t mask, const float color[4], bool alphaOnly, int stencil, float depth)
{
    if (mask == 0)
        return;
    if (alphaOnly)
        gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    if (mask & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color[0], color[1], color[2], color[3]);
    if (mask & GL_DEPTH_BUFFER_BIT)
    {
        // ES has only the float call, and desktop GL has it only with ES2 compatibility, so the
        // double version is used just when the float one cannot be counted on.
        if (gl.Caps().gles.hasES2Compatibility || !gl.glClearDepth)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(static_cast<double>(depth));
    }
    if (mask & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(mask);
    if (alphaOnly)
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void SetGlObjectLabel(GlesFunctionTable& gl, int kind, uint32_t name, const char* text)
{
    if (!gl.Caps().gles.hasDebugLabel || !gl.glLabelObjectEXT || !gl.translation)
        return;
    // A length of 0 tells the extension that the text is null-terminated.
    gl.glLabelObjectEXT(gl.translation->GetLabelKind(kind), name, 0, text);
}

void GetGlObjectLabel(GlesFunctionTable& gl, int kind, uint32_t name, int bufferSize, int* length, char* buffer)
{
    if (!gl.Caps().gles.hasDebugLabel || !gl.glGetObjectLabelEXT || !gl.translation)
        return;
    gl.glGetObjectLabelEXT(gl.translation->GetLabelKind(kind), name, bufferSize, length, buffer);
}

void FlushGl(GlesFunctionTable& gl, int mode)
{
    if (mode == 0)
        gl.glFlush();
    else if (mode == 1)
        gl.glFinish();
}

// Most of the order here matters: the context handle comes first, caching is off while the
// baseline is sent, and the vertex array is bound before its attributes are disabled.
void ResetGlState(GlesFunctionTable& gl, const GlesContextDefaults& defaults)
{
    const GraphicsCaps& caps = gl.Caps();
    const GlesCaps& gles = caps.gles;
    GlesBindingCache& cache = gl.cache;
    const int level = gles.level;

    // 1
    gl.currentContext = GetCurrentContextHandle();
    gl.ownerThread = std::this_thread::get_id();
    // With enabledCaps at 0 and caching on, DisableGlCap would take each capability for already
    // off and send nothing.
    gl.cachingEnabled = false;
    cache.enabledCaps = 0;
    // 2-3
    gl.glDisable(GL_DEPTH_TEST);
    for (int index : {kGlesCapBlend, kGlesCapSampleAlphaToCoverage, kGlesCapStencilTest, kGlesCapPolygonOffsetFill,
                      kGlesCapScissorTest})
        DisableGlCap(gl, index);
    EnableGlCap(gl, kGlesCapDither);
    // 4
    if (level >= 5 && level <= 12 && caps.hasMSAA)
        EnableGlCap(gl, kGlesCapMultisample);
    if (gles.hasSeamlessCubemap)
        EnableGlCap(gl, kGlesCapTextureCubeMapSeamless);
    if (gles.hasProgramPointSize)
        EnableGlCap(gl, kGlesCapProgramPointSize);
    // 5-6
    gl.glDepthMask(GL_FALSE);
    EnableGlCap(gl, kGlesCapDepthTest);
    gl.glDepthFunc(GL_ALWAYS);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);
    // 7
    for (GLenum face : {GL_FRONT, GL_BACK})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    // No real description is null, so the first SetGlStencilState after a reset is sent.
    cache.stencil = nullptr;
    cache.stencilRef = -1;
    // 8
    SetGlCullMode(gl, 2);
    gl.glFrontFace(GL_CCW);
    if (gles.hasPolygonMode)
        SetGlWireframe(gl, false);
    SetGlClipDistances(gl, 0);
    // 9
    const int units = std::min(caps.maxTextureUnits, kGlesCachedTextureUnits);
    // 0xFFFFFFFF stands for unknown. Units not unbound below keep it, so their first real sampler
    // does not match and is sent.
    for (uint32_t& sampler : gl.textureCache.samplers)
        sampler = 0xFFFFFFFFu;
    if (gles.hasSamplerObjects && gl.glBindSampler)
        for (int unit = 0; unit < units; ++unit)
        {
            gl.glBindSampler(unit, 0);
            gl.textureCache.samplers[unit] = 0;
        }
    // 10
    for (uint32_t& buffer : cache.buffers)
        buffer = 0xFFFFFFFFu;
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gles.hasIndirectDraw)
        gl.glBindBuffer(GL_DRAW_INDIRECT_BUFFER, 0);
    if (gles.hasCopyBuffer)
    {
        gl.glBindBuffer(GL_COPY_READ_BUFFER, 0);
        gl.glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    }
    if (gles.hasUniformBuffers)
        for (int slot = 0; slot < std::min(gles.maxUniformBufferBindings, kGlesUniformSlots); ++slot)
        {
            cache.uniformBuffers[slot] = 0xFFFFFFFFu;
            gl.glBindBufferBase(GL_UNIFORM_BUFFER, slot, 0);
        }
    // 11
    cache.patchVertices = -1;
    // 12
    if (caps.shaderCapsFlags & 0x4000u)
    {
        for (int slot = 0; slot < std::min(gles.maxShaderStorageBufferBindings, kGlesStorageSlots); ++slot)
        {
            cache.storageBuffers[slot] = 0xFFFFFFFFu;
            gl.glBindBufferBase(GL_SHADER_STORAGE_BUFFER, slot, 0);
        }
        for (int slot = 0; slot < std::min(gles.maxAtomicCounterBufferBindings, kGlesAtomicSlots); ++slot)
        {
            cache.atomicBuffers[slot] = 0xFFFFFFFFu;
            gl.glBindBufferBase(GL_ATOMIC_COUNTER_BUFFER, slot, 0);
        }
        gl.glBindBuffer(GL_DISPATCH_INDIRECT_BUFFER, 0);
    }
    // 13
    cache.program = 0;
    cache.programHasTessellation = 0;
    gl.glUseProgram(0);
    // 14
    gl.textureCache.activeUnit = -1;
    for (int unit = units - 1; unit >= 0; --unit)
    {
        gl.textureCache.names[unit] = 0;
        BindGlTextureOnUnit(gl, unit, 0, GL_TEXTURE_2D);
    }
    // 15
    if (level >= 2 && level <= 12)
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Alignment 1 means rows follow each other without padding. A row of three RGB byte pixels
    // takes 9 bytes; GL's default alignment of 4 would step 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // 16: the draw binding to the context's default framebuffer, the read
    // binding to 0.
    const uint32_t drawTarget = gl.translation ? gl.translation->GetFramebufferTarget(0) : GL_FRAMEBUFFER;
    const uint32_t readTarget = gl.translation ? gl.translation->GetFramebufferTarget(1) : GL_FRAMEBUFFER;
    cache.drawFramebuffer = {0xFFFFFFFFu, kNoGlContext};
    gl.glBindFramebuffer(drawTarget, defaults.framebuffer.name);
    cache.drawFramebuffer = defaults.framebuffer;
    cache.readFramebuffer = {0xFFFFFFFFu, kNoGlContext};
    // Where both targets are the same enum, binding 0 for reading would undo the draw binding just
    // made.
    if (readTarget != drawTarget)
        gl.glBindFramebuffer(readTarget, 0);
    cache.readFramebuffer = {0, ~0ull};
    // 17
    cache.defaultVertexArray = defaults.vertexArray;
    if (gles.hasVertexArrayObject)
    {
        // An unknown entry is put in before the default vertex array is bound and recorded.
        cache.vertexArray = {0xFFFFFFFFu, kNoGlContext};
        BindGlVertexArray(gl, defaults.vertexArray);
    }
    // 18
    for (int attrib = 0; attrib < gles.maxVertexAttribs && attrib < 32; ++attrib)
        DisableGlVertexAttrib(gl, attrib);
    // 19
    gl.cachingEnabled = true;
}
