// Execution of a command buffer against the main-thread device: the state
// prepared from the buffer's lists, the stream interpreted in place, and the
// device state the commands touched put back.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/MeshRenderNodes.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferState.h"
#include "Runtime/Graphics/CommandBuffer/ImageFilters.h"
#include "Runtime/Graphics/CommandBuffer/ProceduralDraws.h"
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/GraphicsHelper.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogMessageOnce.h"

namespace
{
constexpr int kCommandBufferLogError = 256;    // once, error
constexpr int kCommandBufferLogWarning = 512;  // once, warning
constexpr int kCommandKeywordInstancing = 25;
constexpr int kCommandKeywordProceduralInstancing = 26;

// Optional hook that Prepare calls to fill the built-in texture slots for the current camera.
// While it is null, Prepare itself sets just the camera target and the current active slot.
CommandBufferBuiltinTexturesQuery s_BuiltinTexturesQuery = nullptr;
// A count and not a flag, so an execution started inside another one does not end the outer one's
// state when it finishes. Run raises and lowers it, and does neither for an empty stream.
int s_ExecutingCommandBuffers = 0;

void CommandBufferLogOnce(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CommandBufferLogOnce(int mode, const char* format, ...)
{
    // Text beyond 1023 characters is cut, as vsnprintf writes its terminator inside the array. The
    // format attribute on the declaration lets the compiler check the arguments against the format
    // string.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    LogMessageOnce(text, mode, 0);
}

template<class T>
T* CommandObjectOf(int32_t instanceID)
{
    // Instance ID 0 stands for no object and is answered without a lookup. The dynamic_cast below
    // turns an object of another type into null, so callers have a single case to test.
    if (instanceID == 0)
        return nullptr;
    return dynamic_cast<T*>(Object::IDToPointer(instanceID));
}

void SetGlobalTextureOf(ShaderPropertySheet& sheet, int32_t nameID, const Object* texture)
{
    // A null texture is stored as ID 0, so the property is written in either case and does not
    // keep the value of an earlier command.
    CommandSheetSetTexture(sheet, nameID, texture != nullptr ? texture->GetInstanceID() : 0);
}

Matrix4x4f CommandMatrix(const float m[16])
{
    Matrix4x4f out;
    // The 16 floats are taken in recorded order with no transpose, so a record must hold its
    // matrix in the layout of m_Data.
    std::memcpy(out.m_Data, m, sizeof(out.m_Data));
    return out;
}

// The passes a draw command applies: every pass for -1, one valid pass, or
// none (with the error) for a pass out of range.
bool CommandPassRange(int pass, int passCount, const char* commandName, int& first, int& last)
{
    // For a material with three passes, -1 gives 0 to 2, pass 1 gives 1 to 1, and pass 3 logs and
    // returns false. With no passes at all, -1 gives first 0 and last -1, so the callers' loops,
    // which run while pass <= last, do nothing.
    if (pass == -1)
    {
        first = 0;
        last = passCount - 1;
        return true;
    }
    if (pass < 0 || pass >= passCount)
    {
        CommandBufferLogOnce(kCommandBufferLogError, "RenderingCommandBuffer: invalid pass index %i in %s", pass, commandName);
        return false;
    }
    first = last = pass;
    return true;
}

// Saved device state an execution puts back.
struct CommandBufferSavedDeviceState
{
    float depthBias = 0.0f, slopeBias = 0.0f;
    bool scissorEnabled = false;
    RectInt scissor;
    Matrix4x4f view, world, projection;
    int targetCount = 0;
    RenderSurfaceBase* colors[kMaxColorRenderTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    // Read slot by slot next to the surfaces; slots at or beyond the active target count stay
    // null.
    RenderTexture* textures[kMaxColorRenderTargets] = {};
    int cubeFace = -1;
};

// One object executes one buffer. Run saves the device state, then takes the commands from the
// stream one at a time: Read checks that a record fits and moves the position on, and Perform
// casts it to the type of its kind and does the work, often through a Do method. Those methods
// turn the indices in a record into objects through m_State, which must have been prepared for the
// same buffer and node queue. At the end Restore puts the device state back, guided by what the
// commands marked on the way.
class CommandStreamExecutor
{
public:
    CommandStreamExecutor(RenderingCommandBuffer& buffer, CommandBufferState& state, PassApplyContext& shaderState, RenderNodeQueue& nodes,
                          int32_t asyncQueue)
        : m_Buffer(buffer), m_State(state), m_Shader(shaderState), m_Nodes(nodes), m_Device(GetGfxDevice()), m_AsyncQueue(asyncQueue)
    {
    }

    void Run(uint32_t flags);

private:
    template<class Record>
    bool Read(size_t& position, const Record*& out, size_t payloadElement, size_t& payloadBytes);
    void Perform(int kind, const uint8_t* record, size_t payloadBytes);
    ShaderPropertySheet& Globals();
    void Restore();
    // A command that binds other render targets has to call this, or Restore leaves its targets
    // bound after the buffer has ended.
    void MarkTargetChanged() { m_TargetChanged = true; }

    void DoDrawRenderer(const rcmd::DrawRenderer& r);
    void DoDrawMesh(const rcmd::DrawMesh& r);
    // The last two numbers change meaning with indirect: vertex count and instance count for a
    // direct draw, compute buffer ID and argument offset for an indirect one.
    void DoDrawProcedural(const float matrix[16], int32_t materialIndex, int pass, int32_t propertyBlock, const char* name, bool indirect,
                          int topology, int a, int b);
    // A non-null pointer to this struct selects the indirect draw. Its buffer may still be null,
    // which is how a negative offset is passed on.
    struct IndirectArguments
    {
        GfxBuffer* buffer;
        uint32_t offset;
    };
    void DoDrawMeshInstances(int32_t nodeEntry, int32_t materialIndex, int pass, int subMesh, int32_t propertyBlock, const IndirectArguments* indirect);
    void DoSetRenderTarget(const rcmd::SetRenderTarget& r);
    void DoSetRenderTargetMulti(const rcmd::SetRenderTargetMulti& r);
    void DoBlit(const rcmd::Blit& r);
    void DoGetTemporaryRT(const rcmd::GetTemporaryRT& r);
    void DoReleaseTemporaryRT(int32_t nameID);
    void DoSetGlobalTexture(const rcmd::SetGlobalTexture& r);
    void DoPluginCustomBlit(const rcmd::IssuePluginCustomBlit& r);
    void DoPluginTextureUpdate(const rcmd::IssuePluginCustomTextureUpdate& r);
    void DoCopyTexture(const rcmd::CopyTexture& r);
    void DoConvertTexture(const rcmd::ConvertTexture& r);
    void DoResolveAntiAliasedSurface(const rcmd::ResolveAntiAliasedSurface& r);
    void DoReadbackBuffer(const rcmd::RequestAsyncReadbackBuffer& r);
    void DoReadbackTexture(const rcmd::RequestAsyncReadbackTexture& r);
    void ApplyPropertyBlock(int32_t index);
    bool ResolveTarget(const RenderTargetIdentifier& id, bool targetList, const char* context, Texture*& texture);

    // The executor owns none of the objects it refers to. ExecuteCommandBuffer keeps it in an
    // inner scope, so it is gone before the state it refers to is ended and deleted.
    RenderingCommandBuffer& m_Buffer;
    CommandBufferState& m_State;
    PassApplyContext& m_Shader;
    RenderNodeQueue& m_Nodes;
    GfxDevice& m_Device;
    int32_t m_AsyncQueue;
    CommandBufferSavedDeviceState m_Saved;
    bool m_TargetChanged = false;
    bool m_ScissorTouched = false;
    // The one shadow map whose filter mode was changed, with the old mode in the next field. Null
    // means that there is no filter to put back.
    RenderTexture* m_ShadowMap = nullptr;
    int m_ShadowMapFilter = 0;
};

ShaderPropertySheet& CommandStreamExecutor::Globals()
{
    return CommandGlobalsOf(m_Shader);
}

// A record is read only when it lies wholly inside the stream: a record that
// would run past the end stops the loop as an unknown command does.
template<class Record>
bool CommandStreamExecutor::Read(size_t& position, const Record*& out, size_t payloadElement, size_t& payloadBytes)
{
    const size_t size = m_Buffer.GetStreamSize();
    // A record starts at its own alignment and not right behind its kind. With the position at 4
    // and an alignment of 8 it starts at 8, and in a stream of 40 bytes it then fits if it takes
    // at most 32. Whatever writes the stream has to place records by the same rule, or this
    // command and those after it are misread.
    const size_t at = AlignStreamPosition(position, RenderCommandRecordAlignment<Record>());
    const size_t recordSize = RenderCommandRecordSize<Record>();
    // The first test must come first: these are unsigned sizes, and if the padding ran past the
    // end, size - at would wrap to a huge number and seem to leave room.
    if (at > size || size - at < recordSize)
        return false;
    // Points into the stream without a copy, so the buffer's bytes must neither move nor change
    // until Perform has returned.
    out = reinterpret_cast<const Record*>(m_Buffer.GetStreamData() + at);
    payloadBytes = 0;
    if (payloadElement != 0)
    {
        // Only the two record types below say how much data follows them. Another type with a
        // payload needs its own branch here; without one its count stays 0 and its data would be
        // read as the next command. A count of 3 with elements of 16 bytes gives a payload of 48.
        int32_t count = 0;
        if constexpr (std::is_same_v<Record, rcmd::SetComputeParamData>)
            count = out->byteCount;
        else if constexpr (std::is_same_v<Record, rcmd::SetGlobalArray>)
            count = out->count;
        // Tested before the cast, which would turn a negative count into an enormous unsigned one.
        if (count < 0)
            return false;
        payloadBytes = static_cast<size_t>(count) * payloadElement;
        // This subtraction cannot wrap, because the test above has shown that the record itself
        // fits.
        if (size - at - recordSize < payloadBytes)
            return false;
    }
    // The caller's position moves only on success, past the record and its payload together. Run
    // aligns it again before it reads the next kind.
    position = at + recordSize + payloadBytes;
    return true;
}

void CommandStreamExecutor::Run(uint32_t flags)
{
    const uint8_t* data = m_Buffer.GetStreamData();
    const size_t size = m_Buffer.GetStreamSize();
    // Returns before anything is saved, counted or switched, so an empty buffer makes no state
    // calls on the device.
    if (size == 0)
        return;
    // Save what the commands may change.
    m_Device.GetGlobalDepthBias(&m_Saved.depthBias, &m_Saved.slopeBias);
    m_Saved.scissorEnabled = m_Device.IsScissorEnabled();
    m_Saved.scissor = m_Device.GetScissorRect();
    m_Saved.view = m_Device.GetViewMatrix();
    m_Saved.world = m_Device.GetWorldMatrix();
    m_Saved.projection = m_Device.GetProjectionMatrix();
    // The surfaces and the render textures are saved separately, because SetActiveSurfaces wants
    // both when Restore binds the old targets again.
    m_Saved.targetCount = m_Device.GetActiveRenderTargets(m_Saved.colors, &m_Saved.depth);
    for (int i = 0; i < kMaxColorRenderTargets && i < m_Saved.targetCount; ++i)
        m_Saved.textures[i] = RenderTexture::GetActive(i);
    m_Saved.cubeFace = m_Device.GetCurrentCubeFace();
    ++s_ExecutingCommandBuffers;
    // The queue is switched after the state has been read and switched back before Restore, so the
    // restoring calls are made with the ordinary queue selected.
    if (m_AsyncQueue != kAsyncQueueNone)
        m_Device.SetCommandQueueKind(m_AsyncQueue);

    size_t position = 0;
    // Serves the log messages only; a previous command of -1 there means that the reported command
    // was the first one.
    int previous = -1;
    while (position < size)
    {
        // A payload counted in bytes can end off a four-byte boundary. A position of 30 moves up
        // to 32, where the next kind begins.
        position = AlignStreamPosition(position, 4);
        int32_t kind = -1;
        bool known = size - position >= sizeof(int32_t);
        if (known)
        {
            std::memcpy(&kind, data + position, sizeof(kind));
            position += sizeof(kind);
            known = kind >= 0 && kind < kRenderCommandKindCount;
        }
        const uint8_t* record = nullptr;
        size_t payloadBytes = 0;
        if (known)
        {
            switch (kind)
            {
// Expands to one case for each entry of the command list, pairing a kind with its record type and
// the size of one payload element. An entry added to the list is thereby read here, but it also
// needs a case in Perform, whose default does nothing.
#define ZERUZ_RCMD_READ(k, Name, Record, element)                                                     \
    case k:                                                                                           \
    {                                                                                                 \
        const Record* typed = nullptr;                                                                \
        known = Read<Record>(position, typed, element, payloadBytes);                                 \
        record = reinterpret_cast<const uint8_t*>(typed);                                             \
        break;                                                                                        \
    }
                ZERUZ_RENDER_COMMANDS(ZERUZ_RCMD_READ)
#undef ZERUZ_RCMD_READ
                default: known = false; break;
            }
        }
        // The length of an unknown record is not known either, so the start of the next command
        // cannot be found and the loop has to stop. A record that does not fit ends here too and
        // is reported with its real kind. Breaking out, and not returning, still lets the code
        // below reset the queue, lower the count and restore the device.
        if (!known)
        {
            CommandBufferLogOnce(kCommandBufferLogError, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind, previous,
                                 m_Buffer.GetName());
            break;
        }
        Perform(kind, record, payloadBytes);
        if (m_AsyncQueue != kAsyncQueueNone)
        {
            // Bit n stands for command kind n: kind 6 is on the list and kind 5 is not. The test
            // only reports, as the command has already been performed by this point. The shift
            // works for kind numbers below 64, so a higher kind would need another form of this
            // set.
            static constexpr uint64_t kAsyncSafeKinds = (1ull << 6) | (1ull << 7) | (1ull << 8) | (1ull << 9) | (1ull << 10) | (1ull << 19) |
                                                        (1ull << 37) | (1ull << 38) | (1ull << 39) | (1ull << 40) | (1ull << 41);
            if ((kAsyncSafeKinds & (1ull << kind)) == 0)
                CommandBufferLogOnce(kCommandBufferLogError,
                                     "Command buffer %s contains at least one command (command type: %d) that is not suitable to be executed in "
                                     "async compute: (previous command: %d)",
                                     m_Buffer.GetName(), kind, previous);
        }
        previous = kind;
    }
    if (m_AsyncQueue != kAsyncQueueNone)
        m_Device.SetCommandQueueKind(kAsyncQueueNone);
    --s_ExecutingCommandBuffers;
    // Bit 0 of the flags leaves the device as the last command left it, including a shadow map's
    // changed filter mode. Attached event buffers run with flags 0 and are therefore restored. The
    // count is lowered first, so during Restore this execution is no longer counted as running.
    if ((flags & 1u) == 0)
        Restore();
}

// Puts back what Run saved. Targets, scissor and shadow filter are restored only if a command
// touched them; the depth bias and the three matrices are set without such a test. Values that
// commands wrote to the global property sheet are not part of this and stay set for later
// rendering.
void CommandStreamExecutor::Restore()
{
    if (m_ShadowMap != nullptr)
        m_ShadowMap->SetFilterMode(m_ShadowMapFilter);
    if (m_TargetChanged)
    {
        if (m_Saved.targetCount <= 1)
            RenderTexture::SetActiveSurfaces(m_Saved.targetCount, m_Saved.colors, m_Saved.depth, m_Saved.textures[0], 0, m_Saved.cubeFace, 0, 0);
        else
            RenderTexture::SetActiveSurfaces(m_Saved.targetCount, m_Saved.colors, m_Saved.depth, m_Saved.textures[0], 0, m_Saved.cubeFace, 0, 0);
    }
    m_Device.SetGlobalDepthBias(m_Saved.depthBias, m_Saved.slopeBias);
    if (m_ScissorTouched)
    {
        // The saved rectangle matters only if the scissor was on before; otherwise the test is
        // switched off again, whatever rectangle a command left.
        if (m_Saved.scissorEnabled)
            m_Device.SetScissorRect(m_Saved.scissor);
        else
            m_Device.DisableScissor();
    }
    m_Device.SetProjectionMatrix(m_Saved.projection);
    m_Device.SetViewMatrix(m_Saved.view);
    m_Device.SetWorldMatrix(m_Saved.world);
}

void CommandStreamExecutor::ApplyPropertyBlock(int32_t index)
{
    // An index outside the list, such as -1, or an empty slot applies nothing, so draws can pass
    // their block index on without a test of their own.
    const dynamic_array<const ShaderPropertySheet*>& blocks = m_Buffer.GetPropertyBlocks();
    if (index >= 0 && static_cast<size_t>(index) < blocks.size() && blocks[static_cast<size_t>(index)] != nullptr)
        m_Device.ApplyShaderPropertiesCopied(*blocks[static_cast<size_t>(index)]);
}

bool CommandStreamExecutor::ResolveTarget(const RenderTargetIdentifier& id, bool targetList, const char* context, Texture*& texture)
{
    // The record's list index gives a first candidate, taken from the target textures or from the
    // more general texture objects. GetAndCheckRT then keeps it or replaces it with a built-in or
    // temporary texture. True with a null texture is a valid outcome, which the render target
    // commands take as the back buffer.
    texture = nullptr;
    if (targetList)
        texture = m_State.GetTargetTexture(id.listIndex);
    else
        texture = dynamic_cast<Texture*>(m_State.GetTextureObject(id.listIndex));
    return m_State.GetAndCheckRT(id.builtinType, id.nameID, context, texture);
}

void CommandStreamExecutor::DoDrawRenderer(const rcmd::DrawRenderer& r)
{
    const int32_t nodeIndex = m_State.GetNodeIndex(r.nodeEntry);
    Material* material = m_State.GetMaterial(r.materialIndex);
    // The node index is -1 when Prepare turned the draw entry down, and the material is null when
    // its ID led to none. Either way the command is skipped and the rest of the buffer still runs.
    if (nodeIndex < 0 || material == nullptr)
        return;
    RenderNode& node = m_Nodes.nodes[static_cast<size_t>(nodeIndex)];
    m_Device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
    // The scope object lives until the method returns, so every pass below is applied while the
    // material's keywords are in effect.
    CommandKeywordScope keywords(m_Shader, m_State.GetMaterialData(r.materialIndex));
    int subMesh = r.subMeshIndex;
    // The clamp must come before the static batch offset is added, as the count refers to the
    // node's own sub-meshes. With 2 sub-meshes, a request for 5 and a batch start of 4, the index
    // becomes 1 and then 5. A count of 0 skips the clamp.
    if (node.subMeshCount != 0 && node.subMeshCount <= subMesh)
        subMesh = node.subMeshCount - 1;
    subMesh += node.staticBatchFirstSubMesh;
    int first = 0, last = -1;
    if (!CommandPassRange(r.pass, CommandMaterialPassCount(*material), "DrawRenderer", first, last))
        return;
    Shader* shader = m_State.GetShader(r.materialIndex);
    for (int pass = first; pass <= last; ++pass)
    {
        const int channels = CommandMaterialSetPass(*material, pass, m_Shader, shader);
        // A negative channel mask means that the pass was not set up. Only that pass is left out,
        // and the loop goes on with the next one.
        if (channels < 0)
            continue;
        if (node.draw != nullptr)
            node.draw(m_Nodes, static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(channels), subMesh);
    }
}

void CommandStreamExecutor::DoDrawMesh(const rcmd::DrawMesh& r)
{
    const int32_t nodeIndex = m_State.GetNodeIndex(r.nodeEntry);
    Material* material = m_State.GetMaterial(r.materialIndex);
    if (nodeIndex < 0 || material == nullptr)
        return;
    // The position comes from the command and not from the node, since Prepare builds the node
    // from the mesh alone. The transform type has to be worked out from the same matrix.
    const Matrix4x4f matrix = CommandMatrix(r.matrix);
    m_Device.SetWorldMatrixAndType(matrix, ComputeCommandTransformType(matrix));
    CommandKeywordScope keywords(m_Shader, m_State.GetMaterialData(r.materialIndex));
    int first = 0, last = -1;
    if (!CommandPassRange(r.pass, CommandMaterialPassCount(*material), "DrawMesh", first, last))
        return;
    Shader* shader = m_State.GetShader(r.materialIndex);
    for (int pass = first; pass <= last; ++pass)
    {
        const int channels = CommandMaterialSetPass(*material, pass, m_Shader, shader);
        if (channels < 0)
            continue;
        // Applied after the pass and again for each pass, so the block's values are the last ones
        // handed to the device before the draw.
        ApplyPropertyBlock(r.propertyBlock);
        DrawMeshRenderNode(m_Nodes, static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(channels), r.subMeshIndex);
    }
}

void CommandStreamExecutor::DoDrawProcedural(const float matrix[16], int32_t materialIndex, int pass, int32_t propertyBlock, const char* name,
                                             bool indirect, int topology, int a, int b)
{
    Material* material = m_State.GetMaterial(materialIndex);
    // Unlike the mesh draws, this one has no render node to look up; it needs the material and its
    // shared data.
    if (material == nullptr || m_State.GetMaterialData(materialIndex) == nullptr)
        return;
    m_Device.SetWorldMatrixAndType(CommandMatrix(matrix), 1);
    CommandKeywordScope keywords(m_Shader, m_State.GetMaterialData(materialIndex));
    int first = 0, last = -1;
    if (!CommandPassRange(pass, CommandMaterialPassCount(*material), name, first, last))
        return;
    Shader* shader = m_State.GetShader(materialIndex);
    for (int p = first; p <= last; ++p)
    {
        if (CommandMaterialSetPass(*material, p, m_Shader, shader) < 0)
            continue;
        ApplyPropertyBlock(propertyBlock);
        // For an indirect draw, a holds the compute buffer ID that Perform passed as an int and b
        // the offset of the arguments. The cast back to unsigned gives the original ID, even one
        // above the largest int.
        if (indirect)
            DrawProceduralIndirect(topology, ResolveCommandComputeBuffer(static_cast<uint32_t>(a)), static_cast<uint32_t>(b));
        else
            DrawProcedural(topology, a, b);
    }
}

// Instanced draws of a node's mesh: with the property block's instances, or
// (with arguments) as many as a compute buffer says, placed by the shader.
void CommandStreamExecutor::DoDrawMeshInstances(int32_t nodeEntry, int32_t materialIndex, int pass, int subMesh, int32_t propertyBlock,
                                                const IndirectArguments* indirect)
{
    const int32_t nodeIndex = m_State.GetNodeIndex(nodeEntry);
    Material* material = m_State.GetMaterial(materialIndex);
    if (nodeIndex < 0 || material == nullptr)
        return;
    // The pass is checked before any keyword is switched, so a bad index leaves the keywords as
    // they were. This method sets no world matrix of its own.
    int first = 0, last = -1;
    if (!CommandPassRange(pass, CommandMaterialPassCount(*material), indirect != nullptr ? "DrawMeshInstancedIndirect" : "DrawMeshInstanced", first,
                          last))
        return;
    CommandKeywordScope keywords(m_Shader, m_State.GetMaterialData(materialIndex));
    // The keywords are switched before the loop, so that each pass is set up with them in force.
    // An indirect draw turns the procedural one on; a direct draw turns the instancing one on and
    // the procedural one off, in case an earlier draw left it on.
    if (indirect != nullptr)
        CommandSetKeyword(m_Shader, kCommandKeywordProceduralInstancing, true);
    else
    {
        CommandSetKeyword(m_Shader, kCommandKeywordInstancing, true);
        CommandSetKeyword(m_Shader, kCommandKeywordProceduralInstancing, false);
    }
    Shader* shader = m_State.GetShader(materialIndex);
    RenderNode& node = m_Nodes.nodes[static_cast<size_t>(nodeIndex)];
    for (int p = first; p <= last; ++p)
    {
        const int channels = CommandMaterialSetPass(*material, p, m_Shader, shader);
        if (channels < 0)
            continue;
        // The per-instance values sit in the property block; without an
        // instancing batch builder the instances draw with the block's values.
        ApplyPropertyBlock(propertyBlock);
        // The indirect path draws the mesh node directly with the caller's argument buffer, while
        // the other path goes through the node's own draw function and draws nothing if there is
        // none.
        if (indirect != nullptr)
            DrawMeshRenderNodeIndirect(m_Nodes, static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(channels), subMesh, indirect->buffer,
                                       indirect->offset);
        else if (node.draw != nullptr)
            node.draw(m_Nodes, static_cast<uint32_t>(nodeIndex), static_cast<uint32_t>(channels), subMesh);
    }
}

void CommandStreamExecutor::DoSetRenderTarget(const rcmd::SetRenderTarget& r)
{
    Texture* texture = nullptr;
    // A target that cannot be resolved has already been logged, and the targets bound so far stay
    // in use.
    if (!ResolveTarget(r.target, true, "SetRenderTarget", texture))
        return;
    RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
    // The surfaces are asked for just below, so a render texture that has not been created yet is
    // created first.
    if (target != nullptr && !target->IsCreated())
        target->Create();
    RenderTargetSetup setup;
    setup.colorCount = 1;
    // A null target stands for the screen, so colour and depth both come from the back buffer.
    setup.color[0] = target != nullptr ? target->GetColorSurface() : m_Device.GetBackBufferColorSurface();
    setup.depth = target != nullptr ? target->GetDepthSurface() : m_Device.GetBackBufferDepthSurface();
    setup.mipLevel = r.mipLevel;
    setup.cubemapFace = r.cubeFace;
    setup.depthSlice = r.depthSlice;
    setup.colorLoadAction[0] = r.colorLoad == 2 ? 2 : kLoadActionLoad;
    setup.colorStoreAction[0] = r.colorStore == 3 ? 3 : kStoreActionStore;
    setup.depthLoadAction = r.depthLoad == 2 ? 2 : kLoadActionLoad;
    setup.depthStoreAction = r.depthStore == 3 ? 3 : kStoreActionStore;
    RenderTexture::SetActiveSurfaces(1, setup.color, setup.depth, target, r.mipLevel, r.cubeFace, r.depthSlice, 0);
    MarkTargetChanged();
}

void CommandStreamExecutor::DoSetRenderTargetMulti(const rcmd::SetRenderTargetMulti& r)
{
    // Brings the count into 1 to 8, the size of the surface array: 0 becomes 1 and 12 becomes 8.
    const int count = r.colorCount < 1 ? 1 : r.colorCount > 8 ? 8 : r.colorCount;
    RenderSurfaceBase* colors[8] = {};
    RenderTexture* first = nullptr;
    for (int i = 0; i < count; ++i)
    {
        RenderTargetIdentifier id{r.listIndices[i], r.builtinTypes[i], r.nameIDs[i]};
        Texture* texture = nullptr;
        // Nothing is bound until each colour and the depth have been resolved, so one missing
        // texture leaves the previous set of targets complete instead of mixing old and new.
        if (!ResolveTarget(id, true, "SetRenderTarget color buffer", texture))
            return;
        RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
        if (target != nullptr && !target->IsCreated())
            target->Create();
        colors[i] = target != nullptr ? target->GetColorSurface() : m_Device.GetBackBufferColorSurface();
        // SetActiveSurfaces takes one render texture besides the surfaces, and the first colour
        // target supplies it; null here means that slot 0 is the back buffer.
        if (i == 0)
            first = target;
    }
    // Depth has an identifier of its own and may belong to another texture than the colours, so it
    // is resolved and created separately.
    Texture* depthTexture = nullptr;
    if (!ResolveTarget(r.depth, true, "SetRenderTarget depth buffer", depthTexture))
        return;
    RenderTexture* depthTarget = dynamic_cast<RenderTexture*>(depthTexture);
    if (depthTarget != nullptr && !depthTarget->IsCreated())
        depthTarget->Create();
    RenderSurfaceBase* depth = depthTarget != nullptr ? depthTarget->GetDepthSurface() : m_Device.GetBackBufferDepthSurface();
    RenderTexture::SetActiveSurfaces(count, colors, depth, first, r.mipLevel, r.cubeFace, r.depthSlice, 0);
    MarkTargetChanged();
}

void CommandStreamExecutor::DoBlit(const rcmd::Blit& r)
{
    // A texture recorded by list index wins; the built-in type and name are tried only when there
    // is none. A source that cannot be resolved ends up null and the blit still goes ahead,
    // whereas an unresolved destination ends the command.
    Texture* source = dynamic_cast<Texture*>(m_State.GetTextureObject(r.source.listIndex));
    if (source == nullptr)
    {
        if (r.source.builtinType == kBuiltinRTCurrentActive)
            source = RenderTexture::GetActive(0);
        else if (!m_State.GetAndCheckRT(r.source.builtinType, r.source.nameID, "Blit source", source))
            source = nullptr;
    }
    Texture* destinationTexture = m_State.GetTargetTexture(r.destination.listIndex);
    if (!m_State.GetAndCheckRT(r.destination.builtinType, r.destination.nameID, "Blit destination", destinationTexture))
        return;
    RenderTexture* destination = dynamic_cast<RenderTexture*>(destinationTexture);
    Material* material = m_State.GetMaterial(r.materialIndex);
    // A blit into the current active target leaves out the flag that binds the destination,
    // because that target is bound already. The main texture flag is added only when there is a
    // source and the material has a _MainTex property to receive it.
    uint32_t flags = r.destination.builtinType != kBuiltinRTCurrentActive ? kBlitSetRenderTarget : 0u;
    if (source != nullptr && material != nullptr && CommandMaterialHasProperty(*material, "_MainTex"))
        flags |= kBlitBindMainTex;
    // The slice is 0 in the ordinary case. Drawing into the current target keeps the slice that is
    // bound now. It becomes -1 only if both textures have dimension 5 and the destination's
    // vrUsage is 2, the value that DoGetTemporaryRT sets when single-pass stereo is on.
    int depthSlice = 0;
    if (r.destination.builtinType == kBuiltinRTCurrentActive)
        depthSlice = m_Device.GetCurrentDepthSlice();
    else if (source != nullptr && destination != nullptr && source->GetDimension() == 5 && destination->GetDimension() == 5 &&
             destination->GetRenderTextureDesc().vrUsage == 2)
        depthSlice = -1;
    // The recorded scale and offset go to the plain blit. The material blit gets a scale of 1 and
    // an offset of 0.
    if (material == nullptr)
        ImageFilters::Blit(m_Shader, source, destination, depthSlice, r.scale, r.offset, flags);
    else
    {
        static const float kUnitScale[2] = {1.0f, 1.0f};
        static const float kZeroOffset[2] = {0.0f, 0.0f};
        ImageFilters::BlitWithMaterial(m_Shader, source, destination, depthSlice, *material, "(Unknown material)", m_State.GetShader(r.materialIndex),
                                       r.pass, flags, -1, kUnitScale, kZeroOffset);
    }
    MarkTargetChanged();
}

void CommandStreamExecutor::DoGetTemporaryRT(const rcmd::GetTemporaryRT& r)
{
    // The record holds the description as raw words, which AddGetTemporaryRT copied in. If the two
    // sizes drifted apart, the copies would be cut short or run over, so the build stops instead.
    static_assert(sizeof(RenderTextureDesc) == sizeof(r.desc), "the record carries the description word for word");
    RenderTextureDesc desc;
    std::memcpy(&desc, r.desc, sizeof(desc));
    // The stereo mode is read when the buffer runs and not when it is recorded, so one buffer
    // works in both modes. The recorded vrUsage is overwritten either way.
    if (r.followStereo != 0)
        desc.vrUsage = m_Device.GetSinglePassStereo() != 0 ? 2 : 0;
    RenderTexture* texture = GetRenderBufferManager().GetTextures().GetTempBuffer(desc);
    // With no texture to be had, no pair is stored, so later commands that use the name are told
    // that it was not found.
    if (texture == nullptr)
        return;
    if (!texture->IsCreated())
        texture->Create();
    texture->SetFilterMode(r.filterMode);
    // The pair lets later commands in the buffer find the texture by name, and the global property
    // of the same name lets shaders sample it. A second request for a name adds another pair, and
    // searches stop at the first match in the list.
    m_State.GetTemporaries().push_back(TempRenderTexturePair{r.nameID, texture});
    SetGlobalTextureOf(Globals(), r.nameID, texture);
}

void CommandStreamExecutor::DoReleaseTemporaryRT(int32_t nameID)
{
    dynamic_array<TempRenderTexturePair>& list = m_State.GetTemporaries();
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].nameID != nameID)
            continue;
        if (list[i].texture != nullptr)
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(list[i].texture);
        // The last pair fills the gap, so removal needs no shifting but the order of the list is
        // not kept. One call gives back one texture; a name that is not in the list is ignored.
        list[i] = list.back();
        list.pop_back();
        return;
    }
}

