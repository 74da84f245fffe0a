/*
 * Keeps the command buffers attached to numbered events and runs those whose mask matches when an
 * event is reached. Each set of lists holds two parallel vectors per event, buffers and masks, in
 * order of attachment. Two static tables map camera and light instance IDs to such sets: the Get
 * functions make a missing set, the Peek functions only look. The sets are heap objects, so a
 * pointer to one survives growth of its table. Camera sets end through the hook installed at the
 * bottom, light sets through a destruction callback, and each release removes the table entry
 * before it deletes the set.
 */
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"

#include <algorithm>
#include <unordered_map>

#include "Runtime/Memory/MemoryMacros.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferShading.h"

// A negative count gives no events at all, so ValidEvent then turns down every index.
CommandBufferEventLists::CommandBufferEventLists(int eventCount)
    : m_Buffers(static_cast<size_t>(std::max(eventCount, 0))), m_Masks(static_cast<size_t>(std::max(eventCount, 0)))
{
}

// Copies the pointers without AddReference because the references move with them. A buffer
// attached twice leaves two separate copies behind in the source.
CommandBufferEventLists::CommandBufferEventLists(CommandBufferEventLists& source) : m_Buffers(source.m_Buffers), m_Masks(source.m_Masks)
{
    // The copy carries the source's references; the source gets fresh copies.
    for (std::vector<RenderingCommandBuffer*>& list : source.m_Buffers)
        for (RenderingCommandBuffer*& buffer : list)
            if (buffer != nullptr)
                buffer = ZERUZ_NEW(RenderingCommandBuffer, buffer->GetMemLabel(), *buffer);
}

CommandBufferEventLists::~CommandBufferEventLists()
{
    ClearAll();
}

// One buffer may be added several times, even to one event. Each entry takes its own reference and
// keeps its own mask, so a matching buffer runs once per entry.
void CommandBufferEventLists::Add(int event, RenderingCommandBuffer* buffer, uint32_t mask)
{
    if (!ValidEvent(event) || buffer == nullptr)
        return;
    buffer->AddReference();
    m_Buffers[static_cast<size_t>(event)].push_back(buffer);
    m_Masks[static_cast<size_t>(event)].push_back(mask);
}

void CommandBufferEventLists::Remove(int event, RenderingCommandBuffer* buffer)
{
    if (!ValidEvent(event))
        return;
    std::vector<RenderingCommandBuffer*>& buffers = m_Buffers[static_cast<size_t>(event)];
    std::vector<uint32_t>& masks = m_Masks[static_cast<size_t>(event)];
    // Both vectors are packed in step, so a mask stays at its buffer's index and the order is
    // kept. Removing A from A B A C leaves B C, with kept at 2 and released at 2. A null buffer
    // matches nothing, because Add refuses null, so Release is not reached for it.
    size_t kept = 0;
    int released = 0;
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        if (buffers[i] == buffer)
        {
            ++released;
            continue;
        }
        buffers[kept] = buffers[i];
        masks[kept] = masks[i];
        ++kept;
    }
    buffers.resize(kept);
    masks.resize(kept);
    // Released after the lists no longer name it.
    for (int i = 0; i < released; ++i)
        buffer->Release();
}

void CommandBufferEventLists::ClearEvent(int event)
{
    if (!ValidEvent(event))
        return;
    // The list is emptied before the first Release, so code that runs from a buffer's destruction
    // already sees the event without buffers.
    std::vector<RenderingCommandBuffer*> buffers;
    buffers.swap(m_Buffers[static_cast<size_t>(event)]);
    m_Masks[static_cast<size_t>(event)].clear();
    for (RenderingCommandBuffer* buffer : buffers)
        if (buffer != nullptr)
            buffer->Release();
}

void CommandBufferEventLists::ClearAll()
{
    for (int event = 0; event < GetEventCount(); ++event)
        ClearEvent(event);
}

size_t CommandBufferEventLists::GetTotalCount() const
{
    size_t total = 0;
    for (const std::vector<RenderingCommandBuffer*>& list : m_Buffers)
        total += list.size();
    return total;
}

