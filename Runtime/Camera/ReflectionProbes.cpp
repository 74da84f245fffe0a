/*
 * Keeps the registered reflection probes, the queue of their realtime renders and the table of
 * probe data that culling copies. Each Update queues the probes that refresh every frame, rebuilds
 * the table and then executes requests. A refresh draws the faces into a pooled render context,
 * convolves the mips, copies the result into the probe's texture and hands the context back. It
 * runs either in one go or as slices, one per Update. Requests and the probe list hold plain
 * pointers, so a probe must be removed before it dies.
 */
#include "Runtime/Camera/ReflectionProbes.h"

// Before the shell settings, which name a QualitySettings of their own.
#include "Runtime/Graphics/QualitySettings.h"

#include <algorithm>
#include <limits>

#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbeAnchors.h"
#include "Runtime/Camera/ReflectionProbeCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Null before CreateReflectionProbes and after DestroyReflectionProbes, so users of
// GetReflectionProbes have to test it.
ReflectionProbes* s_ReflectionProbes = nullptr;

int32_t ReflectionProbesFrameCount()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<int32_t>(time->GetFrameCount()) : 0;
}

// A missing texture, or one without a device id yet, is replaced by the black cube, so that a
// table entry still names a cube to bind.
int32_t ReflectionProbesTextureDeviceID(Texture* texture)
{
    if (texture == nullptr || texture->GetTextureID(false) == 0)
        return static_cast<int32_t>(GetBlackCubeTextureID().m_ID);
    return static_cast<int32_t>(texture->GetTextureID(false));
}

// Yields null for id 0 and also when the object found is not a Texture.
Texture* ReflectionProbesResolveTexture(int32_t id)
{
    return id != 0 ? dynamic_cast<Texture*>(Object::IDToPointer(id)) : nullptr;
}

// Decides whether the render textures get a mip chain. Without one, ConvolveReflectionProbe
// returns early and the reflection stays sharp.
bool ReflectionProbesDeviceMipSupport()
{
    return GetGraphicsCaps().hasMipMaxLevel;
}

// Scripts hear of probes coming and going (0 added, 1 removed) and of the
// default reflection changing; nothing happens while scripting is down.
void ReflectionProbesCallScripts(ScriptingMethodPtr method, Object* object, int eventCode, bool withEvent)
{
    if (method == nullptr)
        return;
    ScriptingInvocation call(method);
    // A null object is still passed as an argument, so the argument count the script method
    // expects does not change.
    call.AddObject(object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr);
    if (withEvent)
        call.AddEnum(eventCode);
    ScriptingExceptionPtr exception = nullptr;
    // A script exception is caught and logged here, so it cannot break off the registration or
    // removal that raised the event.
    ScriptingInvocation::InvokeChecked(call, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, object != nullptr ? object->GetInstanceID() : 0, nullptr, true);
}

void ReflectionProbesProbeEvent(ReflectionProbe& probe, int eventCode)
{
    if (!IsCoreScriptingClassesBuilt())
        return;
    ReflectionProbesCallScripts(GetCoreScriptingClasses().ReflectionProbe_CallReflectionProbeEvent, &probe, eventCode, true);
}
} // namespace

ReflectionProbes* GetReflectionProbes() { return s_ReflectionProbes; }

void CreateReflectionProbes()
{
    // An existing manager is kept along with its registered probes.
    if (s_ReflectionProbes == nullptr)
        s_ReflectionProbes = new ReflectionProbes();
    ReflectionProbeAnchorManager::Initialize();
}

void DestroyReflectionProbes()
{
    ReflectionProbeAnchorManager::Cleanup();
    delete s_ReflectionProbes;
    s_ReflectionProbes = nullptr;
}

// A null texture gives fixed values that ignore the intensity. Callers use this for the black cube
// by passing null in its place.
DecodeValues GetProbeTextureDecodeValues(Texture* texture, float intensity)
{
    if (texture == nullptr)
        return DecodeValues{{1.0f, 1.0f, 0.0f, 0.0f}};
    const int space = GetActiveColorSpace();
    const bool linear = space == 1 && texture->GetStoredColorSpaceIsSRGB();
    return GetTextureDecodeValuesForIntensity(texture->GetUsageMode(), linear, space, intensity);
}