void CommandStreamExecutor::DoSetGlobalTexture(const rcmd::SetGlobalTexture& r)
{
    Object* object = m_State.GetTextureObject(r.texture.listIndex);
    // Type -1 means that the listed object is used as it is, and a null object writes ID 0. With
    // any other type the identifier is resolved, and if that fails the property keeps its earlier
    // value.
    if (r.texture.builtinType != -1)
    {
        Texture* texture = dynamic_cast<Texture*>(object);
        if (!m_State.GetAndCheckRT(r.texture.builtinType, r.texture.nameID, "SetGlobalTexture", texture))
            return;
        object = texture;
    }
    SetGlobalTextureOf(Globals(), r.nameID, object);
}

void CommandStreamExecutor::DoPluginCustomBlit(const rcmd::IssuePluginCustomBlit& r)
{
    // These identifiers carry instance IDs, not indices into the prepared lists, so they are
    // looked up directly. The built-in type and the name are tried only when no texture has that
    // ID.
    Texture* source = CommandObjectOf<Texture>(r.source.instanceID);
    if (source == nullptr && !m_State.GetAndCheckRT(r.source.builtinType, r.source.nameID, "Plugin Custom Blit Source", source))
        source = nullptr;
    Texture* destination = CommandObjectOf<Texture>(r.destination.instanceID);
    if (destination == nullptr &&
        !m_State.GetAndCheckRT(r.destination.builtinType, r.destination.nameID, "Plugin Custom Blit Destination", destination))
        destination = nullptr;
    RenderTexture* target = dynamic_cast<RenderTexture*>(destination);
    if (target != nullptr && !target->IsCreated())
        target->Create();
    // The callback runs even if an end was not found; it then gets texture ID 0 or a null
    // destination surface and has to cope with that. The parameters live on this method's stack,
    // so the pointer is good only until the method returns.
    RenderPluginCustomBlitParams params;
    params.sourceTextureID = source != nullptr ? source->GetTextureID(true) : 0u;
    params.destinationColor = target != nullptr ? target->GetColorSurface() : nullptr;
    params.command = r.command;
    params.userData = r.userData;
    params.userFlags = r.userFlags;
    m_Device.RunRenderThreadCallback(r.callback, static_cast<int>(r.command), &params);
}

