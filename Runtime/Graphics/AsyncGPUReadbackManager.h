// The process-wide manager of script read-back requests: each request is a
// node holding its read-back record, the script's callback and a version;
// scripts hold (node, version) pairs, which go stale once the node is
// recycled.  Once a frame the manager retires the requests finished at the
// previous update, polls the pending ones and calls back those that
// finished.  Main thread only.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/ScriptingObjectLink.h"
#include "Runtime/Graphics/AsyncGPUReadback.h"

struct AsyncGPUReadbackNode
{
    AsyncGPUReadbackNode* prev = nullptr;
    AsyncGPUReadbackNode* next = nullptr;
    AsyncGPUReadbackBuffer request;
    ScriptingGCHandle callback;
    // An engine-side callback (command buffers), called with the request
    // pair and its user data once the request is done.
    void (*nativeCallback)(void* request, void* userData) = nullptr;
    void* nativeUserData = nullptr;
    int32_t version = 1;
    int32_t list = 0;  // free, pending or done
};

// The script-side request: stale when the node's version has moved on.
struct AsyncGPUReadbackRequestHandle
{
    AsyncGPUReadbackNode* node = nullptr;
    int32_t version = 0;
};

class AsyncGPUReadbackManager
{
public:
    AsyncGPUReadbackManager() = default;
    ~AsyncGPUReadbackManager();
    AsyncGPUReadbackManager(const AsyncGPUReadbackManager&) = delete;
    AsyncGPUReadbackManager& operator=(const AsyncGPUReadbackManager&) = delete;

    // (null, 0) when the read-back layer refuses the request (it logs why).
    AsyncGPUReadbackRequestHandle RequestBuffer(const ReadbackComputeBuffer* computeBuffer, uint32_t size, uint32_t offset);
    AsyncGPUReadbackRequestHandle RequestTexture(const ReadbackTextureSource* texture, uint32_t mipIndex, uint32_t x, uint32_t width,
                                                 uint32_t y, uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat);
    AsyncGPUReadbackRequestHandle RequestTexture(const Texture* texture, uint32_t mipIndex, uint32_t x, uint32_t width, uint32_t y,
                                                 uint32_t height, uint32_t z, uint32_t depth, int dstTextureFormat);

    // Replaces the request's callback; a request no longer in flight calls
    // the new one at once.  A stale request is left alone.
    void SetScriptingCallback(const AsyncGPUReadbackRequestHandle& request, ScriptingObjectPtr callback);
    // The engine-side form: called with a pointer to the request pair; a
    // request no longer in flight calls it at once.  A stale request is left
    // alone and false returned.
    bool SetNativeCallback(const AsyncGPUReadbackRequestHandle& request, void (*callback)(void* request, void* userData), void* userData);

    // The request's record while the pair is current, else null.
    const AsyncGPUReadbackBuffer* GetRequest(const AsyncGPUReadbackRequestHandle& request) const;
    bool IsCurrent(const AsyncGPUReadbackRequestHandle& request) const;

    void Update();
    void CancelAll();

    bool HasPending() const { return m_Pending != nullptr; }
    bool HasDone() const { return m_Done != nullptr; }

private:
    AsyncGPUReadbackNode* TakeFreeNode();
    AsyncGPUReadbackRequestHandle Track(AsyncGPUReadbackNode* node);
    void Dispose(AsyncGPUReadbackNode* node);
    void DisposeList(AsyncGPUReadbackNode*& head);
    static void InvokeCallback(AsyncGPUReadbackNode* node);

    AsyncGPUReadbackNode* m_Pending = nullptr;
    AsyncGPUReadbackNode* m_Done = nullptr;
    AsyncGPUReadbackNode* m_Free = nullptr;
};

// Creates the manager, puts its step into the player-loop slot given and
// registers its cancel callback; cleanup undoes both, cancels every request
// and frees the nodes.
typedef void (*AsyncGPUReadbackStepFunction)();
void InitializeAsyncGPUReadbackManager(AsyncGPUReadbackStepFunction* updateSlot);
void CleanupAsyncGPUReadbackManager();
// Null outside initialise .. cleanup.
AsyncGPUReadbackManager* GetAsyncGPUReadbackManagerPtr();