// Only the source is locked. The destination must belong to the calling thread, as the frame's
// copy does while it is gathered.
void ReflectionProbeData::CopyFrom(const ReflectionProbeData& source)
{
    std::lock_guard<std::mutex> guard(source.lock);
    boxes = source.boxes;
    entries = source.entries;
    defaults[0] = source.defaults[0];
    defaults[1] = source.defaults[1];
    blend = source.blend;
}

// Makes one culling record per entry, in the same order, so that an index found by culling also
// finds the entry. Fields not set here keep the record's defaults, including the identity
// rotation.
void ReflectionProbeData::CopyTo(ReflectionProbeSnapshot& out) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::lock_guard<std::mutex> outGuard(out.lock);
    out.records.clear();
    out.worldBounds.clear();
    for (size_t i = 0; i < entries.size(); ++i)
    {
        ReflectionProbeRecord r;
        r.boxCentre = boxes[i].center;
        // The box is stored around the origin and its place kept in boxCentre. A box centred at
        // (10, 0, 0) with extent 2 becomes a local box from -2 to 2 and a centre of (10, 0, 0).
        r.localBox = AABB{Vector3f(0, 0, 0), boxes[i].extent};
        r.importance = entries[i].importance;
        out.records.push_back(r);
        out.worldBounds.push_back(boxes[i]);
    }
}

ReflectionProbes::ReflectionProbes()
{
    ReflectionProbeDefaultEntry d;
    const float inf = std::numeric_limits<float>::infinity();
    // Infinite extents let the default reflection apply everywhere; RebuildProbeData sets the
    // same.
    d.boxExtents = Vector3f(inf, inf, inf);
    m_Data.defaults[0] = m_Data.defaults[1] = d;
}

ReflectionProbes::~ReflectionProbes()
{
    // The hidden camera is the manager's own and goes with it.
    if (Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(m_ProbeCamera)))
        if (GameObject* go = camera->GetGameObjectPtr())
            DestroyObject(go);
    // Only the context records go here. Pooled textures are destroyed earlier, when the last probe
    // is removed.
    ReleaseFreeRenderContexts(false);
    // The call above keeps contexts still marked in use, so those are deleted here.
    for (ReflectionProbeRenderContext* c : m_RenderContexts)
        delete c;
    m_RenderContexts.clear();
}

void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    // Added before the event goes out, so a script that reacts to it finds the probe registered
    // and can ask for a render.
    m_Probes.push_back(&probe);
    ReflectionProbesProbeEvent(probe, 0);
}

bool ReflectionProbes::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Takes the probe out of everything that points to it: the list, both request queues and its
// render context. The event is sent first, while the probe is still registered.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    ReflectionProbesProbeEvent(probe, 1);
    // With -1 the functions that write table entries skip this probe. Its old entry stays in the
    // table until the next rebuild.
    probe.m_DataIndex = -1;
    auto it = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (it != m_Probes.end())
    {
        *it = m_Probes.back();
        // The last probe fills the gap, so order is not kept: removing B from A, B, C, D leaves A,
        // D, C. Table indices are reassigned at the next rebuild.
        m_Probes.pop_back();
    }
    // Queued requests carry a plain pointer to the probe; one left behind would be followed by
    // ProcessRequests after the probe is gone.
    auto ofProbe = [&](const ReflectionProbeRequest& r) { return r.probe == &probe; };
    m_ImmediateRequests.erase(std::remove_if(m_ImmediateRequests.begin(), m_ImmediateRequests.end(), ofProbe), m_ImmediateRequests.end());
    m_SlicedRequests.erase(std::remove_if(m_SlicedRequests.begin(), m_SlicedRequests.end(), ofProbe), m_SlicedRequests.end());
    if (probe.m_RenderContext != nullptr && !probe.m_RenderContext->free)
    {
        // The context stays in the pool, where another probe with the same key can take it.
        probe.m_RenderContext->free = true;
        probe.m_RenderContext = nullptr;
    }
    // With no probe left nothing renders into the pooled textures: they go
    // now, while the device that holds their surfaces still exists.
    if (m_Probes.empty())
        ReleaseFreeRenderContexts(true);
}

