// The realtime GI kit: a small radiosity solver over precomputed sparse
// weights, its data readers, its update manager with a command thread and
// its thread-group interface.
//
// Payloads are this kit's own (all little-endian, as stored):
// - input workspace, block 0: sample points of InputPoint (position,
//   normal, chart texel), 32 bytes each;
// - system core header (32 bytes after the GUID): output width, output
//   height, point count (int32 each), then zeros;
//   block 0: the texel weights, block with section bit 4: the point form
//   factors, both as a WeightList over float weights (below); the blocks with
//   bits 8 and 1 are not used by this solver;
// - probe-set core header (176 bytes after the GUID): probe count, point
//   count (int32 each), the GUID of the system whose points it reads, then
//   zeros; block with section bit 1: a WeightList whose entries carry nine
//   SH basis weights per point;
// - material data: block A one albedo float[3] per point, block B one
//   emission float[3] per point.
// WeightList: int32 rowCount, int32 offsets[rowCount + 1] (ascending, from 0,
// the last one the entry count), then the entries: {int32 point, float
// weight} (or {int32 point, float sh[9]} for probe sets).
//
// A pass: each point's input lighting B = emission + albedo * (direct lights
// + environment * (1 - sum of its form factors) + last pass's gathered
// irradiance); then every point gathers E = sum F * B, each texel is the
// weighted sum of its points' E, and each probe's 27 SH floats the sum of its
// points' B times their basis weights.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace Geo
{
struct GeoGuid
{
    uint64_t A = 0;
    uint64_t B = 0;
    friend bool operator==(const GeoGuid& a, const GeoGuid& b) { return a.A == b.A && a.B == b.B; }
    friend bool operator!=(const GeoGuid& a, const GeoGuid& b) { return !(a == b); }
    friend bool operator<(const GeoGuid& a, const GeoGuid& b) { return a.A != b.A ? a.A < b.A : a.B < b.B; }
};

class IGeoReleasable
{
public:
    virtual void Release() = 0;

protected:
    virtual ~IGeoReleasable() = default;
};

// Every allocation of the kit goes through the installed allocator.
class AnsiAllocator
{
public:
    virtual ~AnsiAllocator() = default;
    virtual void* Allocate(size_t size, size_t alignment, const char* description);
    virtual void Free(void* pointer, const char* description);
};
void SetMemoryAllocator(AnsiAllocator* allocator);
AnsiAllocator* GetMemoryAllocator();
void* GeoAlloc(size_t size, size_t alignment, const char* description);
void GeoFree(void* pointer, const char* description);

// The kit's error report; by default printed to standard error.
typedef void (*ErrorReportFunction)(const char* message);
void SetErrorReport(ErrorReportFunction report);
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));

class IGeoInputStream
{
public:
    virtual ~IGeoInputStream() = default;
    virtual size_t Read(void* destination, size_t elementSize, size_t count) = 0;
    // Reads from the position to the end into a new kit allocation.
    virtual size_t ReadToEnd(void** destination);
    virtual uint64_t GetPosition() = 0;
    virtual bool SetPosition(uint64_t position) = 0;
    virtual bool IsEof() = 0;
    virtual bool IsOk() = 0;
    // Total bytes of the stream: readers bound every length by what is left.
    virtual uint64_t GetSize() = 0;
};

// Bytes from the position to the end of the stream.
uint64_t BytesLeft(IGeoInputStream& stream);

class IGeoStream : public IGeoInputStream
{
public:
    virtual size_t Write(const void* source, size_t elementSize, size_t count) = 0;
};

// A 32-bit texel image read from the chunked "FORM"/"RTEX" form.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static GeoRGBXTexture* Create();
    void Release() override;
    bool Load(IGeoInputStream& stream);
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    const uint32_t* GetTexels() const { return m_Texels; }

protected:
    ~GeoRGBXTexture() override;

private:
    GeoRGBXTexture() = default;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    uint32_t m_Version = 0;
    uint32_t* m_Texels = nullptr;
};
}  // namespace Geo