// The device fills the rest of the record, calls the plug-in around the
// upload and replaces the texture's pixels with what the plug-in hands back.
void CommandStreamExecutor::DoPluginTextureUpdate(const rcmd::IssuePluginCustomTextureUpdate& r)
{
    // The record is a local that lasts for this call; only the format and the two user values are
    // set here.
    GfxTextureUpdateRecord record;
    record.bytes[0] = r.format;
    record.SetIdentifier(r.firstValue);
    record.SetUserValue(r.secondValue);
    m_Device.IssuePluginCustomTextureUpdate(r.callback, record);
}

// A copy end is a texture of the texture-object list or a resolved
// identifier; render textures get their surfaces before the device copies.
RenderTexture* CreateCommandCopySurfaces(Texture* texture)
{
    RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
    // A null texture or one that is not a render texture casts to null and is left alone, so
    // callers need no test before they call this.
    if (target != nullptr && !target->IsCreated())
        target->Create();
    return target;
}

void CommandStreamExecutor::DoCopyTexture(const rcmd::CopyTexture& r)
{
    Texture* source = nullptr;
    // Both ends are resolved before any surface is created, so a failed copy creates nothing.
    // These identifiers index the texture objects and not the render target list.
    if (!ResolveTarget(r.source, false, "Copy source", source))
        return;
    Texture* destination = nullptr;
    if (!ResolveTarget(r.destination, false, "Copy destination", destination))
        return;
    CreateCommandCopySurfaces(source);
    CreateCommandCopySurfaces(destination);
    // The mode tells which fields of the record count: 1 copies whole textures, 2 one element, 3
    // one mip of an element and 4 a rectangle within a mip. Any other mode copies nothing.
    switch (r.mode)
    {
        case 1: CopyTexture(source, destination); break;
        case 2: CopyTexture(source, r.sourceElement, destination, r.destinationElement); break;
        case 3: CopyTexture(source, r.sourceElement, r.sourceMip, destination, r.destinationElement, r.destinationMip); break;
        case 4:
            CopyTexture(source, r.sourceElement, r.sourceMip, r.sourceX, r.sourceY, r.sourceWidth, r.sourceHeight, destination, r.destinationElement,
                        r.destinationMip, r.destinationX, r.destinationY);
            break;
        default: break;
    }
}