// Queues one step of a refresh. Unregistered probes are ignored silently, while a call made during
// the execution of requests is refused with a warning.
void ReflectionProbes::ScheduleRequest(int kind, ReflectionProbe& probe, int faceMask)
{
    if (!IsRegistered(probe))
        return;
    if (!m_SchedulingAllowed)
    {
        WarningStringMsg("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.",
                         probe.GetName());
        return;
    }
    ReflectionProbeRequest request{&probe, faceMask, kind};
    if (kind == kReflectionProbeRequestFull)
    {
        // A probe has at most one full request waiting. Another would only repeat the same render.
        for (const ReflectionProbeRequest& r : m_ImmediateRequests)
            if (r.probe == &probe && r.kind == kReflectionProbeRequestFull)
                return;
        probe.m_RefreshPending = true;
        m_ImmediateRequests.push_back(request);
        return;
    }
    // Slices run in the order they are added, which is what puts the faces before the convolution.
    m_SlicedRequests.push_back(request);
}

// Starts a refresh and returns its id, the current frame number. The work itself is done later by
// ProcessRequests. A targetTexture of 0 means the probe's own realtime texture.
int ReflectionProbes::RenderProbe(ReflectionProbe& probe, int timeSlicingMode, int32_t targetTexture, bool force)
{
    if (!IsRegistered(probe))
        DebugStringToFile("Attempting to update a disabled Reflection Probe. Action will be ignored.", probe.GetInstanceID(), __FILE__,
                          __LINE__, kScriptingWarning);
    // A sliced refresh spans several frames. Without this return, a probe refreshing every frame
    // would queue a new set of slices in each of them and the queue would keep growing.
    if (probe.m_RefreshPending && !force)
        return probe.m_RenderId;
    probe.m_RefreshPending = false;
    // The context was chosen to match the previous target. Giving it back makes the next step
    // acquire one whose key fits the new target.
    if (probe.m_RenderContext != nullptr)
    {
        probe.m_RenderContext->free = true;
        probe.m_RenderContext = nullptr;
    }
    probe.m_TargetTexture = targetTexture;
    probe.m_Dirty = true;
    switch (timeSlicingMode)
    {
        case ReflectionProbe::kSliceIndividualFaces:
            // One request per face with masks 1, 2, 4, 8, 16 and 32. With the two convolution
            // steps that makes eight requests, so at least eight calls of ProcessRequests pass
            // before the result shows.
            for (int face = 0; face < 6; ++face)
                ScheduleRequest(kReflectionProbeRequestFaces, probe, 1 << face);
            ScheduleRequest(kReflectionProbeRequestConvolveFirst, probe, 63);
            ScheduleRequest(kReflectionProbeRequestConvolveRest, probe, 63);
            // ScheduleRequest sets this flag for full requests only, so the sliced modes set it
            // themselves.
            probe.m_RefreshPending = true;
            break;
        case ReflectionProbe::kSliceNone:
            ScheduleRequest(kReflectionProbeRequestFull, probe, 63);
            break;
        // All six faces in one slice and the convolution in two more, so three requests in total.
        default:
            ScheduleRequest(kReflectionProbeRequestFaces, probe, 63);
            ScheduleRequest(kReflectionProbeRequestConvolveFirst, probe, 63);
            ScheduleRequest(kReflectionProbeRequestConvolveRest, probe, 63);
            probe.m_RefreshPending = true;
            break;
    }
    probe.m_RenderId = ReflectionProbesFrameCount();
    return probe.m_RenderId;
}

