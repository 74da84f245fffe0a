// Filling the per-instance constant buffers of an instancing layout and
// issuing the instanced draws: batches of render nodes, a mesh drawn many
// times from a property sheet of per-instance arrays, and the one-instance
// fill of defaults that warm-up uses.  The buffers are filled by jobs; the
// device's upload waits for them.
#pragma once
#include <cstdint>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;

// IEEE half precision from a float: nearest with ties away from zero,
// overflow to infinity, below the smallest denormal to zero; a NaN stays a
// NaN.
uint16_t FloatToInstancedHalf(float value);

// A 16-byte record of the render loop's instance list.
struct InstanceRecord
{
    uint32_t nodeIndex;
    uint32_t subMesh;
    uint32_t unused[2];
};
static_assert(sizeof(InstanceRecord) == 16, "instance records are 16 bytes");

struct InstanceRecordSlots
{
    uint32_t slotsPerInstance = 1;
    uint32_t shOffset = 0;
    uint32_t occlusionOffset = 0;
    uint32_t lightmapOffset = 0;
};
// Which records follow each instance record for the layout's built-ins.
InstanceRecordSlots GetInstanceRecordSlots(uint32_t builtinMask);

struct NodeInstancingContext
{
    uint32_t noMergeMask = 0;
    const InstanceRecord* instances = nullptr;
    uint32_t instanceRecordCount = 0;
    InstanceRecordSlots slots;
    const RenderNode* nodes = nullptr;
};

enum SheetProbeGiven : uint32_t
{
    kSheetProbeSHA = 1,
    kSheetProbeSHB = 2,
    kSheetProbeOcclusion = 4,
};

class SheetInstancingContext
{
public:
    // Without probe data: the default ambient coefficients, no occlusion.
    SheetInstancingContext();
    SheetInstancingContext(const ShaderPropertySheet* sheet, const ShaderVector4f* shA, const ShaderVector4f* shB,
        const ShaderVector4f* occlusion, int occlusionChannel);
    SheetInstancingContext(const SheetInstancingContext& other);
    SheetInstancingContext& operator=(const SheetInstancingContext& other);
    ~SheetInstancingContext();

    uint32_t noMergeMask = 0x1004;
    const ShaderPropertySheet* instanceSheet = nullptr;
    ShaderVector4f sh[7];
    ShaderVector4f occlusion = {0, 0, 0, 0};
    int32_t occlusionChannel = 0;
    uint32_t given = 0;
};

void WriteNodeInstances(const InstancedPropertyEntry* entries, uint32_t entryCount, uint32_t groupMask, void* const* memory,
    uint32_t first, uint32_t count, const ShaderPropertySheet* material, const NodeInstancingContext& context);
void WriteSheetInstances(const InstancedPropertyEntry* entries, uint32_t entryCount, uint32_t groupMask, void* const* memory,
    uint32_t first, uint32_t count, const ShaderPropertySheet* material, const SheetInstancingContext& context);

// Sizes and binds the buffers for n instances and has the device provide
// their memory.
void PrepareInstanceBuffers(const InstancingLayout& layout, GfxDevice& device, void** memory, ConstantBufferHandle* keys,
    int* sizes, uint32_t n);

// Where the draws' fill jobs are handed to the node queue's waiters.
typedef void (*AddFillJobFunction)(void* userData, const JobWaitHandle& job);

struct InstancedNodeDrawArgs
{
    PrepareInstancedGeometryFunction prepareGeometry = nullptr;
    void* geometryUserData = nullptr;
    AddFillJobFunction addFillJob = nullptr;
    void* fillJobUserData = nullptr;
};

void DrawInstancedNodes(GfxDevice& device, const InstancingLayout& layout, const RenderNode* nodes,
    const InstanceRecord* records, uint32_t recordCount, const InstancedNodeDrawArgs& args);

// The instance count is the length of the sheet's "zeruz_ObjectToWorldArray".
void DrawInstancedFromSheet(GfxDevice& device, const InstancingLayout& layout, const ShaderPropertySheet& instanceSheet,
    const ShaderVector4f* shA, const ShaderVector4f* shB, const ShaderVector4f* occlusion, int occlusionChannel,
    const RenderNodeMesh& mesh, int subMesh);

bool FillInstancingDefaults(GfxDevice& device, const InstancingLayout& layout);

// Names interned once: "zeruz_BaseInstanceID" and the matrix array.
FastPropertyName GetBaseInstanceIDName();