void CommandBufferEventLists::Execute(int event, uint32_t mask, PassApplyContext& shaderState, RenderNodeQueue& nodes) const
{
    if (!ValidEvent(event))
        return;
    // A copy holding references: a buffer may detach itself while it runs
    // (a plugin callback, a readback) without being destroyed under it.
    std::vector<RenderingCommandBuffer*> buffers = m_Buffers[static_cast<size_t>(event)];
    // The masks are copied with the buffers, so index i still pairs the two if the event's lists
    // change during the run.
    const std::vector<uint32_t> masks = m_Masks[static_cast<size_t>(event)];
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->AddReference();
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // A buffer with mask 6 runs for a pass mask of 2 and is skipped for 9; one attached with
        // mask 0 does not run.
        if ((masks[i] & mask) == 0)
            continue;
        RenderingCommandBuffer& buffer = *buffers[i];
        buffer.ExecuteCommandBuffer(shaderState, nodes, 0, buffer.GetAsyncQueue());
    }
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
}

// ---------------------------------------------------------------------------
// The lists of cameras

namespace
{
// The camera's id is gone by the time its clean-up runs: each entry keeps
// the camera it belongs to.
struct CameraCommandBufferEntry
{
    const Camera* camera = nullptr;
    CommandBufferEventLists* lists = nullptr;
};

std::unordered_map<int32_t, CameraCommandBufferEntry>& CameraCommandBufferTable()
{
    static std::unordered_map<int32_t, CameraCommandBufferEntry> s_Table;
    return s_Table;
}

void RunCameraCommandBuffers(Camera& camera, int slot, RenderNodeQueue* nodes)
{
    // Peek is used so that a camera without buffers gets no table entry, and the early return
    // saves building a node queue for nothing.
    CommandBufferEventLists* lists = PeekCameraCommandBuffers(camera.GetInstanceID());
    if (lists == nullptr || lists->GetEventList(slot).empty())
        return;
    if (nodes != nullptr)
    {
        lists->Execute(slot, ~0u, CommandDefaultContext(), *nodes);
        return;
    }
    // A point without the loop's queue: the nodes live for this event only.
    RenderNodeQueue own;
    lists->Execute(slot, ~0u, CommandDefaultContext(), own);
    own.Cleanup(false);
}

void ForgetCameraCommandBuffers(Camera& camera)
{
    auto& table = CameraCommandBufferTable();
    for (auto at = table.begin(); at != table.end(); ++at)
    {
        if (at->second.camera != &camera)
            continue;
        CommandBufferEventLists* lists = at->second.lists;
        // The entry goes first, so nothing that runs while the buffers are released can find the
        // set being destroyed.
        table.erase(at);
        delete lists;
        return;
    }
}
}  // namespace

CommandBufferEventLists& GetCameraCommandBuffers(int32_t cameraID)
{
    CameraCommandBufferEntry& entry = CameraCommandBufferTable()[cameraID];
    if (entry.lists == nullptr)
    {
        entry.lists = new CommandBufferEventLists(kCameraEventCount);
        // The pointer is stored now because the clean-up hook looks entries up by camera address
        // and not by ID.
        entry.camera = dynamic_cast<Camera*>(Object::IDToPointer(cameraID));
    }
    return *entry.lists;
}

CommandBufferEventLists* PeekCameraCommandBuffers(int32_t cameraID)
{
    auto& table = CameraCommandBufferTable();
    auto at = table.find(cameraID);
    return at != table.end() ? at->second.lists : nullptr;
}

void ReleaseCameraCommandBuffers(int32_t cameraID)
{
    auto& table = CameraCommandBufferTable();
    auto at = table.find(cameraID);
    if (at == table.end())
        return;
    CommandBufferEventLists* lists = at->second.lists;
    table.erase(at);
    delete lists;
}

void AddCameraCommandBuffer(int32_t cameraID, int event, RenderingCommandBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Execute hands the buffer's own queue on to its execution, so this reset is what puts an
    // attached buffer on the ordinary queue.
    buffer->SetAsyncQueue(kAsyncQueueNone);
    GetCameraCommandBuffers(cameraID).Add(event, buffer, ~0u);
}