void CommandStreamExecutor::DoConvertTexture(const rcmd::ConvertTexture& r)
{
    // Both ends are plain list indices here, so this command cannot name built-in or temporary
    // textures as a copy can.
    Texture* source = dynamic_cast<Texture*>(m_State.GetTextureObject(r.source));
    Texture* destination = dynamic_cast<Texture*>(m_State.GetTextureObject(r.destination));
    CreateCommandCopySurfaces(source);
    CreateCommandCopySurfaces(destination);
    // The conversion draws through the blits: the targets it leaves active
    // are put back at the end like those of a Blit command.
    ConvertTexture(source, r.sourceElement, destination, r.destinationElement);
    MarkTargetChanged();
}

void CommandStreamExecutor::DoResolveAntiAliasedSurface(const rcmd::ResolveAntiAliasedSurface& r)
{
    RenderTexture* texture = CommandObjectOf<RenderTexture>(r.texture);
    // A texture that was never created has no surfaces to resolve, so the command ends without
    // creating it.
    if (texture == nullptr || !texture->IsCreated())
        return;
    // A target of 0 resolves the texture in place; any other ID names a separate destination,
    // whose surfaces are created before the resolve.
    if (r.target == 0)
    {
        texture->ResolveAntiAliasedSurface();
        return;
    }
    RenderTexture* target = CommandObjectOf<RenderTexture>(r.target);
    CreateCommandCopySurfaces(target);
    texture->ResolveInto(target);
}