// Returns true in the call that completes a sliced refresh; full refreshes are not reported.
bool ReflectionProbes::Update()
{
    // RenderProbe never changes the list, so walking it by index is safe.
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe& probe = *m_Probes[i];
        if (probe.m_Mode == ReflectionProbe::kModeRealtime && probe.m_RefreshMode == ReflectionProbe::kRefreshEveryFrame)
            RenderProbe(probe, probe.m_TimeSlicingMode, 0, false);
    }
    // Done before any request runs, so that captures see this frame's probe positions and
    // m_DataIndex matches the table that FinishRefresh writes into.
    RebuildProbeData();
    return ProcessRequests();
}

bool ReflectionProbes::RealtimeProbesAllowed()
{
    ::QualitySettings* quality = ::GetQualitySettingsPtr();
    // Without quality settings realtime probes are allowed.
    return quality == nullptr || quality->GetCurrent().realtimeReflectionProbes;
}

int ReflectionProbes::GetBounceCount() const
{
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return 1;
    // Held to 1..5: a setting of 0 gives 1 and a setting of 9 gives 5. The lower bound matters, as
    // a full request with no bounce would never finish its refresh.
    return std::clamp(settings->m_ReflectionBounces, 1, 5);
}

// Executes all full requests that are ready but only one slice per call, which is what spreads a
// sliced refresh over frames.
bool ReflectionProbes::ProcessRequests()
{
    // Left before either queue is touched, so requests wait until realtime probes are allowed
    // again.
    if (!RealtimeProbesAllowed())
        return false;
    // Rendering a probe can lead back into RenderProbe. While this is false such a call cannot add
    // requests, so the queues do not change under the loop. It has to be set again before
    // returning.
    m_SchedulingAllowed = false;
    // Executing may not add requests (scheduling is refused meanwhile), so
    // the list only shrinks here.
    // An on-awake probe waits for realtime GI to light the scene it captures;
    // its request stays queued until every GI system is ready.
    IEnlighten* gi = GetIEnlighten();
    // The GI systems are asked at most once per call, and only if an on-awake probe is waiting;
    // every such probe then gets the same answer.
    bool giReady = false, giAsked = false;
    for (size_t i = 0; i < m_ImmediateRequests.size();)
    {
        // Copied, because the element is erased before the request is executed.
        const ReflectionProbeRequest request = m_ImmediateRequests[i];
        if (request.probe->m_RefreshMode == ReflectionProbe::kRefreshOnAwake)
        {
            if (!giAsked)
            {
                giReady = gi == nullptr || gi->AreAllSystemsReady();
                giAsked = true;
            }
            if (!giReady)
            {
                // The index moves on only past a request that stays. After an erase the next one
                // slides into the same place: with A waiting, B and C both run at index 1.
                ++i;
                continue;
            }
        }
        m_ImmediateRequests.erase(m_ImmediateRequests.begin() + static_cast<std::ptrdiff_t>(i));
        ExecuteRequest(request);
        if (GfxDevice* device = PeekGfxDevice())
            device->FlushCommands();
    }
    bool finished = false;
    if (!m_SlicedRequests.empty())
    {
        const ReflectionProbeRequest request = m_SlicedRequests.front();
        m_SlicedRequests.pop_front();
        ExecuteRequest(request);
        // Only the last convolution step ends a refresh; faces and the first step return false.
        finished = request.kind == kReflectionProbeRequestConvolveRest;
    }
    m_SchedulingAllowed = true;
    return finished;
}

