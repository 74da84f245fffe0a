// GL buffer objects: the binding operations of the function table, the
// process-wide pool that recycles buffers once the GPU is done with them,
// the engine buffer object, the constant-buffer emulation and the draw and
// dispatch calls.
#pragma once
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

struct GlesDeviceFlags;

// Target kinds 0-5 are the cached single targets; 6-9 the indexed ones.
uint32_t BindGlBufferForUpload(GlesFunctionTable& gl, uint32_t buffer, int bufferKind);
int GlesUploadTargetKind(const GlesFunctionTable& gl, int bufferKind);
void BindGlElementArrayBuffer(GlesFunctionTable& gl, uint32_t buffer, GlesDeviceFlags* flags = nullptr);
void BindGlUniformBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer);
void BindGlShaderStorageBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer);
void BindGlAtomicCounterBufferBase(GlesFunctionTable& gl, int slot, uint32_t buffer);
uint32_t CreateGlBuffer(GlesFunctionTable& gl, int bufferKind, uint64_t size, const void* data, uint32_t usage);
void DeleteGlBuffer(GlesFunctionTable& gl, uint32_t& buffer, GlesDeviceFlags* flags = nullptr);
void UploadGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t size, const void* data,
                    uint32_t usage);
void UpdateGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t size,
                    const void* data);
void* MapGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length,
                  uint32_t access);
void UnmapGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind);
void FlushGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length);
void CopyGlBuffer(GlesFunctionTable& gl, uint32_t source, uint32_t destination, uint64_t sourceOffset,
                  uint64_t destinationOffset, uint64_t size);
void ClearGlBuffer(GlesFunctionTable& gl, uint32_t buffer, int bufferKind, uint64_t offset, uint64_t length);

// Topologies: 0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points.
void DrawGlArrays(GlesFunctionTable& gl, int topology, int firstVertex, int vertexCount, int instances);
// Index format 2 (16-bit) or 4 (32-bit).
void DrawGlElements(GlesFunctionTable& gl, int topology, uint64_t offset, int indexCount, int baseVertex,
                    int instances, int indexFormat);
void DrawGlArraysIndirect(GlesFunctionTable& gl, int topology, uint32_t argumentBuffer, uint64_t offset);
void DrawGlElementsIndirect(GlesFunctionTable& gl, int topology, uint32_t argumentBuffer, uint64_t offset,
                            int indexFormat);
void DispatchGlCompute(GlesFunctionTable& gl, uint32_t x, uint32_t y, uint32_t z);
void DispatchGlComputeIndirect(GlesFunctionTable& gl, uint32_t argumentBuffer, uint64_t offset);

constexpr int kGlesDataBufferKinds = 11;
class GlesBufferManager;

class DataBufferGLES
{
public:
    DataBufferGLES(GlesBufferManager& manager, uint64_t size, int kind);
    ~DataBufferGLES();
    DataBufferGLES(const DataBufferGLES&) = delete;
    DataBufferGLES& operator=(const DataBufferGLES&) = delete;

    void Upload(uint64_t size, const void* data);
    void EnsureStorage(uint64_t size);
    void UploadRange(uint64_t offset, uint64_t size, const void* data);
    void MarkUpdated();
    void* Map(uint64_t offset, uint64_t length, uint32_t access);
    void Flush(uint64_t offset, uint64_t length);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, uint64_t sourceOffset, uint64_t destinationOffset, uint64_t size);
    void MarkUsedByGpu();
    bool IsInUse() const;

    GlesBufferManager& manager;
    uint32_t name = 0;
    uint64_t size = 0;
    int kind = 0;
    uint32_t usage = 0;
    bool storageAllocated = false;
    bool mappedForReading = false;
    uint32_t frameAllocated = 0, frameUpdated = 0, frameUsed = 0;
};

class GlesBufferManager
{
public:
    explicit GlesBufferManager(GlesFunctionTable& table) : gl(&table) {}
    ~GlesBufferManager();
    GlesBufferManager(const GlesBufferManager&) = delete;
    GlesBufferManager& operator=(const GlesBufferManager&) = delete;

    DataBufferGLES* Acquire(uint64_t size, int kind, bool clear);
    void Release(DataBufferGLES* buffer);
    void EndFrame();
    void ReleaseAll();