// A request the read-back layer refuses, or one already finished, calls
// back at once; otherwise the callback waits on the request.
void AttachCommandReadbackCallback(AsyncGPUReadbackManager* manager, const AsyncGPUReadbackRequestHandle& request, RenderReadbackCallback callback)
{
    if (callback == nullptr)
        return;
    // True means that the request has taken the callback over, so it must not be called here as
    // well.
    if (manager != nullptr && manager->SetNativeCallback(request, callback, nullptr))
        return;
    // The callback takes a pointer it may write through, while the request came in as const, hence
    // the local copy. The pointer is good only during the call.
    AsyncGPUReadbackRequestHandle pair = request;
    callback(&pair, nullptr);
}

void CommandStreamExecutor::DoReadbackBuffer(const rcmd::RequestAsyncReadbackBuffer& r)
{
    AsyncGPUReadbackManager* manager = GetAsyncGPUReadbackManagerPtr();
    AsyncGPUReadbackRequestHandle request;
    // The signs are checked before the casts: a size of -1 would become 4294967295. Without a
    // manager or with a negative value the request stays at its default, and the callback is still
    // reached through the helper below.
    if (manager != nullptr && r.size >= 0 && r.offset >= 0)
        request = manager->RequestBuffer(static_cast<const ReadbackComputeBuffer*>(r.buffer), static_cast<uint32_t>(r.size),
                                         static_cast<uint32_t>(r.offset));
    AttachCommandReadbackCallback(manager, request, r.callback);
}

void CommandStreamExecutor::DoReadbackTexture(const rcmd::RequestAsyncReadbackTexture& r)
{
    AsyncGPUReadbackManager* manager = GetAsyncGPUReadbackManagerPtr();
    AsyncGPUReadbackRequestHandle request;
    // One negative coordinate or extent is enough to leave the request unmade, for the same reason
    // as with buffers: the casts would turn it into a huge unsigned value.
    if (manager != nullptr && r.mip >= 0 && r.x >= 0 && r.y >= 0 && r.z >= 0 && r.width >= 0 && r.height >= 0 && r.depth >= 0)
        request = manager->RequestTexture(static_cast<const Texture*>(r.texture), static_cast<uint32_t>(r.mip), static_cast<uint32_t>(r.x),
                                          static_cast<uint32_t>(r.width), static_cast<uint32_t>(r.y), static_cast<uint32_t>(r.height),
                                          static_cast<uint32_t>(r.z), static_cast<uint32_t>(r.depth), r.format);
    AttachCommandReadbackCallback(manager, request, r.callback);
}