// Runs one step. The probe's m_RenderContext carries the partly finished cube from slice to slice,
// and FinishRefresh releases it.
void ReflectionProbes::ExecuteRequest(const ReflectionProbeRequest& request)
{
    ReflectionProbe& probe = *request.probe;
    switch (request.kind)
    {
        case kReflectionProbeRequestFaces:
            RenderProbeFaces(probe, request.faceMask);
            break;
        case kReflectionProbeRequestConvolveFirst:
            if (probe.m_RenderContext == nullptr)
                probe.m_RenderContext = AcquireRenderContext(probe);
            // Covers mip 1 alone; the later step starts at mip 2 and builds on this one having
            // run.
            ConvolveReflectionProbe(*probe.m_RenderContext, 63, 1, 1, false);
            break;
        case kReflectionProbeRequestConvolveRest:
            if (probe.m_RenderContext == nullptr)
                probe.m_RenderContext = AcquireRenderContext(probe);
            ConvolveReflectionProbe(*probe.m_RenderContext, 63, 2, -1, true);
            FinishRefresh(probe);
            break;
        case kReflectionProbeRequestFull:
        {
            const int bounces = GetBounceCount();
            // Each bounce ends with FinishRefresh, which writes the new texture into the probe's
            // table entry. The next bounce can therefore show the reflections captured by the one
            // before.
            for (int bounce = 0; bounce < bounces; ++bounce)
            {
                RenderProbeFaces(probe, 63);
                // RenderProbeFaces has just made sure there is a context. That is needed in each
                // round, because FinishRefresh clears the pointer at the end of the previous one.
                ConvolveReflectionProbe(*probe.m_RenderContext, 63, 1, 1, false);
                ConvolveReflectionProbe(*probe.m_RenderContext, 63, 2, -1, true);
                FinishRefresh(probe);
            }
            break;
        }
        default:
            break;
    }
}

// Draws the faces in the mask into the probe's context. With a single bounce, probes must not show
// up in each other's captures, so their entries are switched to the black cube for the render.
// With more bounces the entries are left alone.
void ReflectionProbes::RenderProbeFaces(ReflectionProbe& probe, int faceMask)
{
    const bool oneBounce = GetBounceCount() == 1;
    if (oneBounce)
        for (ReflectionProbe* p : m_Probes)
            SetProbeEntryTexture(*p, nullptr);
    if (probe.m_RenderContext == nullptr)
        probe.m_RenderContext = AcquireRenderContext(probe);
    RenderReflectionProbeFaces(*probe.m_RenderContext, probe, faceMask, probe.m_UseOcclusionCulling);
    // Puts the real textures back into the entries blacked out above.
    if (oneBounce)
        RebuildProbeData();
}

// Delivers the finished cube, either to the target texture given to RenderProbe or to the probe's
// own realtime texture, then updates the table entry and returns the context to the pool.
void ReflectionProbes::FinishRefresh(ReflectionProbe& probe)
{
    if (probe.m_RenderContext == nullptr)
        probe.m_RenderContext = AcquireRenderContext(probe);
    ReflectionProbeRenderContext& context = *probe.m_RenderContext;
    RenderTexture* target = probe.m_TargetTexture != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(probe.m_TargetTexture)) : nullptr;
    if (target != nullptr)
    {
        CopyReflectionProbeTexture(*context.first, *target);
        // With an outside target in use, the probe's own texture is no longer written, so it is
        // destroyed.
        if (probe.m_RealtimeTexture != nullptr)
        {
            DestroySingleObject(probe.m_RealtimeTexture);
            probe.m_RealtimeTexture = nullptr;
        }
    }
    else
    {
        // Created on the first refresh and reused by later ones.
        if (probe.m_RealtimeTexture == nullptr)
            probe.m_RealtimeTexture = CreateRealtimeTexture(probe, ReflectionProbesDeviceMipSupport());
        CopyReflectionProbeTexture(*context.first, *probe.m_RealtimeTexture);
    }
    probe.m_RealtimeTextureValid = true;
    probe.m_RefreshPending = false;
    probe.m_LastRefreshFrame = ReflectionProbesFrameCount();
    // A probe without a table index is skipped here and gets its entry at the next rebuild.
    WriteProbeEntry(probe, probe.m_DataIndex);
    probe.m_Dirty = false;
    // Released last: once marked free, the context may go to another probe, which draws over its
    // textures.
    context.free = true;
    probe.m_RenderContext = nullptr;
}

