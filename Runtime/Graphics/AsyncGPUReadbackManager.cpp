/*
 * Keeps many read-backs going at once and calls script or native code when each finishes. A
 * request takes a node from the free list, or a new one, and joins the pending list; Update moves
 * finished nodes to the done list, calls them back, and recycles them at the start of the next
 * update. Callers hold a node pointer with a version, and recycling raises the version, so old
 * handles stop matching. The init and cleanup functions own the single manager and hook it to an
 * update slot and the domain-unload callback.
 */
#include "Runtime/Graphics/AsyncGPUReadbackManager.h"

#include <vector>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Scripting/ScriptingAPI.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"

namespace
{
// Which list a node is on, so that callbacks that cancel or issue requests
// while the done list is being called back cannot make it call a node twice.
enum ReadbackNodeList : int32_t
{
    kReadbackNodeFree = 0,
    kReadbackNodePending = 1,
    kReadbackNodeDone = 2,
};

// The argument scripts receive: the request pair, laid out as the managed
// request struct.
struct ReadbackRequestArgument
{
    void* node;
    int32_t version;
};

// Used for the free list, so the node released last is reused first.
void ReadbackListPushFront(AsyncGPUReadbackNode*& head, AsyncGPUReadbackNode* node)
{
    node->prev = nullptr;
    node->next = head;
    if (head != nullptr)
        head->prev = node;
    head = node;
}

// Walks to the tail, at a cost that grows with the list, to keep requests in the order they were
// issued and finished.
void ReadbackListPushBack(AsyncGPUReadbackNode*& head, AsyncGPUReadbackNode* node)
{
    node->prev = node->next = nullptr;
    if (head == nullptr)
    {
        head = node;
        return;
    }
    AsyncGPUReadbackNode* last = head;
    while (last->next != nullptr)
        last = last->next;
    last->next = node;
    node->prev = last;
}

// The node must be on the list that head belongs to: a node without a predecessor is taken to be
// the first, and head is moved to its successor.
void ReadbackListUnlink(AsyncGPUReadbackNode*& head, AsyncGPUReadbackNode* node)
{
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

AsyncGPUReadbackManager* g_ReadbackManager = nullptr;
// Remembered so that cleanup can take the step function out of the slot again.
AsyncGPUReadbackStepFunction* g_ReadbackSlot = nullptr;

void ReadbackManagerStep()
{
    if (g_ReadbackManager != nullptr)
        g_ReadbackManager->Update();
}

void ReadbackManagerCancelAll()
{
    if (g_ReadbackManager != nullptr)
        g_ReadbackManager->CancelAll();
}

}  // namespace

// CancelAll moves the pending and done nodes to the free list, so emptying that list deletes them
// all. Handles must not be used after this, since checking one reads its node.
AsyncGPUReadbackManager::~AsyncGPUReadbackManager()
{
    CancelAll();
    while (m_Free != nullptr)
    {
        AsyncGPUReadbackNode* node = m_Free;
        ReadbackListUnlink(m_Free, node);
        ZERUZ_DELETE(node, kMemDefault);
    }
}

AsyncGPUReadbackNode* AsyncGPUReadbackManager::TakeFreeNode()
{
    if (m_Free == nullptr)
        return ZERUZ_NEW(AsyncGPUReadbackNode, kMemDefault);
    AsyncGPUReadbackNode* node = m_Free;
    ReadbackListUnlink(m_Free, node);
    return node;
}

AsyncGPUReadbackRequestHandle AsyncGPUReadbackManager::Track(AsyncGPUReadbackNode* node)
{
    // A request the device itself could not start is still handed out: it
    // finishes (with its error status) at the next update like any other.
    ReadbackListPushBack(m_Pending, node);
    // IsCurrent rejects nodes marked free, so the handle returned below is good only once this is
    // set.
    node->list = kReadbackNodePending;
    return AsyncGPUReadbackRequestHandle{node, node->version};
}

AsyncGPUReadbackRequestHandle AsyncGPUReadbackManager::RequestBuffer(const ReadbackComputeBuffer* computeBuffer, uint32_t size,
                                                                     uint32_t offset)
{
    // Validated before a node is taken, so a refused request uses none. The byte count also sizes
    // the destination, which must exist before the copy is requested.
    const uint32_t bytes = ValidateBufferReadback(computeBuffer, size, offset);
    if (bytes == 0)
        return AsyncGPUReadbackRequestHandle();
    AsyncGPUReadbackNode* node = TakeFreeNode();
    node->request.Init(bytes, true);
    node->request.RequestBuffer(computeBuffer, size, offset);
    return Track(node);
}

AsyncGPUReadbackRequestHandle AsyncGPUReadbackManager::RequestTexture(const ReadbackTextureSource* texture, uint32_t mipIndex,
                                                                      uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                                                      uint32_t z, uint32_t depth, int dstTextureFormat)
{
    const uint32_t bytes = ValidateTextureReadback(texture, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
    if (bytes == 0)
        return AsyncGPUReadbackRequestHandle();
    AsyncGPUReadbackNode* node = TakeFreeNode();
    // Init disposes the old contents, so a recycled node starts with a fresh destination and fresh
    // device data.
    node->request.Init(bytes, true);
    node->request.RequestTexture(texture, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
    return Track(node);
}

AsyncGPUReadbackRequestHandle AsyncGPUReadbackManager::RequestTexture(const Texture* texture, uint32_t mipIndex, uint32_t x,
                                                                      uint32_t width, uint32_t y, uint32_t height, uint32_t z,
                                                                      uint32_t depth, int dstTextureFormat)
{
    if (texture == nullptr)
        return RequestTexture(static_cast<const ReadbackTextureSource*>(nullptr), mipIndex, x, width, y, height, z, depth,
                              dstTextureFormat);
    const ReadbackTextureSource source = GetReadbackTextureSource(*texture);
    return RequestTexture(&source, mipIndex, x, width, y, height, z, depth, dstTextureFormat);
}

// Reads the node even for an old handle, which works because nodes are recycled and not deleted
// while the manager lives. A handle with version 4 fails once its node has been disposed and
// stands at 5, even if a new request is using that node.
bool AsyncGPUReadbackManager::IsCurrent(const AsyncGPUReadbackRequestHandle& request) const
{
    return request.node != nullptr && request.node->list != kReadbackNodeFree && request.node->version == request.version;
}

const AsyncGPUReadbackBuffer* AsyncGPUReadbackManager::GetRequest(const AsyncGPUReadbackRequestHandle& request) const
{
    return IsCurrent(request) ? &request.node->request : nullptr;
}

// Replaces any earlier callback, and null just removes it. If the copy is no longer in flight, the
// callback runs before this method returns.
void AsyncGPUReadbackManager::SetScriptingCallback(const AsyncGPUReadbackRequestHandle& request, ScriptingObjectPtr callback)
{
    if (!IsCurrent(request))
        return;
    AsyncGPUReadbackNode* node = request.node;
    ScriptingGCHandleRelease(node->callback);
    if (callback == nullptr)
        return;
    ScriptingGCHandleAcquireStrong(node->callback, callback);
    if (node->request.GetStatus() != AsyncGPUReadbackBuffer::kStatusInFlight)
        InvokeCallback(node);
}

bool AsyncGPUReadbackManager::SetNativeCallback(const AsyncGPUReadbackRequestHandle& request, void (*callback)(void* request, void* userData),
                                                void* userData)
{
    if (!IsCurrent(request))
        return false;
    AsyncGPUReadbackNode* node = request.node;
    node->nativeCallback = callback;
    node->nativeUserData = userData;
    // The callback is consumed by this call, so an update that later finds the node finished does
    // not call it again.
    if (callback != nullptr && node->request.GetStatus() != AsyncGPUReadbackBuffer::kStatusInFlight)
        InvokeCallback(node);
    return true;
}

// Runs the native callback first, then the script one, each at most once per registration.
void AsyncGPUReadbackManager::InvokeCallback(AsyncGPUReadbackNode* node)
{
    if (node->nativeCallback != nullptr)
    {
        // Taken off the node first, like the script handle below.
        void (*callback)(void*, void*) = node->nativeCallback;
        void* userData = node->nativeUserData;
        node->nativeCallback = nullptr;
        node->nativeUserData = nullptr;
        // The native callback gets a pointer to this local pair, which is valid only during the
        // call and must be copied to be kept.
        AsyncGPUReadbackRequestHandle pair{node, node->version};
        callback(&pair, userData);
    }
    if (!node->callback.HasTarget())
        return;
    // The handle leaves the node first: the callback may set a new one.
    ScriptingGCHandle handle = node->callback;
    // The local copy is now the sole owner. Otherwise a callback that cancels the request would
    // have Dispose release the same handle that is released at the end here.
    node->callback = ScriptingGCHandle();
    ScriptingObjectPtr target =
        handle.kind == kScriptingGCHandleStrong ? handle.target : ScriptingGCHandleGetTargetFromHandle(handle.handle);
    // A null target skips the call, but the handle is released all the same.
    if (target != nullptr)
    {
        ScriptingInvocation call;
        ScriptingInvocation::InitForObjectAndName(call, target, "Invoke");
        ReadbackRequestArgument argument{node, node->version};
        call.AddStruct(&argument);
        // An exception is logged by the invocation and goes no further.
        ScriptingInvocation::InvokeChecked(call, nullptr);
    }
    ScriptingGCHandleRelease(handle);
}

// The caller must have unlinked the node, because pushing it on the free list overwrites its
// links. A copy still in flight is waited for inside the request's own Dispose.
void AsyncGPUReadbackManager::Dispose(AsyncGPUReadbackNode* node)
{
    node->request.Dispose();
    // Invalidates every handle given out for the finished use of this node.
    ++node->version;
    ScriptingGCHandleRelease(node->callback);
    node->nativeCallback = nullptr;
    node->nativeUserData = nullptr;
    node->list = kReadbackNodeFree;
    ReadbackListPushFront(m_Free, node);
}

// Unlinks before disposing, and takes the head anew each time because Dispose moves the node to
// another list.
void AsyncGPUReadbackManager::DisposeList(AsyncGPUReadbackNode*& head)
{
    while (head != nullptr)
    {
        AsyncGPUReadbackNode* node = head;
        ReadbackListUnlink(head, node);
        Dispose(node);
    }
}

void AsyncGPUReadbackManager::Update()
{
    // Requests called back at the last update have been readable for a
    // whole frame: their nodes go back to the free list.
    DisposeList(m_Done);
    for (AsyncGPUReadbackNode* node = m_Pending; node != nullptr;)
    {
        // Fetched first, because unlinking clears node->next and the push to the done list sets it
        // again.
        AsyncGPUReadbackNode* next = node->next;
        if (node->request.Update(false) != AsyncGPUReadbackBuffer::kStatusInFlight)
        {
            ReadbackListUnlink(m_Pending, node);
            ReadbackListPushBack(m_Done, node);
            node->list = kReadbackNodeDone;
        }
        node = next;
    }
    // Callbacks may issue or cancel requests: only nodes that are still the
    // requests that finished here are called back.
    std::vector<AsyncGPUReadbackRequestHandle> finished;
    // The done list was emptied above, so it holds just the requests that finished in this update.
    // The copy is needed because a callback may change the list: if the first one calls CancelAll,
    // the versions of the others go up and the check below skips them.
    for (AsyncGPUReadbackNode* node = m_Done; node != nullptr; node = node->next)
        finished.push_back(AsyncGPUReadbackRequestHandle{node, node->version});
    for (const AsyncGPUReadbackRequestHandle& request : finished)
        if (IsCurrent(request) && request.node->list == kReadbackNodeDone)
            InvokeCallback(request.node);
}

// Drops the callbacks without calling them. Requests in flight are waited for, so this can block.
void AsyncGPUReadbackManager::CancelAll()
{
    DisposeList(m_Done);
    DisposeList(m_Pending);
}

// A second call while the manager exists does nothing, and its updateSlot is ignored.
void InitializeAsyncGPUReadbackManager(AsyncGPUReadbackStepFunction* updateSlot)
{
    if (g_ReadbackManager != nullptr)
        return;
    g_ReadbackManager = ZERUZ_NEW(AsyncGPUReadbackManager, kMemDefault);
    g_ReadbackSlot = updateSlot;
    if (updateSlot != nullptr)
        *updateSlot = &ReadbackManagerStep;
    // Cancelling before the domain unloads releases the script handles held by the nodes while
    // their objects still exist.
    GetEngineCallbackRegistry().beforeDomainUnload.Register(&ReadbackManagerCancelAll);
}

void CleanupAsyncGPUReadbackManager()
{
    if (g_ReadbackManager == nullptr)
        return;
    GetEngineCallbackRegistry().beforeDomainUnload.Unregister(&ReadbackManagerCancelAll);
    // The slot is cleared only if it still holds this step function, so one installed there since
    // is left alone.
    if (g_ReadbackSlot != nullptr && *g_ReadbackSlot == &ReadbackManagerStep)
        *g_ReadbackSlot = nullptr;
    g_ReadbackSlot = nullptr;
    AsyncGPUReadbackManager* manager = g_ReadbackManager;
    // Cleared before the deletion, so anything that asks for the manager while its destructor runs
    // gets null instead of a half-destroyed object.
    g_ReadbackManager = nullptr;
    ZERUZ_DELETE(manager, kMemDefault);
}

// Null before initialisation and after cleanup, so callers have to test the result.
AsyncGPUReadbackManager* GetAsyncGPUReadbackManagerPtr()
{
    return g_ReadbackManager;
}