    GlesFunctionTable* gl;
    uint32_t currentFrame = 4;
    std::vector<DataBufferGLES*> pending;
    std::multimap<uint64_t, DataBufferGLES*> pools[kGlesDataBufferKinds];
    struct Fence
    {
        GLsync sync;
        uint32_t frame;
    };
    std::list<Fence> fences;
    uint32_t completedFrame = 0;

private:
    void Trim();
};

// The process-wide manager, created on first use over `gl` (a later call
// points it at the given table).
GlesBufferManager& GetGlesBufferManager(GlesFunctionTable& gl);
GlesBufferManager* FindGlesBufferManager();
void DestroyGlesBufferManager();
DataBufferGLES* AcquireDataBuffer(GlesBufferManager& manager, uint64_t size, int kind, bool clear);
void ReleaseDataBuffer(DataBufferGLES* buffer);
uint32_t GlesUsageOfKind(int kind);

// The GPU side of a compute buffer: barrier-counter values after which its
// contents and its counter are valid, where its counter lives in the
// device's shared counter buffer, and its texture-buffer view.
struct GlesComputeBufferRecord
{
    uint64_t lastWrite = 0;
    int32_t counterBinding = -1;
    uint32_t counterOffset = 0;
    int32_t counterSlot = -1;
    uint64_t counterWrite = 0;
    uint32_t textureId = 0;
    uint32_t textureName = 0;
};

// Target flags above the vertex and index bits: 0x1F0 compute, 64 and
// above in the low byte a counter.
class BufferGLES : public GfxBuffer
{
public:
    BufferGLES(GlesBufferManager& manager, const GfxBufferDesc& desc, bool deviceHasCompute);
    ~BufferGLES() override;

    DataBufferGLES* EnsureDataBuffer(DataBufferGLES*& slot, uint64_t size, int kind);
    void Initialize(const void* data);
    static int KindOfDesc(const GfxBufferDesc& desc, bool deviceHasCompute);

    GlesBufferManager& manager;
    DataBufferGLES* data = nullptr;
    DataBufferGLES* counter = nullptr;
    // Compute buffers of a device with compute only.
    std::unique_ptr<GlesComputeBufferRecord> gpu;
    int kind = 0;
    std::vector<uint8_t> staging;
    // The offset of the write begun on the buffer and not yet ended.
    size_t writeOffset = 0;
    bool writing = false;
    bool mapped = false;
    // The frame of the last write of a dynamic buffer and where the frame's
    // writes so far end.
    uint64_t writeFrame = ~uint64_t(0);
    uint64_t frameWriteEnd = 0;
};

class GlesConstantBufferSet
{
public:
    struct Record
    {
        Record* left = nullptr;
        Record* right = nullptr;
        std::vector<uint8_t> contents;
        // What the buffer holds: the contents at its last upload.
        std::vector<uint8_t> uploaded;
        DataBufferGLES* buffer = nullptr;
        int16_t slot = -1;
        bool dirty = false;
        // The device's camera-matrix stamp at its last write of them here;
        // 0 once the contents are replaced whole.
        uint64_t cameraMatrixStamp = 0;
    };
    struct Entry
    {
        uint64_t key;
        Record record;
    };

    explicit GlesConstantBufferSet(GlesBufferManager& m) : manager(&m) {}
    ~GlesConstantBufferSet() { Clear(); }
    GlesConstantBufferSet(const GlesConstantBufferSet&) = delete;
    GlesConstantBufferSet& operator=(const GlesConstantBufferSet&) = delete;

    static uint64_t Key(uint32_t size, uint32_t nameId) { return (uint64_t(size) << 32) | nameId; }
    int FindOrCreate(uint64_t key, const void* data, size_t length);
    int Find(uint64_t key) const;
    void SetBinding(int index, int slot);
    void MoveBinding(int from, int to);
    void ResetBindings();
    void Write(int index, size_t offset, const void* data, size_t length);
    bool LinkStereo(uint32_t leftId, uint32_t rightId, uint32_t combinedId, uint32_t size);
    void UploadAndBind(GlesFunctionTable& gl, int eye, bool skipShared);
    void MarkBoundUsedByGpu();
    void Clear();

    GlesBufferManager* manager;
    // Records are kept by address (stereo links point at them).
    std::vector<std::unique_ptr<Entry>> entries;
};