// Takes a free context with the same key from the pool or adds a new one. The caller has it to
// itself until free is set again.
ReflectionProbeRenderContext* ReflectionProbes::AcquireRenderContext(ReflectionProbe& probe)
{
    // The key packs every value that decides the textures' shape and format,
    // so equal keys always mean interchangeable textures.
    RenderTexture* target = probe.m_TargetTexture != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(probe.m_TargetTexture)) : nullptr;
    // The target's width takes precedence over the probe's resolution, as it does in
    // CreateRealtimeTexture, so key and texture agree.
    const uint32_t resolution = static_cast<uint32_t>(target != nullptr ? target->GetWidth() : probe.m_Resolution);
    const bool hdr = probe.IsHDR();
    const uint32_t space = static_cast<uint32_t>(GetActiveColorSpace());
    const bool srgb = !hdr && space == 1;
    const uint64_t deviceContext = 0;  // GLES and Metal devices report no context identifier
    // From the top: type from bit 40, resolution from bit 8, HDR in bit 7, colour space in bits 2
    // to 6, sRGB in bit 0. Type value 0 at 128 pixels, not HDR, in space 1 gives 32768 + 4 + 1 =
    // 32773; with HDR it gives 32768 + 128 + 4 = 32900.
    const uint64_t key[2] = {deviceContext, (uint64_t(uint32_t(probe.m_Type)) << 40) | (uint64_t(resolution) << 8) | (uint64_t(hdr) << 7) |
                                                (uint64_t(space & 0x1F) << 2) | uint64_t(srgb)};
    for (ReflectionProbeRenderContext* c : m_RenderContexts)
        if (c->free && c->key[0] == key[0] && c->key[1] == key[1])
        {
            c->free = false;
            return c;
        }
    // Reached when every matching context is in use, so the pool grows with the number of
    // refreshes under way at once.
    ReflectionProbeRenderContext* c = new ReflectionProbeRenderContext();
    c->key[0] = key[0];
    c->key[1] = key[1];
    c->free = false;
    const bool mips = ReflectionProbesDeviceMipSupport();
    c->first = CreateRealtimeTexture(probe, mips);
    c->second = CreateRealtimeTexture(probe, mips);
    // ReleaseFreeRenderContexts destroys the textures only where this is set.
    c->ownsTextures = true;
    m_RenderContexts.push_back(c);
    return c;
}

// Builds a render texture in the probe's shape, used both for the pool and as the probe's own
// result. The caller owns it and has to destroy it.
RenderTexture* ReflectionProbes::CreateRealtimeTexture(ReflectionProbe& probe, bool withMips)
{
    const bool hdr = probe.IsHDR();
    GfxDevice* device = PeekGfxDevice();
    // Without a device to ask, fixed formats stand in for the device's defaults.
    const int format = device == nullptr ? (hdr ? kRTFormatARGBHalf : kRTFormatARGB32)
                                         : int(hdr ? device->GetDefaultHDRRTFormat() : device->GetDefaultRTFormat());
    int resolution = probe.m_Resolution;
    if (RenderTexture* target = probe.m_TargetTexture != 0 ? dynamic_cast<RenderTexture*>(Object::IDToPointer(probe.m_TargetTexture)) : nullptr)
    {
        resolution = target->GetWidth();
        // A target without mips turns them off, but a target with mips cannot turn them on where
        // the device lacks support.
        withMips = withMips && target->GetRenderTextureDesc().flags & 1u;
    }
    // Only the local value is brought into range; the probe's own setting is unchanged, so the
    // warning comes back with each texture made.
    if (resolution < kMinResolution)
    {
        WarningStringMsg("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                         kMinResolution, probe.GetName());
        resolution = kMinResolution;
    }
    else if (resolution > kMaxResolution)
    {
        WarningStringMsg("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution instead when baking the cubemap.",
                         kMaxResolution, probe.GetName());
        resolution = kMaxResolution;
    }
    RenderTexture* texture = RenderTexture::CreateFromCode(kMemBaseObject);
    texture->Reset();
    texture->SetHideFlags(61);
    texture->SetName(probe.GetName());
    texture->SetWidth(resolution);
    texture->SetHeight(resolution);
    texture->SetColorFormat(format);
    texture->SetDepthBufferFormat(0);
    texture->SetDimension(probe.m_Type == ReflectionProbe::kTypeCube ? 4 : 2);
    // The same rule as the lowest bit of the key in AcquireRenderContext. If one changes the other
    // must too, or the pool would hand out textures of the wrong kind.
    texture->SetSRGB(!hdr && GetActiveColorSpace() == 1);
    texture->SetMipMap(withMips);
    // The lower levels are filled by the convolution, and automatic generation would replace them
    // with plain downsampled ones.
    texture->SetAutoGenerateMips(false);
    texture->SetFilterMode(withMips ? 2 : 1);
    texture->SetAnisoLevel(0);
    texture->Create();
    texture->AwakeFromLoad(4);
    return texture;
}

// Creates the hidden camera on first use. It is remembered by instance id rather than by pointer,
// so if the object has been destroyed the lookup fails and a new one is made.
Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = dynamic_cast<Camera*>(Object::IDToPointer(m_ProbeCamera)))
        return camera;
    GameObject* go = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, 61, {"Transform", "Camera"});
    Camera* camera = go->QueryComponent<Camera>();
    m_ProbeCamera = camera->GetInstanceID();
    // Disabled, so it draws only when a probe render calls it explicitly.
    camera->SetEnabled(false);
    camera->SetCameraType(16);
    return camera;
}

