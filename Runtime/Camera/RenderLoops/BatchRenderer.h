// Draws render nodes under one applied shader pass: consecutive (node,
// sub-mesh) pairs that can share the pass state collect into one batch
// handed to the node's batch draw function (dynamic batching or
// instancing); others draw one by one with the node's draw function.
// One instance per pass invocation, used from one thread.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/InstancedDrawing.h"
#include "Runtime/Shaders/InstancingLayout.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class GfxDevice;
class SharedMaterialData;
class ParsedPass;
class Shader;

// Why a pending batch was drawn or a node could not join it.
enum BatchBreakReason : int
{
    kBatchJoins = 0,
    kBatchBreakInstancingFlags = 1,
    kBatchBreakMaterial = 3,
    kBatchBreakPass = 4,
    kBatchBreakNegativeScale = 5,
    kBatchBreakShadowReceiver = 6,
    kBatchBreakLightBlock = 7,
    kBatchBreakPropertyBlock = 12,
    kBatchBreakInstancedProperties = 13,
    kBatchBreakLightmap = 14,
    kBatchBreakProbeOcclusion = 16,
    kBatchBreakSH = 17,
    kBatchBreakBatchGroup = 29,
};

class BatchRenderer
{
public:
    BatchRenderer(const RenderNodeQueue& queue, bool dynamicBatching, int instancing, bool motionVectors);
    ~BatchRenderer();
    BatchRenderer(const BatchRenderer&) = delete;
    BatchRenderer& operator=(const BatchRenderer&) = delete;

    // Applies the pass; answers the pass state (-1 when it could not apply).
    int SetupPass(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex, ParsedPass& pass,
                  int passIndex, uint32_t nodeBatchFlags, bool multiPass, bool probeOcclusion, const void* grabState);
    void Add(uint32_t nodeIndex, uint32_t subMesh);
    // 0 when the node's sub-mesh may join the pending batch, else the reason.
    int CanJoinBatch(const RenderNode& node, uint32_t subMesh);
    void Flush(int reason);
    void DrawSingle(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex, ParsedPass& pass,
                    int passIndex, uint32_t nodeIndex, uint32_t subMesh, const void* grabState, bool probeOcclusion);
    void End() { Flush(0); }

    // A built-in vector written with the batch's knowledge: the pending
    // batch is drawn first when the value changes, unless it is an instanced
    // batch whose layout carries the value per instance (SH, probe
    // occlusion, lightmap scale and offset) and keepInstancedBatch allows it.
    void WriteBuiltinVector(int slot, const float value[4], int reason, bool keepInstancedBatch = true);
    // The objects' LOD cross-fade: a loop starts from no fade, and each
    // object's fade is written only when it differs from the last one's
    // (equivalent fades keep the value and the batch).  Instanced batches
    // carry each instance's own fade, so they stay open.
    void BeginLODFade();
    void SetLODFade(float fade);

    int GetPassState() const { return m_PassState; }
    uint8_t GetPassFlags() const { return m_PassFlags; }
    uint8_t GetBatchFlags() const { return m_BatchFlags; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    bool IsInstancing() const { return m_Instancing; }
    bool InstancingAllowed() const { return m_InstancingAllowed; }
    const DynamicPropertySheet& GetBatchSheet() const { return m_BatchSheet; }
    // Batches and single draws handed to draw functions, for statistics.
    int GetDrawCalls() const { return m_DrawCalls; }

private:
    // The property block a node's sub-mesh draws with: its content key and layout.
    struct NodeProperties
    {
        const ShaderPropertySheet* sheet = nullptr;
        uint32_t key = 0;
        uint32_t layout = 0;
    };
    static NodeProperties NodeData(const RenderNode& node, uint32_t subMesh);
    void MarkProbeOcclusion(bool probeOcclusion);
    bool CarriesPerInstance(int slot) const;
    bool LightmapsNeedOwnBatch(int slot) const;
    bool ApplyBatchProperties();
    void SetupInstancing(PassApplyContext& context, SharedMaterialData& material, const void* const programs[kPassProgramSlots],
                         const GpuProgramParameterTable* const tables[kPassProgramSlots]);
    void AppendInstance(uint32_t nodeIndex, uint32_t subMesh);
    bool DrawInstancedBatch(const RenderNodeDrawEntry* records, int count, uint32_t channelMask);
    void DrawBatch(const RenderNodeDrawEntry* records, int count);
    void ApplyPassCommon(PassApplyContext& context, SharedMaterialData& material, Shader* shader, int subShaderIndex, ParsedPass& pass);

    const RenderNodeQueue& m_Queue;
    GfxDevice& m_Device;
    DynamicPropertySheet m_BatchSheet;
    std::vector<RenderNodeDrawEntry> m_Pending;
    RenderNodeDrawFunction m_CurrentDraw = nullptr;
    RenderNodeBatchDrawFunction m_CurrentBatchDraw = nullptr;
    uint32_t m_CurrentBatchFlags = 0;
    int32_t m_CurrentBatchGroup = 0;
    int m_PassState = -1;
    uint8_t m_PassFlags = 0;
    uint32_t m_CurrentPropertyKey = 0;
    uint32_t m_InstancedLayoutTag = 0;
    uint8_t m_BatchFlags = 0;
    bool m_Instancing = false;
    // The instancing layout of the last instanced pass and the programs it
    // was built for.
    InstancingLayout m_Layout;
    const void* m_LastPrograms[kPassProgramSlots] = {};
    bool m_LayoutBuilt = false;
    std::vector<InstanceRecord> m_InstanceStream;
    bool m_DynamicBatchingAllowed = true;
    bool m_InstancingAllowed = false;
    float m_LastLODFade = 0.0f;
    bool m_MotionVectors = false;
    int m_DrawCalls = 0;
};