void RemoveCameraCommandBuffer(int32_t cameraID, int event, RenderingCommandBuffer* buffer)
{
    if (CommandBufferEventLists* lists = PeekCameraCommandBuffers(cameraID))
        lists->Remove(event, buffer);
}

// ---------------------------------------------------------------------------
// The lists of lights

namespace
{
std::unordered_map<int32_t, CommandBufferEventLists*>& LightCommandBufferTable()
{
    static std::unordered_map<int32_t, CommandBufferEventLists*> s_Table;
    return s_Table;
}
}  // namespace

namespace
{
// A light's lists go with the light: its destruction event (sent while its
// instance ID is still its own) releases them and the buffers they hold.
void ReleaseDestroyedLightCommandBuffers(void* userData, Object* sender, int eventKind)
{
    (void)userData;
    if (eventKind == kDidDestroyObjectEvent && sender != nullptr)
        ReleaseLightCommandBuffers(sender->GetInstanceID());
}
}  // namespace

CommandBufferEventLists& GetLightCommandBuffers(int32_t lightID)
{
    CommandBufferEventLists*& lists = LightCommandBufferTable()[lightID];
    if (lists == nullptr)
    {
        // The callback is registered only where the set is created, so a light has one
        // registration however often its lists are asked for.
        lists = new CommandBufferEventLists(kLightCommandEventCount);
        if (Object* light = Object::IDToPointer(lightID))
            Object::AddEventCallback(light, &ReleaseDestroyedLightCommandBuffers, nullptr);
    }
    return *lists;
}

CommandBufferEventLists* PeekLightCommandBuffers(int32_t lightID)
{
    auto& table = LightCommandBufferTable();
    auto at = table.find(lightID);
    return at != table.end() ? at->second : nullptr;
}

void ReleaseLightCommandBuffers(int32_t lightID)
{
    auto& table = LightCommandBufferTable();
    auto at = table.find(lightID);
    if (at == table.end())
        return;
    CommandBufferEventLists* lists = at->second;
    table.erase(at);
    delete lists;
    // Removed together with the set; a later GetLightCommandBuffers for the same light registers
    // it again without doubling it.
    if (Object* light = Object::IDToPointer(lightID))
        Object::RemoveEventCallback(light, &ReleaseDestroyedLightCommandBuffers, nullptr);
}

void AddLightCommandBuffer(int32_t lightID, int event, RenderingCommandBuffer* buffer, uint32_t shadowPassMask)
{
    // The range is checked before the lists are asked for, so a bad event creates no set and
    // leaves the buffer's queue unchanged.
    if (buffer == nullptr || event < 0 || event >= kLightCommandEventCount)
        return;
    buffer->SetAsyncQueue(kAsyncQueueNone);
    GetLightCommandBuffers(lightID).Add(event, buffer, shadowPassMask);
}

void RemoveLightCommandBuffer(int32_t lightID, int event, RenderingCommandBuffer* buffer)
{
    if (CommandBufferEventLists* lists = PeekLightCommandBuffers(lightID))
        lists->Remove(event, buffer);
}

void RunLightCommandBuffers(int32_t lightID, int event, uint32_t shadowPassMask, RenderNodeQueue* nodes)
{
    // The pass mask decides which of the event's buffers run. With no queue from the caller, a
    // local one holds the render nodes for this event and is cleaned up afterwards.
    CommandBufferEventLists* lists = PeekLightCommandBuffers(lightID);
    if (lists == nullptr || event < 0 || event >= kLightCommandEventCount || lists->GetEventList(event).empty())
        return;
    if (nodes != nullptr)
    {
        lists->Execute(event, shadowPassMask, CommandDefaultContext(), *nodes);
        return;
    }
    RenderNodeQueue own;
    lists->Execute(event, shadowPassMask, CommandDefaultContext(), own);
    own.Cleanup(false);
}

void InstallCameraCommandBufferHooks()
{
    Camera::SetCommandBufferHooks(&RunCameraCommandBuffers, &ForgetCameraCommandBuffers);
}