namespace Enlighten
{
inline constexpr uint32_t kDataMagic = 0xAD105174u;
inline constexpr uint32_t kInputWorkspaceVersion = 17;
inline constexpr uint32_t kRadSystemCoreVersion = 37;
inline constexpr uint32_t kRadProbeSetCoreVersion = 40;
inline constexpr uint32_t kMaterialDataVersion = 12;
inline constexpr uint32_t kAllSections = 0xFFFFFFFFu;

struct DataBlock
{
    void* m_DataStart = nullptr;
    int32_t m_Length = 0;
    uint16_t m_WordA = 0;
    uint16_t m_WordB = 0;
};

struct InputPoint
{
    float position[3];
    float normal[3];
    int32_t texelX;
    int32_t texelY;
};
static_assert(sizeof(InputPoint) == 32);

struct WeightEntry
{
    int32_t point;
    float weight;
};
struct ProbeWeightEntry
{
    int32_t point;
    float sh[9];
};

struct InputWorkspace
{
    Geo::GeoGuid m_SystemId;
    DataBlock m_Blocks[4];  // 0, section bits 2, 8, 16
};
struct RadSystemCore
{
    Geo::GeoGuid m_SystemId;
    uint8_t m_Header[32];
    DataBlock m_Blocks[4];  // 0, section bits 8, 4, 1
    int32_t GetOutputWidth() const;
    int32_t GetOutputHeight() const;
    int32_t GetPointCount() const;
};
struct RadProbeSetCore
{
    Geo::GeoGuid m_ProbeSetId;
    uint8_t m_Header[176];
    DataBlock m_Blocks[5];  // section bits 1, 8, 2, 4, 16
    int32_t GetProbeCount() const;
    int32_t GetPointCount() const;
    Geo::GeoGuid GetSourceSystem() const;
};
struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid m_SystemId;
    DataBlock m_BlockA;
    DataBlock m_BlockB;
};

// Readers: the new object or null (errors through the kit's report).
InputWorkspace* ReadInputWorkspace(Geo::IGeoInputStream& stream, uint32_t sections);
RadSystemCore* ReadRadSystemCore(Geo::IGeoInputStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoInputStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoInputStream& stream);
void* ReadVisibilityData(Geo::IGeoInputStream& stream);
// Frees the payloads of a block (and resets it).
void FreeDataBlock(DataBlock& block);

int32_t GetNumberOfPointsInInputWorkspace(const InputWorkspace* workspace);
// One input point as the debug views show it: where it lies, which way it
// faces, and (lit) the light it received in the last solver pass.
struct InputWorkspaceDebugPoint
{
    float position[3];
    float normal[3];
    int32_t texelX;
    int32_t texelY;
};
struct InputWorkspaceLitDebugPoint
{
    InputWorkspaceDebugPoint point;
    float value[3];
};
// False for a point outside the workspace.  The lit value comes from a
// copy of the system's input-lighting buffer (three floats a point); a null
// copy gives black.
bool GetInputWorkspaceDebugPoint(const InputWorkspace* workspace, InputWorkspaceDebugPoint* point, int32_t index);
bool GetInputWorkspaceLitDebugPoint(const InputWorkspace* workspace, InputWorkspaceLitDebugPoint* point, int32_t index, const void* inputLighting);
// The default 16-entry light falloff table.
const float* GetDefaultFalloffTable();

// Albedo and emission buffers: one float[3] per point of a system.
struct AlbedoBuffer
{
    int32_t pointCount;
    float* values;
};
typedef AlbedoBuffer EmissiveBuffer;
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
// Initialised from the material data's albedo (emission) when given and of
// the workspace's point count, else black.
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material);
void ReleaseAlbedoBuffer(AlbedoBuffer* buffer);

// The system's albedo and emission as the engine renders them, staged per
// point until the next hand-over copies them into fresh buffers (the solver
// keeps reading the buffers it was given).  One flat block: the header, then
// per point its place in the albedo image (u, v in 0-1), albedo and
// emission (float[3] each).  Made from the material data's values and
// the input workspace's points at the centres of their output texels.
struct DynamicMaterialWorkspace
{
    int32_t pointCount;
    int32_t reserved[3];
};
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* material);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(
    const ClusterAlbedoWorkspaceMaterialData* material, const InputWorkspace* workspace, const RadSystemCore* core, void* memory);