// The casts below are unchecked, so the record type in each case must be the one that the command
// list pairs with that kind, since Read measured the record by that type. Small commands are
// carried out here and larger ones have a Do method.
void CommandStreamExecutor::Perform(int kind, const uint8_t* record, size_t payloadBytes)
{
    switch (kind)
    {
        case kRenderCommandDrawRenderer: DoDrawRenderer(*reinterpret_cast<const rcmd::DrawRenderer*>(record)); break;
        case kRenderCommandDrawMesh: DoDrawMesh(*reinterpret_cast<const rcmd::DrawMesh*>(record)); break;
        case kRenderCommandDrawProcedural:
        {
            const auto& r = *reinterpret_cast<const rcmd::DrawProcedural*>(record);
            DoDrawProcedural(r.matrix, r.materialIndex, r.pass, r.propertyBlock, "DrawProcedural", false, r.topology, r.vertexCount, r.instanceCount);
            break;
        }
        case kRenderCommandDrawProceduralIndirect:
        {
            const auto& r = *reinterpret_cast<const rcmd::DrawProceduralIndirect*>(record);
            // The buffer ID travels through an int parameter shared with the vertex count, and
            // DoDrawProcedural casts it back.
            DoDrawProcedural(r.matrix, r.materialIndex, r.pass, r.propertyBlock, "DrawProceduralIndirect", true, r.topology,
                             static_cast<int>(r.argsBuffer), r.argsOffset);
            break;
        }
        case kRenderCommandDrawMeshInstanced:
        {
            const auto& r = *reinterpret_cast<const rcmd::DrawMeshInstanced*>(record);
            DoDrawMeshInstances(r.nodeEntry, r.materialIndex, r.pass, r.subMeshIndex, r.propertyBlock, nullptr);
            break;
        }
        case kRenderCommandDrawMeshInstancedIndirect:
        {
            const auto& r = *reinterpret_cast<const rcmd::DrawMeshInstancedIndirect*>(record);
            // A negative offset has no arguments: nothing is drawn.
            const IndirectArguments arguments{r.argsOffset >= 0 ? ResolveCommandComputeBuffer(r.argsBuffer) : nullptr,
                                              static_cast<uint32_t>(r.argsOffset)};
            DoDrawMeshInstances(r.nodeEntry, r.materialIndex, r.pass, r.subMeshIndex, r.propertyBlock, &arguments);
            break;
        }
        case kRenderCommandDispatchCompute:
        {
            const auto& r = *reinterpret_cast<const rcmd::DispatchCompute*>(record);
            // Compute shaders sit in the same object list as textures, and the cast sorts them
            // out. An entry of another type makes the command do nothing.
            if (ComputeShader* shader = dynamic_cast<ComputeShader*>(m_State.GetTextureObject(r.computeShader)))
            {
                // A buffer ID of 0 means that the group counts are in the record; any other ID
                // makes the device take them from that buffer at the given offset.
                if (r.argsBuffer != 0)
                    shader->DispatchIndirect(r.kernel, r.argsBuffer, static_cast<uint32_t>(r.argsOffset));
                else
                    shader->Dispatch(r.kernel, r.groups[0], r.groups[1], r.groups[2]);
            }
            break;
        }
        case kRenderCommandSetComputeParamData:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetComputeParamData*>(record);
            if (ComputeShader* shader = dynamic_cast<ComputeShader*>(m_State.GetTextureObject(r.computeShader)))
            {
                FastPropertyName name;
                name.index = r.nameID;
                // The value bytes lie directly behind the record in the stream. Read has already
                // checked that byteCount is not negative and that the bytes are all there.
                shader->SetValueParam(name, r.byteCount, reinterpret_cast<const uint8_t*>(&r) + RenderCommandRecordSize<rcmd::SetComputeParamData>(),
                                      false);
            }
            break;
        }
        case kRenderCommandSetComputeTextureParam:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetComputeTextureParam*>(record);
            ComputeShader* shader = dynamic_cast<ComputeShader*>(m_State.GetTextureObject(r.computeShader));
            RenderTargetIdentifier id;
            // This record spreads the identifier over separate fields, so it is put together again
            // for ResolveTarget.
            id.listIndex = r.textureID;
            id.builtinType = r.builtinType;
            id.nameID = r.textureNameID;
            Texture* texture = nullptr;
            if (shader == nullptr)
                break;
            // A texture that is not there reads as black rather than leaving
            // the kernel's previous binding in place.
            if (!ResolveTarget(id, false, "SetComputeTextureParam", texture) || texture == nullptr)
                texture = GetBlackTexture();
            if (texture == nullptr)
                break;
            // Created before the texture ID is read below, so the ID belongs to a texture that
            // exists on the device.
            RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
            if (target != nullptr && !target->IsCreated())
                target->Create();
            // A mip the texture does not have would bind nothing the kernel can write.
            const uint32_t textureID = texture->GetTextureID(true);
            int mipLevel = r.mipLevel;
            // A texture with 3 mips takes levels 0 to 2. Level 3 or -1 logs an error and binds
            // level 0 instead, so the kernel still has a texture.
            if (mipLevel < 0 || mipLevel >= texture->GetMipmapCount())
            {
                DebugStringToFileFormat(__FILE__, __LINE__, kError,
                                        "Attempting to bind MIP %d of Texture ID %d as an UAV, but the texture only has %d MIP levels!", mipLevel,
                                        static_cast<int>(textureID), texture->GetMipmapCount());
                mipLevel = 0;
            }
            FastPropertyName name;
            name.index = r.nameID;
            shader->SetTextureParam(r.kernel, name, TextureID{textureID}, static_cast<int>(texture->GetDimension()), mipLevel, false,
                                    target != nullptr && !target->IsRandomWriteEnabled());
            break;
        }
        case kRenderCommandSetComputeBufferParam:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetComputeBufferParam*>(record);
            if (ComputeShader* shader = dynamic_cast<ComputeShader*>(m_State.GetTextureObject(r.computeShader)))
            {
                FastPropertyName name;
                name.index = r.nameID;
                shader->SetBufferParam(r.kernel, name, r.buffer, false);
            }
            break;
        }
        case kRenderCommandCopyCounterValue:
        {
            const auto& r = *reinterpret_cast<const rcmd::CopyCounterValue*>(record);
            ComputeBuffer::CopyCount(static_cast<const ComputeBuffer*>(r.source), static_cast<const ComputeBuffer*>(r.destination),
                                     static_cast<uint32_t>(r.destinationOffset));
            break;
        }
        case kRenderCommandSetRenderTarget: DoSetRenderTarget(*reinterpret_cast<const rcmd::SetRenderTarget*>(record)); break;
        case kRenderCommandSetRenderTargetMulti: DoSetRenderTargetMulti(*reinterpret_cast<const rcmd::SetRenderTargetMulti*>(record)); break;
        case kRenderCommandSetRandomWriteTargetTexture:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetRandomWriteTargetTexture*>(record);
            Texture* texture = nullptr;
            if (!ResolveTarget(r.target, true, "SetRWTexture target", texture))
                break;
            // Only a render texture made for random writes can be written.
            RenderTexture* target = dynamic_cast<RenderTexture*>(texture);
            // A null texture passes this test without an error and simply puts ID 0 into the slot.
            // The error is for a texture that exists but cannot be written.
            if (texture != nullptr && (target == nullptr || !target->IsRandomWriteEnabled()))
            {
                CommandBufferLogOnce(kCommandBufferLogError,
                                     "CommandBuffer: RenderTexture '%s' cannot be used with SetRandomWriteTarget because it does not have random write enabled",
                                     texture->GetName());
                // The refused texture is dropped but the slot is still set, to ID 0, so the shader
                // does not go on writing to the slot's earlier target.
                texture = nullptr;
            }
            if (target != nullptr && texture != nullptr && !target->IsCreated())
                target->Create();
            m_Device.SetRandomWriteTargetTexture(r.slot, TextureID{texture != nullptr ? texture->GetTextureID(true) : 0u});
            break;
        }
        case kRenderCommandSetRandomWriteTargetBuffer:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetRandomWriteTargetBuffer*>(record);
            ComputeBuffer* buffer = static_cast<ComputeBuffer*>(r.buffer);
            // The counter starts again at 0 unless the command asked to keep it, and this is done
            // before the buffer is bound to the slot.
            if (buffer != nullptr && r.preserveCounter == 0)
                buffer->SetCounterValue(0);
            m_Device.SetRandomWriteTargetBuffer(r.slot, buffer != nullptr ? buffer->GetDeviceBuffer() : nullptr);
            break;
        }
        case kRenderCommandClearRandomWriteTargets: m_Device.ClearRandomWriteTargets(); break;
        case kRenderCommandSetViewport:
        {
            const auto& r = *reinterpret_cast<const rcmd::Rect*>(record);
            m_Device.SetViewport(RectInt{r.x, r.y, r.width, r.height});
            break;
        }
        case kRenderCommandEnableScissorRect:
        {
            const auto& r = *reinterpret_cast<const rcmd::Rect*>(record);
            m_Device.SetScissorRect(RectInt{r.x, r.y, r.width, r.height});
            // Tells Restore to bring back the earlier scissor state. Turning the scissor off below
            // sets it too, since that also changes what the caller had.
            m_ScissorTouched = true;
            break;
        }
        case kRenderCommandDisableScissorRect:
            m_Device.DisableScissor();
            m_ScissorTouched = true;
            break;
        case kRenderCommandCopyTexture: DoCopyTexture(*reinterpret_cast<const rcmd::CopyTexture*>(record)); break;
        case kRenderCommandConvertTexture: DoConvertTexture(*reinterpret_cast<const rcmd::ConvertTexture*>(record)); break;
        case kRenderCommandGenerateMips:
            // The record holds an instance ID; if no render texture has it by now, the command
            // does nothing.
            if (RenderTexture* texture = CommandObjectOf<RenderTexture>(reinterpret_cast<const rcmd::TextureID32*>(record)->texture))
                texture->GenerateMips();
            break;
        case kRenderCommandResolveAntiAliasedSurface:
            DoResolveAntiAliasedSurface(*reinterpret_cast<const rcmd::ResolveAntiAliasedSurface*>(record));
            break;
        case kRenderCommandRequestAsyncReadbackBuffer: DoReadbackBuffer(*reinterpret_cast<const rcmd::RequestAsyncReadbackBuffer*>(record)); break;
        case kRenderCommandRequestAsyncReadbackTexture:
            DoReadbackTexture(*reinterpret_cast<const rcmd::RequestAsyncReadbackTexture*>(record));
            break;
        case kRenderCommandBlit: DoBlit(*reinterpret_cast<const rcmd::Blit*>(record)); break;
        case kRenderCommandClearRenderTarget:
        {
            const auto& r = *reinterpret_cast<const rcmd::ClearRenderTarget*>(record);
            GraphicsHelper::Clear(static_cast<uint32_t>(r.flags), GfxColor{r.color[0], r.color[1], r.color[2], r.color[3]}, r.depth,
                                  static_cast<uint32_t>(r.stencil), m_Shader);
            break;
        }
        case kRenderCommandGetTemporaryRT: DoGetTemporaryRT(*reinterpret_cast<const rcmd::GetTemporaryRT*>(record)); break;
        case kRenderCommandReleaseTemporaryRT: DoReleaseTemporaryRT(reinterpret_cast<const rcmd::NameOnly*>(record)->nameID); break;
        case kRenderCommandSetGlobalFloat:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalFloat*>(record);
            CommandSheetSetFloat(Globals(), r.nameID, r.value);
            break;
        }
        case kRenderCommandSetGlobalVector:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalVector*>(record);
            FastPropertyName name;
            name.index = r.nameID;
            // Built-in names do not live in the property sheet but in the device's own table, and
            // a value put in the sheet would not reach it. An index beyond the table is dropped.
            // The changed mark must follow the write, as the store gives no other sign of it.
            if (name.IsBuiltinVector())
            {
                BuiltinValueStore& store = m_Device.GetBuiltinValues();
                if (name.BuiltinIndex() < kBuiltinVectorCount)
                {
                    store.vectors[name.BuiltinIndex()] = ShaderVector4f{r.value[0], r.value[1], r.value[2], r.value[3]};
                    store.changed = 1;
                }
            }
            else
                CommandSheetSetVector(Globals(), r.nameID, r.value);
            break;
        }
        case kRenderCommandSetGlobalMatrix:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalMatrix*>(record);
            FastPropertyName name;
            name.index = r.nameID;
            // Built-in matrices go to the device's table in the same way as built-in vectors; all
            // other names go to the global sheet.
            if (name.IsBuiltinMatrix())
            {
                BuiltinValueStore& store = m_Device.GetBuiltinValues();
                if (name.BuiltinIndex() < kBuiltinMatrixCount)
                {
                    store.matrices[name.BuiltinIndex()] = CommandMatrix(r.value);
                    store.changed = 1;
                }
            }
            else
                CommandSheetSetMatrix(Globals(), r.nameID, r.value);
            break;
        }
        case kRenderCommandSetGlobalTexture: DoSetGlobalTexture(*reinterpret_cast<const rcmd::SetGlobalTexture*>(record)); break;
        case kRenderCommandSetGlobalBuffer:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalBuffer*>(record);
            CommandSheetSetBuffer(Globals(), r.nameID, static_cast<int32_t>(r.buffer));
            break;
        }
        case kRenderCommandSetGlobalFloatArray:
        case kRenderCommandSetGlobalVectorArray:
        case kRenderCommandSetGlobalMatrixArray:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalArray*>(record);
            // Three commands share one record type and differ only in this number: 0 for floats, 1
            // for vectors and 2 for matrices. It tells the sheet how large each of the count
            // elements is.
            const int arrayKind = kind == kRenderCommandSetGlobalFloatArray ? 0 : kind == kRenderCommandSetGlobalVectorArray ? 1 : 2;
            (void)payloadBytes;
            // The elements follow the record in the stream, and Read has checked that all of them
            // lie inside it.
            CommandSheetSetArray(Globals(), r.nameID, arrayKind, record + sizeof(rcmd::SetGlobalArray), r.count);
            break;
        }
        case kRenderCommandSetShaderKeyword:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetShaderKeyword*>(record);
            CommandSetKeyword(m_Shader, r.keyword, r.enable != 0);
            break;
        }
        case kRenderCommandSetViewProjectionMatrices:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetViewProjectionMatrices*>(record);
            // The projection goes first. If a view follows, setting it is the last step; with a
            // projection alone, the combined matrix has to be brought up to date by an explicit
            // call. Run saved both matrices, so Restore can put them back.
            if (r.hasProjection != 0)
            {
                m_Device.SetProjectionMatrix(CommandMatrix(r.projection));
                if (r.hasView != 0)
                    m_Device.SetViewMatrix(CommandMatrix(r.view));
                else
                    m_Device.UpdateViewProjectionMatrix();
            }
            else if (r.hasView != 0)
                m_Device.SetViewMatrix(CommandMatrix(r.view));
            break;
        }
        case kRenderCommandSetGlobalDepthBias:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetGlobalDepthBias*>(record);
            m_Device.SetGlobalDepthBias(r.bias, r.slopeBias);
            break;
        }
        case kRenderCommandSetShadowSamplingMode:
        {
            const auto& r = *reinterpret_cast<const rcmd::SetShadowSamplingMode*>(record);
            Texture* texture = nullptr;
            if (!ResolveTarget(r.shadowMap, true, "Shadowmap", texture))
                break;
            RenderTexture* shadowMap = dynamic_cast<RenderTexture*>(texture);
            // Only mode 1 changes anything, and only for the first shadow map in a run, because
            // there is room to remember one old filter mode. Without the null test, a repeat on
            // the same map would save the changed mode as the old one.
            if (shadowMap != nullptr && r.mode == 1 && m_ShadowMap == nullptr)
            {
                m_ShadowMap = shadowMap;
                m_ShadowMapFilter = shadowMap->GetSettings().m_FilterMode;
                shadowMap->SetFilterMode(0);
            }
            break;
        }
        case kRenderCommandIssuePluginEvent:
        {
            const auto& r = *reinterpret_cast<const rcmd::IssuePluginEvent*>(record);
            m_Device.RunRenderThreadCallback(r.callback, r.eventID, nullptr);
            break;
        }
        // Nothing to perform, but the kinds have to be known so that Read steps over their records
        // and the loop goes on.
        case kRenderCommandSkippedMarkerA:
        case kRenderCommandSkippedMarkerB: break;
        case kRenderCommandInsertGPUFence:
        {
            const auto& r = *reinterpret_cast<const rcmd::GPUFenceCommand*>(record);
            m_Device.InsertGPUFence(r.fence, r.stage);
            break;
        }
        case kRenderCommandWaitOnGPUFence:
        {
            const auto& r = *reinterpret_cast<const rcmd::GPUFenceCommand*>(record);
            m_Device.WaitOnGPUFence(r.fence, r.stage);
            break;
        }
        case kRenderCommandIssuePluginEventAndData:
        {
            const auto& r = *reinterpret_cast<const rcmd::IssuePluginEventAndData*>(record);
            m_Device.RunRenderThreadCallback(r.callback, r.eventID, r.data);
            break;
        }
        case kRenderCommandIssuePluginCustomBlit: DoPluginCustomBlit(*reinterpret_cast<const rcmd::IssuePluginCustomBlit*>(record)); break;
        case kRenderCommandIssuePluginCustomTextureUpdate:
            DoPluginTextureUpdate(*reinterpret_cast<const rcmd::IssuePluginCustomTextureUpdate*>(record));
            break;
        case kRenderCommandSetInvertCulling:
            m_Device.SetUserBackfaceMode(reinterpret_cast<const rcmd::SetInvertCulling*>(record)->invert != 0);
            break;
        default: break;
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// The execution state