// Drops the free contexts from the pool and keeps those in use, whose probes still point at them.
void ReflectionProbes::ReleaseFreeRenderContexts(bool destroyTextures)
{
    std::vector<ReflectionProbeRenderContext*> kept;
    for (ReflectionProbeRenderContext* c : m_RenderContexts)
    {
        if (!c->free)
        {
            kept.push_back(c);
            continue;
        }
        if (destroyTextures && c->ownsTextures)
        {
            // Destroyed before the record is deleted, as the record holds the pointers to them.
            if (c->first != nullptr)
                DestroySingleObject(c->first);
            if (c->second != nullptr)
                DestroySingleObject(c->second);
        }
        delete c;
    }
    m_RenderContexts.swap(kept);
}

// ---- probe data -----------------------------------------------------------

void ReflectionProbes::RebuildProbeData()
{
    // Held for the whole rebuild, so a copying thread sees either the old table or the complete
    // new one. std::mutex is not recursive, so nothing called from here, WriteProbeEntry included,
    // may take this lock.
    std::lock_guard<std::mutex> guard(m_Data.lock);
    m_Data.boxes.clear();
    m_Data.entries.clear();
    m_Data.boxes.reserve(m_Probes.size());
    m_Data.entries.reserve(m_Probes.size());
    bool blackCube = false;
    Texture* def = GetDefaultReflectionTexture(blackCube);
    ReflectionProbeDefaultEntry d;
    const float inf = std::numeric_limits<float>::infinity();
    d.boxExtents = Vector3f(inf, inf, inf);
    // The fallback is passed on as null, which selects the black cube's id here and the fixed
    // decode values below.
    d.textureID = ReflectionProbesTextureDeviceID(blackCube ? nullptr : def);
    const DecodeValues dv = GetDefaultReflectionDecodeValues(blackCube ? nullptr : def);
    std::copy(dv.v, dv.v + 4, d.decode);
    // Both halves of the default pair are equal and the blend is 0, so the default is one
    // reflection without any mixing.
    m_Data.defaults[0] = m_Data.defaults[1] = d;
    m_Data.blend = 0;
    for (ReflectionProbe* probe : m_Probes)
    {
        // Card probes get no entry, so indices count cube probes only: for a cube, a card and a
        // cube the entries are 0 and 1.
        if (probe->m_Type != ReflectionProbe::kTypeCube)
            continue;
        m_Data.boxes.emplace_back();
        m_Data.entries.emplace_back();
        WriteProbeEntry(*probe, static_cast<int64_t>(m_Data.entries.size() - 1));
    }
}

