// The device-side form of one compiled shader sub-program, the check that a
// program type can run on the current device, and the factory that makes
// the back end's program for a type.
#pragma once
#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramParameterTable.h"

enum GpuProgramStage : int
{
    kGpuProgramStageUnset = -1,
    kGpuProgramStageVertex = 1,
    kGpuProgramStageFragment = 2,
    kGpuProgramStageLinked = 6,  // one program serving the vertex and the fragment stage
};

// Program type codes as sub-programs store them.
enum GpuProgramType : int
{
    kGpuProgramTypeNone = 0,
    kGpuProgramTypeGLFirst = 2,
    kGpuProgramTypeGLLast = 8,
    kGpuProgramTypeMetalVertex = 23,
    kGpuProgramTypeMetalFragment = 24,
};

class GpuProgram
{
public:
    GpuProgram();
    virtual ~GpuProgram();
    GpuProgram(const GpuProgram&) = delete;
    GpuProgram& operator=(const GpuProgram&) = delete;

    virtual bool IsSupported() const { return !notSupported; }

    int stage = kGpuProgramStageUnset;
    bool notSupported = false;
    bool extraFlag = false;
    int level = 1;
    int channelMask = -1;
    int channelSlots[kVertexChannelCount];
};

// The placeholder for a Metal vertex program without code.
class GpuProgramDummyMetal : public GpuProgram
{
public:
    ~GpuProgramDummyMetal() override;
};

// What creating a sub-program's program hands to the device and reads back.
struct GpuProgramCreationParams
{
    GpuProgramCreationParams();
    ~GpuProgramCreationParams();
    GpuProgramCreationParams(const GpuProgramCreationParams&) = delete;
    GpuProgramCreationParams& operator=(const GpuProgramCreationParams&) = delete;

    // A table of the program's own, kept by this record until taken.
    GpuProgramParameterTable* CreateOwnedParameters();

    GpuProgramParameterTable* ownedParameters = nullptr;
    UsedPropertyNames* usedPropertyNames = nullptr;
    const char* shaderName = nullptr;
    int channelMask = -1;
    int channelSlots[kVertexChannelCount];
    GpuProgramParameterTable parameters;
    uint8_t subProgramData[2][16] = {};
    bool subProgramFlag = false;
};

// The device's program creation carries the creation parameters as its
// opaque parameter pointer.
inline const GpuProgramParameters* AsGpuProgramParameters(GpuProgramCreationParams* params)
{
    return reinterpret_cast<const GpuProgramParameters*>(params);
}
inline GpuProgramCreationParams* AsCreationParams(const GpuProgramParameters* params)
{
    return reinterpret_cast<GpuProgramCreationParams*>(const_cast<GpuProgramParameters*>(params));
}

// The back ends' program constructors; null until a back end installs one.
// The GLES one builds a linked program, the Metal one a program for type
// 23 or 24.
typedef GpuProgram* (*GpuProgramBackendFactory)(int programType, const void* code, size_t codeSize,
    GpuProgramCreationParams& params);
void SetGpuProgramFactoryGLES(GpuProgramBackendFactory factory);
void SetGpuProgramFactoryMetal(GpuProgramBackendFactory factory);

// 0 when a program of the type may be created on the renderer, 1 when not.
// The form without a renderer reads the real device's.
int CheckGpuProgramTypeSupport(int programType);
int CheckGpuProgramTypeSupport(int programType, int renderer);

// The program for the type, or null.
GpuProgram* CreateGpuProgramForType(int programType, const void* code, size_t codeSize, GpuProgramCreationParams& params);
GpuProgram* CreateGpuProgramForType(int programType, const void* code, size_t codeSize, GpuProgramCreationParams& params,
    int renderer);