CommandBufferState::CommandBufferState(const RenderingCommandBuffer& owner) : m_Owner(owner) {}

CommandBufferState::~CommandBufferState()
{
    // ExecuteCommandBuffer has usually called End already. The lists it releases from are emptied
    // there, so the second call gives nothing back twice.
    End();
}

// Turns the IDs recorded in the buffer into pointers once, before the first command runs. Every
// list gets one entry per recorded ID, null included, because the commands refer to entries by
// position and a dropped one would shift all that follow.
void CommandBufferState::Prepare(RenderNodeQueue& nodes, dynamic_array<TempRenderTexturePair>* externalTemporaries, RenderTexture* cameraTarget,
                                 bool hasCameraTarget)
{
    m_SetUp = false;
    // With a list from the caller, temporaries can outlast this execution and be found by the next
    // one that gets the same list. End gives back only those in the state's own list, so an
    // external list stays the caller's to release.
    m_Temporaries = externalTemporaries != nullptr ? externalTemporaries : &m_OwnTemporaries;
    const dynamic_array<int32_t>& targets = m_Owner.GetTargetTextures();
    for (size_t i = 0; i < targets.size(); ++i)
        m_TargetTextures.push_back(CommandObjectOf<Texture>(targets[i]));
    const dynamic_array<int32_t>& objects = m_Owner.GetTextureObjects();
    // Kept as plain objects, as this list holds compute shaders as well as textures; each command
    // casts to the type it needs.
    for (size_t i = 0; i < objects.size(); ++i)
        m_TextureObjects.push_back(objects[i] != 0 ? Object::IDToPointer(objects[i]) : nullptr);
    const dynamic_array<int32_t>& materials = m_Owner.GetMaterials();
    for (size_t i = 0; i < materials.size(); ++i)
    {
        Material* material = CommandMaterialOf(materials[i]);
        m_Materials.push_back(material);
        m_Shaders.push_back(material != nullptr ? CommandMaterialShader(*material) : nullptr);
        // The data acquired here is given back in End. The three material lists grow together, so
        // one material index is good for all of them.
        m_MaterialData.push_back(material != nullptr ? CommandMaterialAcquireData(*material) : nullptr);
    }
    if (Camera* camera = GetRenderManager().GetCurrentCamera())
    {
        m_Builtins[kBuiltinRTCameraTarget] = camera->GetTargetTexture();
        if (s_BuiltinTexturesQuery != nullptr)
            s_BuiltinTexturesQuery(*camera, m_Builtins);
        // Written after the query, so whatever the query put into this slot is replaced by the
        // texture that is active now.
        m_Builtins[kBuiltinRTCurrentActive] = RenderTexture::GetActive(0);
    }
    // A separate flag is needed because null is a meaningful target: with the flag set, even null
    // replaces the camera's own texture. This also works when there is no current camera.
    if (hasCameraTarget)
        m_Builtins[kBuiltinRTCameraTarget] = cameraTarget;

    const dynamic_array<RenderCommandDrawEntry>& entries = m_Owner.GetDrawEntries();
    if (!entries.empty())
    {
        // The nodes go behind those already in the queue. With 10 nodes there and 3 entries, the
        // new ones are 10 to 12, and entry 1 uses node 11. Making all of them at once fixes each
        // entry's index before any is filled.
        const size_t base = nodes.nodes.size();
        nodes.nodes.resize_initialized(base + entries.size());
        // Mesh render records come from the queue's pages, freed with them.
        // The first page is taken when the first record needs it.
        PageAllocatedList records = {};
        records.owner = &nodes.GetPageAllocator();
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const RenderCommandDrawEntry& e = entries[i];
            const uint32_t index = static_cast<uint32_t>(base + i);
            int32_t nodeIndex = -1;
            // Relies on the material lists filled above, so this loop cannot move ahead of them.
            Material* material = GetMaterial(e.materialIndex);
            Mesh* mesh = CommandObjectOf<Mesh>(e.meshID);
            BaseRenderer* renderer = e.rendererID != 0 ? dynamic_cast<BaseRenderer*>(Object::IDToPointer(e.rendererID)) : nullptr;
            if (renderer != nullptr && material != nullptr)
            {
                RenderNodeContext context;
                context.nodeIndex = index;
                // The renderer's own answer is kept, not the index offered to it; a negative
                // answer makes the draws of this entry skip themselves.
                nodeIndex = renderer->AddAsRenderNode(nodes, context);
            }
            else if (material == nullptr || (e.rendererID == 0 && mesh == nullptr) || e.rendererID != 0)
                nodeIndex = -1;
            else if ((e.flags & kRenderCommandDrawInstanced) != 0 && !CommandMaterialEnablesInstancing(*material))
            {
                CommandBufferLogOnce(kCommandBufferLogError,
                                     "CommandBuffer: material '%s' cannot be used with DrawMeshInstanced because it doesn't enable instancing.",
                                     CommandMaterialName(*material));
                nodeIndex = -1;
            }
            else
            {
                FillMeshRenderNodeFromPages(nodes.nodes[index], *mesh, records);
                nodeIndex = static_cast<int32_t>(index);
            }
            // Turned-down entries are stored as -1 and not left out, because the draw records hold
            // the position of their entry.
            m_NodeIndices.push_back(nodeIndex);
        }
    }
    // Set last: until now GetAndCheckRT and FindTempRTPair refuse to answer, as their tables may
    // be half filled.
    m_SetUp = true;
}

