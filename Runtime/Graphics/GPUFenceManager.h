// The pool of GPU fences scripts wait on: records move between a free stack
// and two pending stacks, all lock-free, so the main thread and the render
// thread may push and pop at once.  A record's version rises when its fence
// is seen to have passed.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

class GfxDevice;
struct GPUFence;

struct alignas(16) GPUFenceRecord
{
    GPUFenceRecord* next = nullptr;
    GPUFence* deviceFence = nullptr;
    std::atomic<int32_t> refCount{0};
    int32_t version = 1;
};
static_assert(sizeof(GPUFenceRecord) == 32 || sizeof(GPUFenceRecord) == 48, "fence records stay small");

class GPUFenceRecordStack
{
public:
    void Push(GPUFenceRecord* record);
    GPUFenceRecord* Pop();

private:
    // The pointer (low 48 bits) and a change count (high 16) in one word
    // keep a popped and pushed back record from being taken for the old top.
    static GPUFenceRecord* RecordOf(uint64_t top) { return reinterpret_cast<GPUFenceRecord*>(top & 0xFFFFFFFFFFFFull); }
    static uint64_t Pack(GPUFenceRecord* record, uint64_t top)
    {
        return (reinterpret_cast<uint64_t>(record) & 0xFFFFFFFFFFFFull) | ((top + (1ull << 48)) & ~0xFFFFFFFFFFFFull);
    }
    std::atomic<uint64_t> m_Top{0};
};

class GPUFenceManager
{
public:
    static constexpr int kInitialRecords = 32;
    explicit GPUFenceManager(GfxDevice& device);
    ~GPUFenceManager();
    GPUFenceManager(const GPUFenceManager&) = delete;
    GPUFenceManager& operator=(const GPUFenceManager&) = delete;

    GPUFenceRecord* CreateFence();
    void ReleaseFence(GPUFenceRecord* record);
    // Records whose fence passed get a new version and lose their pending
    // reference; the others wait for the next update.
    void Update();

private:
    GfxDevice& m_Device;
    GPUFenceRecordStack m_Free;
    GPUFenceRecordStack m_Pending[2];
    std::atomic<GPUFenceRecordStack*> m_CurrentPending;
    std::vector<GPUFenceRecord*> m_Owned;
    std::atomic<int> m_OwnedLock{0};
};

// The main device's pool: made at graphics start-up when the device can
// fence the GPU, brought up to date whenever the device syncs its pending
// job fences, and freed with the device's globals.
GPUFenceManager* GetGPUFenceManager();
void CreateGPUFenceManager(GfxDevice& device);
void DestroyGPUFenceManager();