// The system's output size with each dimension shifted right by shift;
// false without a core.
bool GetTextureSize(const RadSystemCore* core, int shift, int32_t& width, int32_t& height);

// A CPU image the engine rendered: width x height texels, rowBytes apart.
struct InputTextureSamplePointers
{
    const void* data = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
};
// Albedo: 8-bit RGBA texels in the gamma colour space (decoded with the 2.2
// curve); emission: half-float RGBA texels, linear.  Each point reads the
// texel under its place (a neighbourhood would reach into the next chart).
// False when the image is empty or too small for its row bytes.
bool InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material,
    const InputTextureSamplePointers& texture);
bool InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material,
    const InputTextureSamplePointers& texture);
// The staged values into a buffer of the same point count.
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material, AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* material, EmissiveBuffer* buffer);
// Sets the staged emission of the points whose place lies in the rectangle
// (x0, y0)-(x1, y1) of the system's output (0-1 coordinates) and keeps it:
// InitialiseEmissiveBufferFromTexture leaves those points alone from then on.
bool SetEmissiveColourInRect(DynamicMaterialWorkspace* workspace, float x0, float y0, float x1, float y1, const float linear[3]);
// A staged point's place, albedo and emission (debugging and tests).
const float* GetDynamicMaterialPoint(const DynamicMaterialWorkspace* workspace, int32_t point);

struct SystemAlbedoData
{
    const AlbedoBuffer* albedo = nullptr;
    const EmissiveBuffer* emissive = nullptr;
    const void* transparency = nullptr;
    const void* reserved0 = nullptr;
    const void* reserved1 = nullptr;
    const void* reserved2 = nullptr;
};
static_assert(sizeof(SystemAlbedoData) == 48);

// Output textures the engine supplies.
enum TextureFormatCode : int32_t
{
    kTextureFormatRGBA8 = 3,     // RGBM, range 5, for irradiance; plain for directionality
    kTextureFormatRGB9E5 = 11,
};
class IGpuTextureUpdater : public Geo::IGeoReleasable
{
public:
    virtual void* GetPixelData(int mip) = 0;
    virtual int32_t GetRowPitch() = 0;
    virtual int32_t GetSlicePitch() = 0;
    virtual int32_t GetMipCount() = 0;
    virtual void OnWriteFinished() = 0;
    virtual void OnWriteAborted() = 0;
    virtual void OnWriteStarted() = 0;
    virtual void OnWriteSkipped() = 0;
    virtual bool IsFormat(int32_t formatCode) = 0;
};
class IGpuTexture : public Geo::IGeoReleasable
{
public:
    virtual IGpuTextureUpdater* GetTextureUpdater() = 0;
};

uint32_t EncodeRGB9E5(const float rgb[3]);
void DecodeRGB9E5(uint32_t packed, float rgb[3]);
uint32_t EncodeRGBM(const float rgb[3]);
void DecodeRGBM(uint32_t packed, float rgb[3]);

class BaseSystem;
class CpuSystem;
class BaseProbeSet;
class MultithreadCpuUpdateManager;
class UpdateManagerWorker;

// One system's outputs and their float staging.
class SystemSolutionSpace
{
public:
    const RadSystemCore* m_Core = nullptr;
    IGpuTexture* m_Textures[2] = {};
    int32_t m_IrradianceFormat = 6;
    std::vector<float> m_Irradiance;  // rgb per texel
    std::vector<float> m_Direction;   // xyz per texel: the weighted incoming direction
    bool m_Valid[2] = {};
    // Writes the staging into the textures; false without textures.
    bool UpdateOutput();
    void OnUpdateComplete() {}
    bool IsOutputValid(bool directional) const { return m_Valid[directional ? 1 : 0]; }
};