// Gives back the temporaries that the buffer got but did not release, and the material data taken
// in Prepare. Pairs that a release command removed are no longer in the list, so they are not
// given back a second time.
void CommandBufferState::End()
{
    for (size_t i = 0; i < m_OwnTemporaries.size(); ++i)
        if (m_OwnTemporaries[i].texture != nullptr)
            GetRenderBufferManager().GetTextures().ReleaseTempBuffer(m_OwnTemporaries[i].texture);
    m_OwnTemporaries.clear();
    m_Temporaries = nullptr;
    for (size_t i = 0; i < m_MaterialData.size(); ++i)
        CommandMaterialReleaseData(m_MaterialData[i]);
    m_MaterialData.clear();
    m_Materials.clear();
    m_Shaders.clear();
    m_SetUp = false;
}

Texture* CommandBufferState::GetTargetTexture(int32_t index) const
{
    // Record indices are not checked before they arrive here. Any that is negative or past the end
    // gives null, and the commands treat that as no texture; the lookups below follow the same
    // rule.
    return index >= 0 && static_cast<size_t>(index) < m_TargetTextures.size() ? m_TargetTextures[static_cast<size_t>(index)] : nullptr;
}

Object* CommandBufferState::GetTextureObject(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_TextureObjects.size() ? m_TextureObjects[static_cast<size_t>(index)] : nullptr;
}

Material* CommandBufferState::GetMaterial(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Materials.size() ? m_Materials[static_cast<size_t>(index)] : nullptr;
}

Shader* CommandBufferState::GetShader(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Shaders.size() ? m_Shaders[static_cast<size_t>(index)] : nullptr;
}

SharedMaterialData* CommandBufferState::GetMaterialData(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_MaterialData.size() ? m_MaterialData[static_cast<size_t>(index)] : nullptr;
}

int32_t CommandBufferState::GetNodeIndex(int32_t entry) const
{
    // -1 covers both an entry out of range and one that Prepare turned down, so draws test for one
    // negative value.
    return entry >= 0 && static_cast<size_t>(entry) < m_NodeIndices.size() ? m_NodeIndices[static_cast<size_t>(entry)] : -1;
}

// The texture goes both ways: the caller passes its listed texture in, and it is kept or replaced.
// The built-in type is looked at first, then the name, and the passed texture stands only if
// neither applies. False means that the identifier could not be resolved and that a message was
// logged.
bool CommandBufferState::GetAndCheckRT(int32_t builtinType, int32_t nameID, const char* context, Texture*& texture)
{
    if (!m_SetUp)
    {
        CommandBufferLogOnce(kCommandBufferLogError, "CommandBufferState %s GetAndCheckRT called while command buffer is not setup for execution", m_Owner.GetName());
        return false;
    }
    if (builtinType == kBuiltinRTCurrentActive)
    {
        // Asked for at this moment and not read from the slot filled in Prepare, since earlier
        // commands of the same buffer may have changed the target.
        texture = RenderTexture::GetActive(0);
        return true;
    }
    if (builtinType >= 2 && builtinType < kBuiltinRTCount)
    {
        texture = m_Builtins[builtinType];
        // Null is accepted for the camera target, where it stands for rendering to the screen. For
        // the other types here it means that the texture does not exist at present, and the
        // command gets a warning instead.
        if (texture != nullptr || builtinType == kBuiltinRTCameraTarget)
            return true;
        CommandBufferLogOnce(kCommandBufferLogWarning, "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", builtinType,
                             m_Owner.GetName(), context);
        return false;
    }
    // No name and no built-in type: the texture that the caller found in its list is the answer,
    // even if it is null.
    if (nameID == -1)
        return true;
    const TempRenderTexturePair* pair = FindTempRTPair(nameID);
    if (pair != nullptr && pair->texture != nullptr)
    {
        texture = pair->texture;
        return true;
    }
    // Clears the caller's candidate, so a texture from the list cannot be mistaken for the
    // temporary that was asked for.
    texture = nullptr;
    FastPropertyName name;
    name.index = nameID;
    CommandBufferLogOnce(kCommandBufferLogWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)", name.GetName(),
                         m_Owner.GetName(), context);
    return false;
}

// Returns a pointer into the list of temporaries. It is good only until a get or release command
// changes that list, so it is used at once and not kept.
const TempRenderTexturePair* CommandBufferState::FindTempRTPair(int32_t nameID)
{
    // The list pointer is null once End has run, so this test also guards the loop below.
    if (!m_SetUp)
    {
        FastPropertyName name;
        name.index = nameID;
        CommandBufferLogOnce(kCommandBufferLogError, "CommandBufferState %s FindTempRTPair %s called while command buffer is not setup for execution", m_Owner.GetName(),
                             name.GetName());
        return nullptr;
    }
    for (size_t i = 0; i < m_Temporaries->size(); ++i)
        if ((*m_Temporaries)[i].nameID == nameID)
            return &(*m_Temporaries)[i];
    return nullptr;
}

void SetCommandBufferBuiltinTexturesQuery(CommandBufferBuiltinTexturesQuery query)
{
    // A plain pointer that is read when a buffer is prepared, so a change takes effect with the
    // next execution. Null removes the hook.
    s_BuiltinTexturesQuery = query;
}

namespace
{
// Optional replacement for the built-in lookup of compute buffers by ID, used by the indirect
// draws.
CommandComputeBufferResolver s_ComputeBufferResolver = nullptr;
}

void SetCommandComputeBufferResolver(CommandComputeBufferResolver resolver)
{
    s_ComputeBufferResolver = resolver;
}

GfxBuffer* ResolveCommandComputeBuffer(uint32_t computeBufferID)
{
    // Without a resolver of their own, ids name live compute buffers.
    if (computeBufferID == 0)
        return nullptr;
    // An installed resolver answers alone: if it returns null, the built-in lookup is not tried
    // afterwards.
    return s_ComputeBufferResolver != nullptr ? s_ComputeBufferResolver(computeBufferID) : ComputeBuffer::FindDeviceBuffer(computeBufferID);
}

bool IsExecutingCommandBuffer()
{
    return s_ExecutingCommandBuffers > 0;
}

void RenderingCommandBuffer::AddGetTemporaryRT(int32_t nameID, const RenderTextureDesc& desc, int filterMode, bool followStereo)
{
    // The braces set all fields to zero first, so no stray bytes from the stack end up in the
    // stream.
    rcmd::GetTemporaryRT r{};
    r.nameID = nameID;
    // Byte copy with the record's size; the assertion in DoGetTemporaryRT, which copies it back,
    // holds the two sizes equal.
    std::memcpy(r.desc, &desc, sizeof(r.desc));
    r.filterMode = filterMode;
    r.followStereo = followStereo ? 1 : 0;
    Append(kRenderCommandGetTemporaryRT, r);
}

void RenderingCommandBuffer::ExecuteCommandBuffer(PassApplyContext& shaderState, RenderNodeQueue& nodes, uint32_t flags, int32_t asyncQueue,
                                                  dynamic_array<TempRenderTexturePair>* externalTemporaries, RenderTexture* cameraTarget,
                                                  bool hasCameraTarget)
{
    // The state belongs to this one call, so the lists of objects are resolved afresh each time
    // the buffer runs and follow objects that have come or gone since the last time.
    CommandBufferState* state = ZERUZ_NEW(CommandBufferState, MemLabelId{1}, *this);
    // Must precede the executor, whose commands read the node indices and textures stored here.
    // The nodes added to the queue stay there after the call, and the queue's owner cleans them
    // up.
    state->Prepare(nodes, externalTemporaries, cameraTarget, hasCameraTarget);
    {
        CommandStreamExecutor executor(*this, *state, shaderState, nodes, asyncQueue);
        executor.Run(flags);
    }
    // Comes after Run has restored the device, so with flags 0 the earlier targets are bound again
    // before the temporaries go back to their manager for reuse.
    state->End();
    ZERUZ_DELETE(state, MemLabelId{1});
}
