/*
 * Decides whether a program type can run on a renderer and makes the program through the factory a
 * back end installed. The type code picks the branch: 2 to 8 go to the GLES factory, 23 and 24 to
 * Metal, and the rest give no program. The factories sit in two atomics that start as null. The
 * support check does not look at them, so a type can pass the check and still yield null from
 * creation.
 */
#include "Runtime/Shaders/GpuPrograms/GpuProgram.h"

#include <algorithm>
#include <atomic>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
std::atomic<GpuProgramBackendFactory> s_FactoryGLES{nullptr};
std::atomic<GpuProgramBackendFactory> s_FactoryMetal{nullptr};

enum
{
    kRendererNone = 4,
    kRendererGLES2 = 8,
    kRendererGLES3 = 11,
    kRendererMetal = 16,
    kRendererGLCore = 17,
};

bool IsGlesRenderer(int renderer)
{
    return renderer == kRendererGLES2 || renderer == kRendererGLES3 || renderer == kRendererGLCore;
}

bool GlesCanRun(int programType)
{
    const GlesCaps& gles = GetGraphicsCaps().gles;
    // The clamp bounds the search to ten entries whatever count the capability record holds.
    const int count = std::clamp(gles.programTypeCount, 0, 10);
    return std::find(gles.programTypes, gles.programTypes + count, programType) != gles.programTypes + count;
}

int RealRenderer()
{
    // Without a device the answer is kRendererNone, for which the support check passes every type.
    const GfxDevice* device = PeekRealGfxDevice();
    return device != nullptr ? device->GetRenderer() : kRendererNone;
}
}  // namespace

GpuProgram::GpuProgram()
{
    // -1 marks a channel that has no slot.
    std::fill(channelSlots, channelSlots + kVertexChannelCount, -1);
}

GpuProgram::~GpuProgram() = default;

GpuProgramDummyMetal::~GpuProgramDummyMetal() = default;

GpuProgramCreationParams::GpuProgramCreationParams()
{
    std::fill(channelSlots, channelSlots + kVertexChannelCount, -1);
}

GpuProgramCreationParams::~GpuProgramCreationParams()
{
    // Whoever takes the table must set ownedParameters to null, or it is deleted here as well.
    delete ownedParameters;
}

GpuProgramParameterTable* GpuProgramCreationParams::CreateOwnedParameters()
{
    // A second call frees the first table, so a pointer returned earlier must not be used after
    // it.
    delete ownedParameters;
    ownedParameters = new GpuProgramParameterTable();
    return ownedParameters;
}

void SetGpuProgramFactoryGLES(GpuProgramBackendFactory factory)
{
    s_FactoryGLES.store(factory);
}

void SetGpuProgramFactoryMetal(GpuProgramBackendFactory factory)
{
    s_FactoryMetal.store(factory);
}

int CheckGpuProgramTypeSupport(int programType)
{
    return CheckGpuProgramTypeSupport(programType, RealRenderer());
}

int CheckGpuProgramTypeSupport(int t, int renderer)
{
    if (renderer == kRendererNone)
        return 0;
    // Both tests must hold: type 4 on renderer 11 passes if the device's list of program types
    // contains 4.
    if (t >= kGpuProgramTypeGLFirst && t <= kGpuProgramTypeGLLast)
        return IsGlesRenderer(renderer) && GlesCanRun(t) ? 0 : 1;
    if (t >= 15 && t <= 22)
        return 1;
    if (t == kGpuProgramTypeMetalVertex || t == kGpuProgramTypeMetalFragment)
        return renderer == kRendererMetal ? 0 : 1;
    if (t == 1 || (t >= 9 && t <= 14) || t == 25)
        return 1;
    // Unknown codes pass; the factory reports them.
    return 0;
}

GpuProgram* CreateGpuProgramForType(int programType, const void* code, size_t codeSize, GpuProgramCreationParams& params)
{
    return CreateGpuProgramForType(programType, code, codeSize, params, RealRenderer());
}

GpuProgram* CreateGpuProgramForType(int t, const void* code, size_t codeSize, GpuProgramCreationParams& params,
    int renderer)
{
    if (t >= kGpuProgramTypeGLFirst && t <= kGpuProgramTypeGLLast)
    {
        // Loaded once, so the pointer tested for null is the one called even if another thread
        // installs a factory in between.
        const GpuProgramBackendFactory gles = s_FactoryGLES.load();
        if (!IsGlesRenderer(renderer) || !GlesCanRun(t) || gles == nullptr)
            return nullptr;
        return gles(t, code, codeSize, params);
    }
    if (t >= 15 && t <= 22)
        return nullptr;
    if (t == kGpuProgramTypeMetalVertex || t == kGpuProgramTypeMetalFragment)
    {
        if (renderer != kRendererMetal)
            return nullptr;
        GpuProgram* program = nullptr;
        // An empty vertex program needs no factory; an empty fragment program still goes to the
        // Metal one.
        if (t == kGpuProgramTypeMetalVertex && codeSize == 0)
            program = new GpuProgramDummyMetal();
        else if (const GpuProgramBackendFactory metal = s_FactoryMetal.load())
            program = metal(t, code, codeSize, params);
        if (program == nullptr)
            return nullptr;
        // Set after the back end returns, so these values replace any it chose, and the
        // placeholder gets them too. The GLES branch leaves the channels to its factory.
        program->channelMask = params.channelMask;
        std::copy(params.channelSlots, params.channelSlots + kVertexChannelCount, program->channelSlots);
        return program;
    }
    // These known codes are refused quietly; a code that no branch handles, such as 0, reaches the
    // warning.
    if (t == 1 || (t >= 9 && t <= 12) || t == 25)
        return nullptr;
    WarningString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Zeruz version.");
    return nullptr;
}