struct ILimiter
{
    virtual ~ILimiter() = default;
    virtual bool ShouldStop() = 0;
};

// One per thread of a parallel phase.
// One step of a phase: false when no work is left.
bool ExecuteTaskStep(void* taskContext, int32_t threadIndex);
typedef bool (*TaskStepFunction)(void* taskContext, int32_t threadIndex);

struct TaskProcessor
{
    void* m_TaskContext = nullptr;
    ILimiter* m_Limiter = nullptr;
    int32_t m_ThreadIndex = 0;
    TaskStepFunction m_Step = &ExecuteTaskStep;
};

class IThreadGroup : public Geo::IGeoReleasable
{
public:
    virtual void LaunchWorkers() = 0;
    virtual void ShutdownWorkers() = 0;
    virtual int32_t GetNumThreads() const = 0;
    virtual void RunTaskProcessors(TaskProcessor* processors, const char* label) = 0;
};

struct UpdateManagerProperties
{
    int32_t m_IrradianceOutputFormat = 0;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 0;
    int32_t m_SolveType = 0;
    int32_t m_Reserved = 0;
    void* m_StatsProfile = nullptr;
    ILimiter* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    int32_t m_WorkerThreadAffinity = -1;
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
    IThreadGroup* m_ThreadGroup = nullptr;  // owned by the manager once given
};

struct UpdateManagerWorkerProperties
{
    int32_t m_Mode = 1;
    float m_IndirectOutputScale = 1.0f;
    float m_BounceScale = 0.9f;
    float m_ThirdScale = 1.0f;
    float m_Small = 0.0625f;
    float m_One = 1.0f;
    int32_t m_Zero = 0;
    uint8_t m_Flags = 60;
};

class BaseSystem
{
public:
    virtual ~BaseSystem();
    virtual void Release();
    // The output update of a completed pass: true when outputs were written.
    virtual bool UpdateOutput();

    void SetEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }
    void SetAlbedoData(SystemAlbedoData data) { m_AlbedoData = data; }
    void SetSolutionSpace(SystemSolutionSpace* space);
    SystemSolutionSpace* GetSolutionSpace() const { return m_SolutionSpace; }
    void SetUpdateCounter(int32_t counter) { m_UpdateCounter = counter; }
    int32_t GetUpdateCounter() const { return m_UpdateCounter; }

    Geo::GeoGuid m_Guid;
    const InputWorkspace* m_InputWorkspace = nullptr;
    const void* m_Visibility = nullptr;
    Geo::GeoGuid m_Environment;
    SystemAlbedoData m_AlbedoData;
    SystemSolutionSpace* m_SolutionSpace = nullptr;
    int32_t m_UpdateCounter = -1;
    // Per point: input lighting (rgb) of the last pass; null until one ran.
    float* m_InputLightingBuffer = nullptr;
    int32_t m_PointCount = 0;
};

class CpuSystem : public BaseSystem
{
public:
    explicit CpuSystem(int32_t precisionHint) : m_PrecisionHint(precisionHint) {}
    int32_t m_PrecisionHint;
    // Gathered irradiance per point (rgb) of the last pass.
    std::vector<float> m_Gathered;
};
bool IsInputLightingBufferValid(const float* buffer);

class BaseProbeSet
{
public:
    void SetEnvironment(Geo::GeoGuid environment) { m_Environment = environment; }
    Geo::GeoGuid m_Guid;
    Geo::GeoGuid m_Environment;
    const RadProbeSetCore* m_Core = nullptr;
    float* m_Output = nullptr;
    int32_t m_ProbeCount = 0;
    int32_t m_OutputVersion = 0;
    int32_t m_UpdateCounter = -1;
};

inline UpdateManagerWorkerProperties UnscaledWorkerProperties()
{
    UpdateManagerWorkerProperties p;
    p.m_BounceScale = 1.0f;
    return p;
}