// Fills an existing table slot from the probe's current state and records the index in the probe.
// It never adds a slot, so boxes and entries must already be large enough; -1 and indices past the
// end write nothing to the table.
void ReflectionProbes::WriteProbeEntry(ReflectionProbe& probe, int64_t index)
{
    if (index == -1)
        return;
    probe.m_DataIndex = index;
    if (probe.m_Type != ReflectionProbe::kTypeCube || index < 0 || static_cast<size_t>(index) >= m_Data.entries.size())
        return;
    m_Data.boxes[size_t(index)] = probe.GetBounds();
    ReflectionProbeEntry& e = m_Data.entries[size_t(index)];
    const int32_t textureInstance = probe.GetTexture();
    Texture* texture = ReflectionProbesResolveTexture(textureInstance);
    e.textureID = ReflectionProbesTextureDeviceID(texture);
    const DecodeValues dv = GetProbeTextureDecodeValues(texture, probe.m_IntensityMultiplier);
    std::copy(dv.v, dv.v + 4, e.decode);
    e.boxOffset = probe.m_BoxOffset.Get();
    e.blendDistance = probe.m_BlendDistance;
    // These three values stand for a probe without a Transform and are replaced below when there
    // is one.
    e.probeMatrix.SetIdentity();
    e.anchor = false;
    e.sceneHandle = 0;
    if (GameObject* go = probe.GetGameObjectPtr())
        if (Transform* t = go->QueryComponent<Transform>())
        {
            e.probeMatrix = t->GetLocalToWorldMatrix();
            // Widening through the signed type keeps a negative handle distinct: -2 becomes
            // 0xFFFFFFFFFFFFFFFE.
            if (const RuntimeScene* scene = t->GetScene())
                e.sceneHandle = static_cast<uint64_t>(static_cast<int64_t>(scene->handle));
            if (ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager())
                e.anchor = anchors->HasAnchor(t);
        }
    e.importance = probe.m_Importance;
    // An id that no longer leads to a texture is stored as 0, in step with the black cube id
    // above.
    e.textureInstanceID = texture != nullptr ? textureInstance : 0;
    e.boxProjection = probe.m_BoxProjection;
    e.probeInstanceID = probe.GetInstanceID();
    e.cullingMask = probe.m_CullingMask.m_Bits;
}

// Changes only what is sampled, the device id and the decode values. The rest of the entry stays,
// and the next RebuildProbeData undoes the change. Null selects the black cube.
void ReflectionProbes::SetProbeEntryTexture(ReflectionProbe& probe, Texture* texture)
{
    if (probe.m_Type != ReflectionProbe::kTypeCube || probe.m_DataIndex < 0 || static_cast<size_t>(probe.m_DataIndex) >= m_Data.entries.size())
        return;
    ReflectionProbeEntry& e = m_Data.entries[size_t(probe.m_DataIndex)];
    e.textureID = ReflectionProbesTextureDeviceID(texture);
    const DecodeValues dv = GetProbeTextureDecodeValues(texture, probe.m_IntensityMultiplier);
    std::copy(dv.v, dv.v + 4, e.decode);
}

void ReflectionProbes::SetDefaultReflection(int32_t textureInstanceID, float intensity)
{
    m_DefaultReflectionTexture = textureInstanceID;
    m_DefaultReflectionIntensity = intensity;
    // Rebuilt at once, so the table already holds the new default when scripts are told of it.
    RebuildProbeData();
    if (IsCoreScriptingClassesBuilt())
        ReflectionProbesCallScripts(GetCoreScriptingClasses().ReflectionProbe_CallSetDefaultReflection,
                                    ReflectionProbesResolveTexture(textureInstanceID), 0, false);
}

// The fallback is a real texture, so the returned pointer alone does not show that it was used;
// the flag does.
Texture* ReflectionProbes::GetDefaultReflectionTexture(bool& usedBlackCube) const
{
    if (Texture* t = ReflectionProbesResolveTexture(m_DefaultReflectionTexture))
    {
        usedBlackCube = false;
        return t;
    }
    usedBlackCube = true;
    return GetBlackCubeTexture();
}

// The intensity takes effect only for a real texture. For null the fixed values come back.
DecodeValues ReflectionProbes::GetDefaultReflectionDecodeValues(Texture* texture) const
{
    return GetProbeTextureDecodeValues(texture, m_DefaultReflectionIntensity);
}