struct LightBase
{
    float colour[3];
    float intensity;
};
struct DirectionalLight : LightBase
{
    float direction[3];  // the way the light travels
};
struct PointLight : LightBase
{
    float position[3];
    float range;
};
struct Spotlight : PointLight
{
    float direction[3];
    float cosOuter;
    // Inside the inner cone the light is full; between the cones it fades
    // linearly in the cosine (none when the inner cone is not narrower).
    float cosInner;
};
enum LightKind : int32_t
{
    kLightDirectional = 0,
    kLightPoint = 1,
    kLightSpot = 2,
};
struct LightUpdateRecord
{
    Geo::GeoGuid guid;
    const void* light;
    int32_t kind;
    int32_t value;
    uint8_t flags[2];
};

struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemId;
    void** m_Result = nullptr;
};

class Command
{
public:
    virtual ~Command() = default;
    virtual void Execute(UpdateManagerWorker* worker) = 0;
};

// The state the command thread owns.
class UpdateManagerWorker
{
public:
    BaseSystem* FindSystem(Geo::GeoGuid guid) const;
    BaseProbeSet* FindProbeSet(Geo::GeoGuid guid) const;
    void UpdateLight(const LightUpdateRecord& record);
    void RemoveLight(Geo::GeoGuid guid);
    void CopyInputLightingBuffer(CopyInputLightingBufferInfo* info);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties) { m_WorkerProperties = properties; }

    std::vector<std::pair<Geo::GeoGuid, BaseSystem*>> m_Systems;  // sorted by GUID
    std::vector<std::pair<Geo::GeoGuid, BaseProbeSet*>> m_ProbeSets;
    struct Light
    {
        Geo::GeoGuid guid;
        int32_t kind;
        float colour[3];
        float intensity;
        float position[3];
        float range;
        float direction[3];
        float cosOuter;
        float cosInner;
    };
    std::vector<Light> m_Lights;
    struct Environment
    {
        Geo::GeoGuid guid;
        float average[3];
    };
    std::vector<Environment> m_Environments;
    // Until the engine configures it the worker solves unscaled.
    UpdateManagerWorkerProperties m_WorkerProperties = UnscaledWorkerProperties();
};

template<class Object, class Parameter>
class SetParameterCommand : public Command
{
public:
    typedef void (Object::*Function)(Parameter);
    SetParameterCommand(Geo::GeoGuid target, Function function, Parameter parameter)
        : m_Target(target), m_Parameter(parameter), m_Function(function) {}
    void Execute(UpdateManagerWorker* worker) override;

private:
    Geo::GeoGuid m_Target;
    Parameter m_Parameter;
    Function m_Function;
};

template<class LightType>
class UpdateLightCommandGeneric : public Command
{
public:
    UpdateLightCommandGeneric(const LightType& light, Geo::GeoGuid guid, int32_t kind, int32_t value)
        : m_Light(light), m_Guid(guid), m_Kind(kind), m_Value(value) {}
    void Execute(UpdateManagerWorker* worker) override
    {
        LightUpdateRecord record { m_Guid, &m_Light, m_Kind, m_Value, { m_Flags[0], m_Flags[1] } };
        worker->UpdateLight(record);
    }

private:
    LightType m_Light;
    Geo::GeoGuid m_Guid;
    uint8_t m_Flags[2] = {};
    int32_t m_Kind;
    int32_t m_Value;
};

template<class Parameter>
class WorkerFunctionParameterCommand : public Command
{
public:
    typedef void (UpdateManagerWorker::*Function)(Parameter*);
    WorkerFunctionParameterCommand(Function function, const Parameter& parameter) : m_Function(function), m_Parameter(parameter) {}
    void Execute(UpdateManagerWorker* worker) override { (worker->*m_Function)(&m_Parameter); }

private:
    Function m_Function;
    Parameter m_Parameter;
};

// The kit's update manager: a command thread started by the first update
// request, which executes queued commands in order and runs update passes,
// its parallel phases on the thread group.
class MultithreadCpuUpdateManager : public Geo::IGeoReleasable
{
public:
    explicit MultithreadCpuUpdateManager(const UpdateManagerProperties& properties);
    void Release() override;
    virtual ~MultithreadCpuUpdateManager() override;
    virtual void UpdateRequest();

    // Queueing: copied into the queue while the command thread runs,
    // executed at once on the caller's thread otherwise.
    template<class T>
    void EnqueueCommand(const T& command)
    {
        m_CommandCount.fetch_add(1, std::memory_order_relaxed);
        if (!IsCommandThreadRunning())
        {
            T copy(command);
            copy.Execute(&m_Worker);
            return;
        }
        Push(std::unique_ptr<Command>(new T(command)));
    }
    bool IsCommandThreadRunning() const { return m_Running.load(std::memory_order_acquire); }
    // Returns once every earlier command and pass has run.
    void FlushAndWait();
    void StopWorkerThread();
    bool IsUpdateComplete() const;

    BaseSystem* AllocateSystem(const InputWorkspace* workspace, const void* visibility, int32_t mode);
    bool AddSystem(BaseSystem* system);
    SystemSolutionSpace* AllocateSystemSolutionSpace(const RadSystemCore* core, IGpuTexture* irradiance, IGpuTexture* direction, int32_t format);
    // Hands the space to the system (queued: the solver may be running).
    void SetSystemSolutionSpace(BaseSystem* system, SystemSolutionSpace* space);
    // Releases the solution space the system holds when the command runs.
    void ReleaseSystemSolutionSpaces(BaseSystem* system);
    void RemoveSystem(Geo::GeoGuid guid);
    bool HoldsSystem(Geo::GeoGuid guid) const;

    BaseProbeSet* AllocateProbeSet(const RadProbeSetCore* core, int32_t mode, const void* positions, int32_t coefficients, float* output, size_t outputBytes);
    bool AddProbeSet(BaseProbeSet* probeSet);
    void ReleaseProbeSet(BaseProbeSet* probeSet);
    void RemoveProbeSet(Geo::GeoGuid guid);
    bool HoldsProbeSet(Geo::GeoGuid guid) const;

    void UpdateEnvironment(Geo::GeoGuid guid, int32_t resolution, const float* values);
    void RemoveEnvironment(Geo::GeoGuid guid);
    void RemoveLight(Geo::GeoGuid guid);
    void SetWorkerProperties(const UpdateManagerWorkerProperties& properties);
    void SetAllUpdateCounters(int32_t counter);

    const UpdateManagerProperties& GetProperties() const { return m_Properties; }
    int32_t GetCompletedPasses() const { return m_CompletedPasses.load(std::memory_order_acquire); }
    // Commands queued or run so far (the solver's own included).
    int64_t GetCommandCount() const { return m_CommandCount.load(std::memory_order_relaxed); }

protected:
    // The system factory.
    virtual CpuSystem* CreateSystem();

private:
    void Push(std::unique_ptr<Command> command);
    void CommandThreadMain();
    void RunUpdatePass();
    void RunPhase(void* pass, int phase, const char* label);

    UpdateManagerProperties m_Properties;
    UpdateManagerWorker m_Worker;
    std::thread m_Thread;
    std::atomic<bool> m_Running { false };
    std::mutex m_QueueMutex;
    std::condition_variable m_QueueEvent;
    std::deque<std::unique_ptr<Command>> m_Queue;
    bool m_QuitRequested = false;  // under m_QueueMutex
    std::atomic<int32_t> m_RequestedPasses { 0 };
    std::atomic<int32_t> m_CompletedPasses { 0 };
    std::atomic<int64_t> m_CommandCount { 0 };
    // Main-thread view of what was added.
    std::vector<Geo::GeoGuid> m_AddedSystems;
    std::vector<Geo::GeoGuid> m_AddedProbeSets;
};

template<class Object, class Parameter>
void SetParameterCommand<Object, Parameter>::Execute(UpdateManagerWorker* worker)
{
    Object* object = nullptr;
    if constexpr (std::is_base_of_v<BaseSystem, Object>)
        object = worker->FindSystem(m_Target);
    else
        object = worker->FindProbeSet(m_Target);
    if (object)
        (object->*m_Function)(m_Parameter);
}
}  // namespace Enlighten
