// Reflection probes over the null device: the component's validation and
// stored form, the manager's refresh schedule, the probe data renderers read,
// cameras rendering cube maps, the probe choice and the anchors.
#include "tests/Runtime/Camera/LightTestSupport.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>

#include "Runtime/Camera/CameraCubemap.h"
#include "Runtime/Camera/CameraDepthTextures.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbeAnchors.h"
#include "Runtime/Camera/ReflectionProbeChoice.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/Camera/ScriptableRuntimeReflectionSystem.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Rotations.h"
#include "Runtime/Misc/PlayerFrameSteps.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/SafeBinaryReader.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

// Runs the reflection probe code against a null graphics device and judges it by state and by the
// device's call log. A global environment registers the classes and starts the object model once;
// the ProbeTest fixture then sets format support, builds probes and releases whatever a case made.
// Most probe cases follow one path: a probe is configured while inactive, a request is queued on
// the shared manager, Update runs it, and the case reads the probe's flags, the queues, the
// snapshot or the logged face copies. The manager and its camera are shared between cases, so
// hooks and defaults set on them are undone by the case that set them. The cube face, filter level
// and probe choice cases need none of this and check plain functions against worked numbers.
void DestroySkyTestBuiltinTextures();

namespace probetest
{
namespace
{
// One-time setup and shutdown around all cases in the program. Every class is registered before
// InitializeObjectModel runs, including the test-only CameraProbe component that later cases add
// by name. TearDown releases the render manager and the built-in textures while the object model
// is still up.
class ProbeEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterRenderTextureClass();
        RegisterTexture2DClass();
        RegisterCameraClass();
        RegisterGraphicsSettingsClass();
        RegisterLightClass();
        RegisterRenderSettingsClass();
        RegisterReflectionProbeClass();
        RegisterObjectClass(&camtest::CameraProbe::s_TypeRecord, {"CameraProbe", "", 930001, TypeOf<Zeruz::Component>(), false, false},
                            &ProduceObjectOfClass<camtest::CameraProbe>, sizeof(camtest::CameraProbe), "Test", &camtest::ProbeInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        CleanupRenderManager();
        DestroySkyTestBuiltinTextures();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Registration happens as a side effect of initialising this constant, before main runs the tests.
// Nothing reads the pointer afterwards, hence the attribute; googletest takes ownership and
// deletes the environment itself.
[[maybe_unused]] testing::Environment* const s_ProbeEnvironment = testing::AddGlobalTestEnvironment(new ProbeEnvironment);

using lighttest::CameraLog;

// Fixture for cases that need live probes. Game objects go into m_Objects by instance ID and are
// destroyed in TearDown here; loose objects such as textures go into the inherited m_Singles.
class ProbeTest : public lighttest::LightTest
{
protected:
    void SetUp() override
    {
        lighttest::LightTest::SetUp();
        // FaceCopiesInto reads its evidence from this log, so with logging off it would find no
        // face renders at all.
        Device().EnableCallLog(true);
        // The null device reports no formats; probes render in these two.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.renderTextureSupport = 1;
        caps.defaultColorFormat = GetRenderTextureLinearGraphicsFormat(kRTFormatARGB32);
        caps.defaultHDRFormat = GetRenderTextureLinearGraphicsFormat(kRTFormatARGBHalf);
        for (int format : {kRTFormatARGB32, kRTFormatARGBHalf})
            caps.SetFormatSupported(GetRenderTextureLinearGraphicsFormat(format), kUsageRender, true);
    }
    // Objects are held by ID and looked up again, so one that a case has already destroyed
    // resolves to null and is skipped. The base teardown comes last because the manager is still
    // needed here.
    void TearDown() override
    {
        // Probes leave the manager first, so every pooled context is free.
        for (int32_t id : m_Objects)
            if (Object* o = Object::IDToPointer(id))
                DestroyObject(o);
        m_Objects.clear();
        // With all probes gone no context should still be in use, so releasing the free ones must
        // empty the pool. A context left over means some request never gave it back.
        Manager().ReleaseFreeRenderContexts(true);
        EXPECT_TRUE(Manager().GetRenderContexts().empty());
        lighttest::LightTest::TearDown();
    }
    // The cast is unchecked and holds only while the active device is the null one.
    GfxDeviceNull& Device() { return static_cast<GfxDeviceNull&>(GetGfxDevice()); }
    ReflectionProbes& Manager() { return *GetReflectionProbes(); }
    // Builds a registered, active probe with a small 16-pixel, non-HDR cube, so it renders in the
    // ARGB32 format enabled in SetUp. The defaults, scripted refresh in realtime mode, queue
    // nothing on activation; an every-frame probe does queue a refresh. Cases that change fields
    // afterwards write them directly, without CheckConsistency.
    ReflectionProbe* MakeProbe(const char* name, int mode = ReflectionProbe::kModeRealtime, int refresh = ReflectionProbe::kRefreshViaScripting,
                               int slicing = ReflectionProbe::kSliceAllFacesAtOnce)
    {
        // Made inactive so the settings are in place before it registers.
        GameObject* go = CreateGameObjectWithHideFlags(name, false, 0, {"Transform", "ReflectionProbe"});
        m_Objects.push_back(go->GetInstanceID());
        ReflectionProbe* p = go->QueryComponent<ReflectionProbe>();
        p->m_Mode = mode;
        p->m_RefreshMode = refresh;
        p->m_TimeSlicingMode = slicing;
        p->m_Resolution = 16;
        p->m_HDR = false;
        go->SetActive(true);
        return p;
    }
    // Face renders are the copies of the intermediate texture into a face
    // of a render context's first texture.
    std::vector<int> FaceCopiesInto(const std::set<uint32_t>& firstTextures)
    {
        // Faces are returned in the order they were logged, so callers can check both count and
        // sequence.
        std::vector<int> faces;
        for (const GfxCallRecord& r : Device().GetCallLog())
        {
            if (std::string(r.name) != "CopyTextureElement")
                continue;
            // All six numbers must parse. The destination must be in the set and the source
            // outside it, which leaves out copies between two context textures. For example, with
            // the set {4}, "tex:9, 0, 0, tex:4, 3, 0" yields face 3, while a copy from texture 4
            // itself is ignored.
            unsigned src = 0, srcElement = 0, srcMip = 0, dst = 0, dstElement = 0, dstMip = 0;
            if (std::sscanf(r.arguments.c_str(), "tex:%u, %u, %u, tex:%u, %u, %u", &src, &srcElement, &srcMip, &dst, &dstElement, &dstMip) == 6 &&
                firstTextures.count(dst) != 0 && firstTextures.count(src) == 0)
                faces.push_back(int(dstElement));
        }
        return faces;
    }
    // Collects the IDs of the contexts pooled right now, so it has to be called after the updates
    // whose copies are to be counted; before the first render there may be no context to list.
    std::set<uint32_t> ContextTextures()
    {
        std::set<uint32_t> ids;
        for (ReflectionProbeRenderContext* c : Manager().GetRenderContexts())
            ids.insert(c->first->GetTextureID(false));
        return ids;
    }
};

// Checks the limits CheckConsistency enforces on directly written fields, and how the probe's
// bounds are derived from its box.
TEST_F(ProbeTest, ConsistencyClampsAndBoxes)
{
    ReflectionProbe* p = MakeProbe("probe", ReflectionProbe::kModeBaked);
    struct Case
    {
        int resolution, expected;
    } resolutions[] = {{1, 2}, {2, 2}, {8, 8}, {128, 128}};
    // The lower limit for the stored resolution is 2: 1 is raised to 2, while 2, 8 and 128 pass
    // unchanged. The larger minimum of 16 applies only when a realtime texture is created.
    for (const Case& c : resolutions)
    {
        p->m_Resolution = c.resolution;
        p->CheckConsistency();
        EXPECT_EQ(p->m_Resolution, c.expected) << c.resolution;
    }
    // Equal clip planes would leave an empty depth range, so the far plane is moved to 0.00001
    // beyond the near one. The negative values below are all raised to zero.
    p->m_NearClip = 0.5f;
    p->m_FarClip = 0.5f;
    p->m_Importance = -3;
    p->m_BlendDistance = -1.0f;
    p->m_IntensityMultiplier = -2.0f;
    p->m_ShadowDistance = -5.0f;
    p->CheckConsistency();
    EXPECT_FLOAT_EQ(p->m_FarClip, 0.5f + 0.00001f);
    EXPECT_EQ(p->m_Importance, 0);
    EXPECT_EQ(p->m_BlendDistance, 0.0f);
    EXPECT_EQ(p->m_IntensityMultiplier, 0.0f);
    EXPECT_EQ(p->m_ShadowDistance, 0.0f);
    // A near plane of zero is raised to 0.01.
    p->m_NearClip = 0.0f;
    p->CheckConsistency();
    EXPECT_FLOAT_EQ(p->m_NearClip, 0.01f);

    // Negative sizes count by magnitude: extents are half of |-4|, 6 and |-8|, giving (2, 3, 4).
    // The centre is the transform's position plus the offset, (2 + 1, 3, 4).
    p->m_BoxSize = {-4, 6, -8};
    p->m_BoxOffset = {1, 0, 0};
    p->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(2, 3, 4));
    const AABB box = p->GetBounds();
    EXPECT_EQ(box.extent, Vector3f(2, 3, 4));
    EXPECT_EQ(box.center, Vector3f(3, 3, 4));
}

// Writes one probe, then reads the same bytes back under type trees that claim different versions,
// which isolates the conversions from any difference in the stored data.
TEST_F(ProbeTest, StoredFormAndVersionOneConversions)
{
    ReflectionProbe* p = MakeProbe("src", ReflectionProbe::kModeBaked);
    p->m_IntensityMultiplier = 0.5f;
    p->m_Importance = 7;
    p->m_BoxSize = {1, 2, 3};
    p->m_CullingMask.m_Bits = 1u << 5;
    TypeTree tree;
    GenerateTypeTree(*p, tree, 0);
    std::vector<uint8_t> bytes;
    WriteObjectToVector(*p, bytes);

    // Relabels a copy of the tree: the root node's version stands for the probe and the
    // m_CullingMask node's for the mask, so the two can be varied separately. The lambda holds
    // bytes by reference, so rewriting that vector changes what the next call reads.
    auto readAs = [&](int version, int maskVersion) {
        TypeTree t = tree;
        t.Nodes()[0].m_Version = version;
        const TypeTreeIterator mask = t.Root().FindChildByPath("m_CullingMask");
        EXPECT_TRUE(bool(mask));
        if (mask)
            t.Nodes()[mask.GetIndex()].m_Version = maskVersion;
        ReflectionProbe* r = static_cast<ReflectionProbe*>(ProduceObjectOfClass<ReflectionProbe>(kMemBaseObject, kCreateObjectDefault));
        // Defaults are filled in before the read, so a field the reader fails to find shows up as
        // a default value instead of uninitialised memory.
        r->Reset();
        m_Singles.push_back(r);
        MemoryCacheReader cache(bytes);
        SafeBinaryReader reader(0, kMemBaseObject);
        reader.Init(t.Root(), cache, 0, bytes.size());
        r->VirtualRedirectTransfer(reader);
        return r;
    };
    // At version 2 for both nodes the values come back as written.
    ReflectionProbe* same = readAs(2, 2);
    EXPECT_EQ(same->m_IntensityMultiplier, 0.5f);
    EXPECT_EQ(same->m_Importance, 7);
    EXPECT_EQ(same->m_BoxSize.z, 3.0f);
    EXPECT_EQ(same->m_CullingMask.m_Bits, 1u << 5);

    // Version 1 intensity is taken as linear and converted to gamma: 1.055 * 0.5^(1/2.4) - 0.055
    // is about 0.7354. The mask also gains its upper sixteen bits, so 0x20 becomes 0xFFFF0020.
    ReflectionProbe* old = readAs(1, 1);
    EXPECT_NEAR(old->m_IntensityMultiplier, 0.7354f, 1e-4f);
    EXPECT_EQ(old->m_CullingMask.m_Bits, (1u << 5) | 0xFFFF0000u);

    // With the probe at version 2 and only the mask node at version 1, a mask holding just bit 4
    // is read back unchanged, without the upper bits.
    p->m_CullingMask.m_Bits = 1u << 4;
    WriteObjectToVector(*p, bytes);
    EXPECT_EQ(readAs(2, 1)->m_CullingMask.m_Bits, 1u << 4);

    // One sample for each branch of the curve. Negative input gives 0; 0.002 lies on the straight
    // segment, 0.002 * 12.92 = 0.02584; 1 maps to 1; above 1 a plain 1/2.2 power takes over, so 4
    // gives about 1.878.
    struct Curve
    {
        float linear, gamma;
    } curve[] = {{-1.0f, 0.0f}, {0.002f, 0.02584f}, {1.0f, 1.0f}, {4.0f, std::pow(4.0f, 1.0f / 2.2f)}};
    for (const Curve& c : curve)
        EXPECT_NEAR(ReflectionProbeLinearIntensityToGamma(c.linear), c.gamma, 1e-5f) << c.linear;
}

TEST_F(ProbeTest, TextureByModeAndUnknownMode)
{
    ReflectionProbe* p = MakeProbe("probe", ReflectionProbe::kModeBaked);
    RenderTexture* baked = RenderTexture::CreateFromCode(kMemBaseObject);
    m_Singles.push_back(baked);
    p->m_BakedTexture.m_InstanceID = baked->GetInstanceID();
    EXPECT_EQ(p->GetTexture(), baked->GetInstanceID());
    // Custom mode without a custom texture returns 0; it does not fall back to the baked texture
    // that is still assigned.
    p->m_Mode = ReflectionProbe::kModeCustom;
    EXPECT_EQ(p->GetTexture(), 0);

    // A realtime probe whose target went away falls back to its own
    // texture, then to the baked one.
    p->m_Mode = ReflectionProbe::kModeRealtime;
    // Not added to m_Singles, because the case destroys this texture itself to leave the probe
    // with an ID that no longer resolves.
    RenderTexture* target = RenderTexture::CreateFromCode(kMemBaseObject);
    p->m_TargetTexture = target->GetInstanceID();
    EXPECT_EQ(p->GetTexture(), target->GetInstanceID());
    DestroySingleObject(target);
    EXPECT_EQ(p->GetTexture(), baked->GetInstanceID());

    CameraLog log;
    // A mode outside the known values yields no texture and logs one error. The count is read
    // before the rebuild below, so only the direct GetTexture call contributes to it.
    p->m_Mode = 7;
    EXPECT_EQ(p->GetTexture(), 0);
    EXPECT_EQ(log.Count("Unknown probe mode: 7"), 1u);
    // The probe keeps its place in the snapshot even with an unknown mode, and the black cube
    // stands in for its texture.
    Manager().RebuildProbeData();
    ASSERT_EQ(Manager().GetProbeData().entries.size(), 1u);
    EXPECT_EQ(uint32_t(Manager().GetProbeData().entries[0].textureID), GetBlackCubeTextureID().m_ID);
}

TEST_F(ProbeTest, UnsupportedHDRFormatTurnsHDROffOnce)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // Resolves the default HDR format the same way the probe has to, so the support bit switched
    // off is the one that matters. The earlier value is kept because the caps are global.
    const int format = GetRenderTextureLinearGraphicsFormat(RenderTexture::ResolveColorFormat(kRTFormatDefaultHDR));
    const bool was = caps.IsFormatSupported(format, kUsageRender);
    caps.SetFormatSupported(format, kUsageRender, false);
    ReflectionProbe* p = MakeProbe("hdr");
    p->m_HDR = true;
    CameraLog log;
    // The first call finds HDR unsupported, warns and clears m_HDR. The second then has nothing
    // left to turn off, which is why the warning appears once and not twice.
    p->AwakeFromLoad(0);
    p->AwakeFromLoad(0);
    caps.SetFormatSupported(format, kUsageRender, was);
    EXPECT_FALSE(p->m_HDR);
    EXPECT_EQ(log.Count("HDR Render Texture not supported, disabling HDR on reflection probe."), 1u);
}

// The limit applies to the texture and not to the probe: a resolution of 8 produces a 16-pixel
// cube and a warning, while the stored m_Resolution stays 8.
TEST_F(ProbeTest, RealtimeTextureResolutionIsClamped)
{
    ReflectionProbe* p = MakeProbe("tiny");
    p->m_Resolution = 8;
    CameraLog log;
    RenderTexture* t = Manager().CreateRealtimeTexture(*p, false);
    // The caller owns a texture returned by CreateRealtimeTexture, so it is handed over for
    // cleanup.
    m_Singles.push_back(t);
    EXPECT_EQ(t->GetWidth(), 16);
    EXPECT_EQ(t->GetDimension(), kTexDimCUBE);
    EXPECT_EQ(p->m_Resolution, 8);
    EXPECT_EQ(log.Count("The minimum cubemap resolution is 16. The reflection probe 'tiny' will use this resolution instead when baking the cubemap."), 1u);
}

// A refresh in individual faces takes eight steps, six faces and two more, and each Update runs a
// single step from a queue shared by all probes. Two such probes therefore take turns instead of
// advancing side by side.
TEST_F(ProbeTest, EveryFrameProbesInIndividualFacesShareTheSlicedQueue)
{
    ReflectionProbe* a = MakeProbe("a", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kSliceIndividualFaces);
    ReflectionProbe* b = MakeProbe("b", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kSliceIndividualFaces);
    // Enabling an every-frame probe asks for a full refresh; let it run.
    Manager().ProcessRequests();
    ASSERT_TRUE(a->m_RealtimeTextureValid);
    ASSERT_TRUE(b->m_RealtimeTextureValid);
    // Drops the copies made by the initial full refreshes; otherwise they would come first in the
    // face list checked at the end.
    Device().ClearCallLog();

    std::vector<int> finishedAt;
    for (int update = 1; update <= 24; ++update)
    {
        if (Manager().Update())
            finishedAt.push_back(update);
        // Two probes queue 2 * 8 = 16 steps, and the first update has already run one, leaving 15.
        if (update == 1)
        {
            EXPECT_EQ(Manager().GetSlicedRequests().size(), 15u);
        }
        // The pending flag stays set through all of a's steps and is only cleared by its eighth.
        if (update < 8)
        {
            EXPECT_TRUE(a->m_RefreshPending) << update;
        }
    }
    // Update returns true only on the step that completes a refresh. The probe a takes updates 1
    // to 8, b takes 9 to 16, and the third refresh ends at 24.
    EXPECT_EQ(finishedAt, (std::vector<int>{8, 16, 24}));
    EXPECT_FALSE(a->m_RefreshPending);
    // The first six steps were a's faces one by one.
    const std::vector<int> faces = FaceCopiesInto(ContextTextures());
    // The two first refreshes give six copies each. The size is asserted because the next line
    // takes six elements from the vector.
    ASSERT_GE(faces.size(), 12u);
    EXPECT_EQ(std::vector<int>(faces.begin(), faces.begin() + 6), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(ProbeTest, BuiltinReflectionSystemTicksTheManager)
{
    // With no probe registered there is nothing to finish, so the update reports false.
    EXPECT_FALSE(BuiltinReflectionSystemUpdate());
    MakeProbe("a", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kSliceIndividualFaces);
    Manager().ProcessRequests();
    int finishedAt = 0;
    // Stops at the first true, so finishedAt stays 0 if nothing completes within the eight updates
    // a sliced refresh needs.
    for (int update = 1; update <= 8 && finishedAt == 0; ++update)
        if (BuiltinReflectionSystemUpdate())
            finishedAt = update;
    EXPECT_EQ(finishedAt, 8);

    // Cleared first, so the check does not depend on what earlier cases left in the flag.
    ClearReflectionSystemDirty();
    EXPECT_FALSE(IsReflectionSystemDirty());
    MarkReflectionSystemDirty();
    EXPECT_TRUE(IsReflectionSystemDirty());
}

// Covers the path from the player's frame hook to the manager when no scripted reflection system
// exists.
TEST_F(ProbeTest, FrameTickFallsBackToTheBuiltinUpdateWithoutAScriptedSystem)
{
    EXPECT_FALSE(TickRealtimeProbes(nullptr));
    void (*beforeCameras)() = GetPlayerFrameHooks().beforeCameras;
    ASSERT_NE(beforeCameras, nullptr);
    ReflectionProbe* probe = MakeProbe("a", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshEveryFrame, ReflectionProbe::kSliceIndividualFaces);
    Manager().ProcessRequests();
    // Seven frames run seven of the eight steps, so the refresh must still be pending. The direct
    // tick further down supplies the eighth step, completes it and returns true.
    for (int frame = 1; frame <= 7; ++frame)
        beforeCameras();
    EXPECT_TRUE(probe->m_RefreshPending);
    EXPECT_EQ(GetReflectionSystemInstance(), nullptr);
    EXPECT_TRUE(TickRealtimeReflectionProbes());
    EXPECT_FALSE(probe->m_RefreshPending);
}

// A full refresh repeats all six faces once per bounce inside a single Update: 6 copies for one
// bounce, 18 for three.
TEST_F(ProbeTest, BouncesRepeatAFullRefreshWithinOneUpdate)
{
    RenderSettings* settings = Settings();
    ReflectionProbe* p = MakeProbe("bounce", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kSliceNone);
    for (int bounces : {1, 3})
    {
        settings->m_ReflectionBounces = bounces;
        Device().ClearCallLog();
        // Unsliced requests go to the immediate queue. The request is unforced, so the second
        // round of the loop relies on the first having cleared the pending flag.
        Manager().RenderProbe(*p, ReflectionProbe::kSliceNone, 0, false);
        // A second full request before the update is ignored.
        Manager().ScheduleRequest(kReflectionProbeRequestFull, *p, 63);
        EXPECT_EQ(Manager().GetImmediateRequestCount(), 1u);
        Manager().Update();
        EXPECT_EQ(FaceCopiesInto(ContextTextures()).size(), size_t(6 * bounces)) << bounces;
        EXPECT_TRUE(p->m_RealtimeTextureValid);
        EXPECT_FALSE(p->m_RefreshPending);
        EXPECT_EQ(Manager().GetImmediateRequestCount(), 0u);
    }
}

// Realtime GI whose systems become ready when the case says so.
struct SwitchedGI : IEnlighten
{
    bool ready = false;
    // Counts the queries, so the case can show that the manager really consulted this object
    // before holding the probe back.
    int asked = 0;
    bool UpdateRendererEmissiveColor(Renderer&, const ColorRGBAf&) override { return false; }
    bool AreAllSystemsReady() override
    {
        ++asked;
        return ready;
    }
};

// Two probes differing only in refresh mode are requested together while global illumination is
// not ready. The scripted one renders at once; the on-awake one must wait without losing its
// request.
TEST_F(ProbeTest, AnOnAwakeProbesFullRefreshWaitsForRealtimeGIToBeReady)
{
    SwitchedGI gi;
    IEnlighten* saved = GetIEnlighten();
    SetIEnlighten(&gi);
    ReflectionProbe* awake = MakeProbe("awake", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshOnAwake, ReflectionProbe::kSliceNone);
    ReflectionProbe* scripted = MakeProbe("scripted", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kSliceNone);
    Manager().RenderProbe(*awake, ReflectionProbe::kSliceNone, 0, false);
    Manager().RenderProbe(*scripted, ReflectionProbe::kSliceNone, 0, false);
    ASSERT_EQ(Manager().GetImmediateRequestCount(), 2u);
    Manager().Update();
    EXPECT_GT(gi.asked, 0);
    EXPECT_TRUE(scripted->m_RealtimeTextureValid) << "a scripted probe does not wait";
    // The held request stays in the immediate queue with its pending flag set, and each later
    // Update tries it again until the systems report ready.
    EXPECT_FALSE(awake->m_RealtimeTextureValid);
    EXPECT_TRUE(awake->m_RefreshPending);
    EXPECT_EQ(Manager().GetImmediateRequestCount(), 1u);
    Manager().Update();
    EXPECT_FALSE(awake->m_RealtimeTextureValid) << "still not ready";
    gi.ready = true;
    Manager().Update();
    EXPECT_TRUE(awake->m_RealtimeTextureValid);
    EXPECT_FALSE(awake->m_RefreshPending);
    EXPECT_EQ(Manager().GetImmediateRequestCount(), 0u);
    SetIEnlighten(saved);
}

// Deactivating b, whose steps lie between those of a and c, must take out all of them and leave
// the others in their order. The all-at-once style queues three steps per probe, kinds 0 to 2, so
// six remain.
TEST_F(ProbeTest, RemovingAProbeDropsExactlyItsSteps)
{
    ReflectionProbe* a = MakeProbe("a");
    ReflectionProbe* b = MakeProbe("b");
    ReflectionProbe* c = MakeProbe("c");
    Manager().RenderProbe(*a, ReflectionProbe::kSliceAllFacesAtOnce, 0, false);
    Manager().RenderProbe(*b, ReflectionProbe::kSliceIndividualFaces, 0, false);
    Manager().RenderProbe(*c, ReflectionProbe::kSliceAllFacesAtOnce, 0, false);
    b->GetGameObject().SetActive(false);
    std::vector<std::pair<ReflectionProbe*, int>> left;
    for (const ReflectionProbeRequest& r : Manager().GetSlicedRequests())
        left.emplace_back(r.probe, r.kind);
    const std::vector<std::pair<ReflectionProbe*, int>> expected = {{a, 0}, {a, 1}, {a, 2}, {c, 0}, {c, 1}, {c, 2}};
    EXPECT_EQ(left, expected);
    // An index of -1 marks a probe that has no entry in the manager's data.
    EXPECT_EQ(b->m_DataIndex, -1);
}

// Two kinds of refusal: a request for a disabled probe, and a request made from inside the probe's
// own render.
TEST_F(ProbeTest, RefusedRequests)
{
    ReflectionProbe* p = MakeProbe("off");
    p->GetGameObject().SetActive(false);
    {
        CameraLog log;
        Manager().RenderProbe(*p, ReflectionProbe::kSliceAllFacesAtOnce, 0, false);
        EXPECT_EQ(log.Count("Attempting to update a disabled Reflection Probe. Action will be ignored."), 1u);
        EXPECT_TRUE(Manager().GetSlicedRequests().empty());
        // The probe is left marked pending, so an unforced request returns early.
        EXPECT_TRUE(p->m_RefreshPending);
    }

    // A probe whose render asks for another refresh keeps its old texture.
    ReflectionProbe* q = MakeProbe("recursive", ReflectionProbe::kModeRealtime, ReflectionProbe::kRefreshViaScripting, ReflectionProbe::kSliceNone);
    // A normal refresh first, so the probe has a valid texture that the refused one can be
    // compared against.
    Manager().RenderProbe(*q, ReflectionProbe::kSliceNone, 0, false);
    Manager().Update();
    ASSERT_TRUE(q->m_RealtimeTextureValid);
    const int32_t before = q->GetTexture();
    Camera* camera = Manager().GetProbeCamera();
    EXPECT_EQ(camera->GetCameraType(), 16) << "the hidden reflection camera's own type";
    EXPECT_FALSE(camera->GetEnabled());
    // The probe camera outlives the case: a repeat finds the hook it added.
    std::string error;
    camtest::CameraProbe* hook = camera->GetGameObject().QueryComponent<camtest::CameraProbe>();
    if (hook == nullptr)
        hook = static_cast<camtest::CameraProbe*>(AddComponentByName(camera->GetGameObject(), "CameraProbe", &error));
    ASSERT_NE(hook, nullptr) << error;
    int asked = 0;
    // Runs while the probe camera is rendering q, so each call asks for a refresh of the probe
    // being rendered. Every attempt must be refused with exactly one warning, which is why the
    // warnings are compared with asked.
    hook->onPreCull = [&](Camera&) {
        ++asked;
        Manager().ScheduleRequest(kReflectionProbeRequestFull, *q, 63);
    };
    CameraLog log;
    // Forced, unlike the earlier requests.
    Manager().RenderProbe(*q, ReflectionProbe::kSliceNone, 0, true);
    Manager().Update();
    // The lambda refers to locals of this case while the hook's camera lives on, so it has to be
    // removed before they go out of scope.
    hook->onPreCull = nullptr;
    EXPECT_GT(asked, 0);
    EXPECT_EQ(log.Count("Reflection Probe 'recursive' cannot schedule a refresh at this point. Recursive rendering has been detected."),
              size_t(asked));
    EXPECT_EQ(q->GetTexture(), before);
    EXPECT_EQ(Manager().GetImmediateRequestCount(), 0u);
}

TEST_F(ProbeTest, ProbeDataAndDefaults)
{
    // Card probes are registered but produce no entry, so the snapshot stays empty and only the
    // defaults are filled: black cube, infinite box, blend 0.
    ReflectionProbe* card = MakeProbe("card", ReflectionProbe::kModeBaked);
    card->m_Type = ReflectionProbe::kTypeCard;
    Manager().RebuildProbeData();
    // A reference to the manager's own snapshot, so later rebuilds show through it without
    // fetching it again.
    const ReflectionProbeData& data = Manager().GetProbeData();
    EXPECT_TRUE(data.entries.empty());
    EXPECT_TRUE(data.boxes.empty());
    for (const ReflectionProbeDefaultEntry& d : data.defaults)
    {
        EXPECT_EQ(uint32_t(d.textureID), GetBlackCubeTextureID().m_ID);
        EXPECT_TRUE(std::isinf(d.boxExtents.x));
        EXPECT_EQ(d.decode[0], 1.0f);
    }
    EXPECT_EQ(data.blend, 0.0f);

    // A realtime probe with no finished refresh and no baked texture.
    ReflectionProbe* live = MakeProbe("live");
    live->m_IntensityMultiplier = 3.0f;
    live->m_Importance = 4;
    Manager().RebuildProbeData();
    ASSERT_EQ(data.entries.size(), 1u);
    // Refers into the entry list, so it is used only until the next rebuild; after that the
    // entries are indexed afresh.
    const ReflectionProbeEntry& e = data.entries[0];
    EXPECT_EQ(uint32_t(e.textureID), GetBlackCubeTextureID().m_ID);
    EXPECT_EQ(std::vector<float>(e.decode, e.decode + 4), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(e.importance, 4);
    EXPECT_EQ(e.textureInstanceID, 0);
    EXPECT_EQ(e.probeInstanceID, live->GetInstanceID());
    // The card probe created earlier takes no slot, so this probe gets index 0.
    EXPECT_EQ(live->m_DataIndex, 0);
    EXPECT_EQ(e.sceneHandle, 0u) << "in no scene";
    {
        // The entry names the scene that holds the probe.
        RuntimeScene scene(kMemBaseObject);
        Transform& root = *live->GetGameObject().QueryComponent<Transform>();
        scene.AddRootTransform(&root);
        Manager().RebuildProbeData();
        EXPECT_EQ(data.entries[0].sceneHandle, uint64_t(scene.handle));
        // The scene is a local object, so the root is detached before the scene goes away at the
        // end of the block.
        RuntimeScene::RemoveRootTransform(&root);
    }

    // After a refresh the entry carries the probe's own texture.
    Manager().RenderProbe(*live, ReflectionProbe::kSliceNone, 0, false);
    // No rebuild is requested here: completing the refresh updates the entry by itself.
    Manager().Update();
    ASSERT_NE(live->m_RealtimeTexture, nullptr);
    EXPECT_EQ(uint32_t(data.entries[0].textureID), live->m_RealtimeTexture->GetTextureID(false));
    EXPECT_EQ(data.entries[0].textureInstanceID, live->m_RealtimeTexture->GetInstanceID());

    // A default reflection rebuilds the snapshot at once.
    RenderTexture* sky = Manager().CreateRealtimeTexture(*live, false);
    m_Singles.push_back(sky);
    Manager().SetDefaultReflection(sky->GetInstanceID(), 1.0f);
    EXPECT_EQ(uint32_t(data.defaults[1].textureID), sky->GetTextureID(false));
    // Resets the default, so the shared manager does not go on naming a texture that belongs to
    // this case.
    Manager().SetDefaultReflection(0, 1.0f);
}

TEST_F(ProbeTest, RenderToCubemapRestoresTheCameraAndRefusesFlatTargets)
{
    GameObject* go = CreateGameObjectWithHideFlags("capture", true, 0, {"Transform", "Camera"});
    m_Objects.push_back(go->GetInstanceID());
    Camera* camera = go->QueryComponent<Camera>();
    // Deliberately unusual values for everything a cube render has to change on the camera: field
    // of view, aspect, rendering path and target. Each is compared again after every call.
    camera->SetFieldOfView(50.0f);
    camera->SetAspect(1.5f);
    camera->SetRenderingPath(2);
    RenderTexture* keep = RenderTexture::CreateFromCode(kMemBaseObject);
    keep->SetWidth(8);
    keep->SetHeight(8);
    m_Singles.push_back(keep);
    camera->SetTargetTexture(keep);

    RenderTexture* cube = RenderTexture::CreateFromCode(kMemBaseObject);
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(4);
    cube->Create();
    m_Singles.push_back(cube);
    // The mask has one bit per face, so the number of copies equals the number of set bits: 0, 1
    // and 6. An empty mask still counts as success; it just renders nothing.
    for (int mask : {0, 1, 63})
    {
        Device().ClearCallLog();
        EXPECT_TRUE(camera->RenderToCubemap(cube, mask)) << mask;
        EXPECT_EQ(FaceCopiesInto({cube->GetTextureID(false)}).size(), size_t(__builtin_popcount(unsigned(mask)))) << mask;
        EXPECT_EQ(camera->GetFieldOfView(), 50.0f);
        EXPECT_EQ(camera->GetAspect(), 1.5f);
        EXPECT_EQ(camera->GetRenderingPath(), 2);
        EXPECT_EQ(camera->GetTargetTexture(), keep);
        EXPECT_FALSE(camera->HasWorldToCameraOverride());
    }

    // This texture never has its dimension set to a cube, so it is refused, as is a null target.
    // The two failures log different messages.
    RenderTexture* flat = RenderTexture::CreateFromCode(kMemBaseObject);
    m_Singles.push_back(flat);
    CameraLog log;
    EXPECT_FALSE(camera->RenderToCubemap(flat, 63));
    EXPECT_FALSE(camera->RenderToCubemap(nullptr, 63));
    // Both name the camera's object and carry the camera as their context.
    const std::vector<int> self(1, camera->GetInstanceID());
    EXPECT_EQ(log.Contexts("Render texture must be a cubemap for camera with name 'capture'"), self);
    EXPECT_EQ(log.Contexts("A valid cubemap texture or render texture must be provided for camera with name 'capture'."), self);
}

// Omni-directional stereo faces render with the stereo keyword and the
// eye index, through views that turn with the camera; mono faces with
// neither, and the keyword is off again afterwards.
TEST_F(ProbeTest, StereoCubeFacesRenderWithTheKeywordTheEyeAndTheCameraRotation)
{
    GameObject* go = CreateGameObjectWithHideFlags("stereo", true, 0, {"Transform", "Camera"});
    m_Objects.push_back(go->GetInstanceID());
    Camera* camera = go->QueryComponent<Camera>();
    // A quarter turn about the Y axis. With a rotation other than identity, a view that ignored
    // the camera's orientation would not match the expected matrices.
    const Quaternionf turn(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    go->QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    go->QueryComponent<Transform>()->SetRotation(turn);
    std::string error;
    camtest::CameraProbe* hook = static_cast<camtest::CameraProbe*>(AddComponentByName(*go, "CameraProbe", &error));
    ASSERT_NE(hook, nullptr) << error;
    RenderTexture* cube = RenderTexture::CreateFromCode(kMemBaseObject);
    cube->SetWidth(16);
    cube->SetHeight(16);
    cube->SetDimension(4);
    cube->Create();
    m_Singles.push_back(cube);

    int eyeIndex = -1;
    // Looks up the slot of the eye index among the device's built-in vectors, so the hook can read
    // the value in force during the render.
    ASSERT_TRUE(FindBuiltinVectorName("zeruz_StereoEyeIndex", &eyeIndex));
    struct Seen
    {
        bool keyword;
        float eye;
        Matrix4x4f view;
    };
    std::vector<Seen> seen;
    // Called once per face. The state is captured during the render because the keyword is off
    // again by the time RenderToCubemap returns.
    hook->onPreRender = [&](Camera& c) {
        seen.push_back({IsStereoCubemapKeywordEnabled(),
                        GetGfxDevice().GetBuiltinValues().GetVector(eyeIndex).x, c.GetWorldToCameraMatrix()});
    };
    // Eyes 0 and 1 are the stereo pair and 2 means mono. Mono runs last, so stereo state left
    // behind by the earlier passes would be caught.
    for (int eye : {1, 0, 2})
    {
        SCOPED_TRACE(eye);
        seen.clear();
        EXPECT_TRUE(camera->RenderToCubemap(cube, 63, 1, eye));
        // Asserted rather than expected, because the loop below indexes seen by face number.
        ASSERT_EQ(seen.size(), 6u);
        for (int face = 0; face < 6; ++face)
        {
            // Mono faces look along the world axes and ignore the camera's rotation; stereo faces
            // turn with it.
            const Matrix4x4f expected = eye == 2 ? CubeFaceWorldToCamera(face, Vector3f(1, 2, 3))
                                                 : CubeFaceStereoWorldToCamera(face, turn, Vector3f(1, 2, 3));
            EXPECT_EQ(seen[size_t(face)].keyword, eye != 2) << face;
            if (eye != 2)
            {
                EXPECT_EQ(seen[size_t(face)].eye, float(eye)) << face;
            }
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(seen[size_t(face)].view.m_Data[i], expected.m_Data[i], 1e-5f) << face << " " << i;
        }
        EXPECT_FALSE(IsStereoCubemapKeywordEnabled());
    }
    // The hook captured locals by reference, and its camera is only destroyed in TearDown, after
    // they are gone.
    hook->onPreRender = nullptr;
}

TEST(CubeFaces, ViewsLookAlongTheFaceAxes)
{
    const Vector3f forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int face = 0; face < 6; ++face)
    {
        const Matrix4x4f view = CubeFaceWorldToCamera(face, Vector3f(1, 2, 3));
        // A point one unit along the face axis from the position lies on
        // the view axis, in front of the camera (negative z).
        const Vector3f p = Vector3f(1, 2, 3) + forward[face];
        float v[3];
        // Multiplies the upper three rows of the view matrix by the point, with w taken as 1. For
        // face 0 the point is (1, 2, 3) + (1, 0, 0) = (2, 2, 3), and the result must be (0, 0,
        // -1).
        for (int row = 0; row < 3; ++row)
            v[row] = view.Get(row, 0) * p.x + view.Get(row, 1) * p.y + view.Get(row, 2) * p.z + view.Get(row, 3);
        EXPECT_NEAR(v[0], 0.0f, 1e-6f) << face;
        EXPECT_NEAR(v[1], 0.0f, 1e-6f) << face;
        EXPECT_NEAR(v[2], -1.0f, 1e-6f) << face;
    }
}

// Repeats the axis check with the face direction first rotated by the camera, for no turn, a
// quarter turn and an arbitrary one.
TEST(CubeFaces, StereoViewsTurnWithTheCamera)
{
    const Vector3f forward[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The last quaternion is normalised because its squared length is 0.09 + 0.04 + 0.25 + 0.64 =
    // 1.02, and a rotation needs unit length.
    const Quaternionf turns[] = {Quaternionf(), Quaternionf(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)), Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f))};
    for (const Quaternionf& q : turns)
    {
        Matrix3x3f r;
        QuaternionToMatrix(q, r);
        for (int face = 0; face < 6; ++face)
        {
            const Matrix4x4f view = CubeFaceStereoWorldToCamera(face, q, Vector3f(1, 2, 3));
            // The face axis turned by the camera's rotation lies on the view axis.
            const Vector3f& f = forward[face];
            // The matrix-vector product is written out, so the expected direction is computed
            // separately from the view function under test.
            const Vector3f turned(r.Get(0, 0) * f.x + r.Get(0, 1) * f.y + r.Get(0, 2) * f.z, r.Get(1, 0) * f.x + r.Get(1, 1) * f.y + r.Get(1, 2) * f.z,
                                  r.Get(2, 0) * f.x + r.Get(2, 1) * f.y + r.Get(2, 2) * f.z);
            const Vector3f p = Vector3f(1, 2, 3) + turned;
            float v[3];
            for (int row = 0; row < 3; ++row)
                v[row] = view.Get(row, 0) * p.x + view.Get(row, 1) * p.y + view.Get(row, 2) * p.z + view.Get(row, 3);
            EXPECT_NEAR(v[0], 0.0f, 1e-5f) << face;
            EXPECT_NEAR(v[1], 0.0f, 1e-5f) << face;
            EXPECT_NEAR(v[2], -1.0f, 1e-5f) << face;
        }
    }
}

TEST(CubeFilterRemap, FinishedMipsSampleLevelsThatGrowWithRoughness)
{
    // 16 x 16: mips 1 to 3 from r = k / 6, G = r^1.9 * 32; the 1 x 1 mip from level 7.
    struct Case
    {
        int mip, size;
        float level;
    };
    // Levels are not clamped at zero, as the first case shows. Going from 16 to 256 pixels adds
    // log2(256 / 16) = 4 at the same mip, 2.0718 against 6.0718. The last mip is found from the
    // size, 16 >> 4 = 1 and 256 >> 8 = 1, and both give level 7.
    const Case cases[] = {{1, 16, -0.9367f}, {2, 16, 0.9842f}, {3, 16, 2.0718f}, {4, 16, 7.0f}, {3, 256, 6.0718f}, {8, 256, 7.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(CubeFilterRemapLevel(c.mip, c.size), c.level, 1e-3f) << c.mip << " of " << c.size;
}

// Makes a cubic probe whose decode[0], importance plus half size, serves as a label to recognise
// it in the result: the four probes used below get 11, 3, 2 and 6.
ReflectionProbeChoiceProbe ChoiceProbe(const Vector3f& centre, float half, int importance, uint8_t boxProjection = 0)
{
    ReflectionProbeChoiceProbe p;
    p.bounds = AABB{centre, Vector3f(half, half, half)};
    p.importance = importance;
    p.decode[0] = float(importance) + half;
    p.boxProjection = boxProjection;
    return p;
}

ReflectionProbeChoice DefaultChoice()
{
    ReflectionProbeChoice d;
    const float inf = std::numeric_limits<float>::infinity();
    for (ReflectionProbeBlock& b : d.probe)
    {
        b.boxExtents[0] = b.boxExtents[1] = b.boxExtents[2] = inf;
        b.decode[0] = 42.0f;
    }
    return d;
}

// Goes through the choice rules with a renderer of half size 1, so its volume is 8 and each blend
// can be read as overlap over 8. In the results blend is the weight of the first block.
TEST(ReflectionProbeChoice, PicksAndBlends)
{
    const ReflectionProbeChoice defaults = DefaultChoice();
    // 0: large box around the origin; 1: small box inside it; 2: far away;
    // 3: more important, overlapping a corner.
    const ReflectionProbeChoiceProbe probes[] = {ChoiceProbe({0, 0, 0}, 10, 1), ChoiceProbe({0, 0, 0}, 2, 1), ChoiceProbe({100, 0, 0}, 1, 1),
                                                 ChoiceProbe({3, 0, 0}, 1, 5, 1)};
    ReflectionProbeChoiceRenderer r;
    r.usage = 1;
    r.bounds = AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    ReflectionProbeChoice out;

    // The only candidate does not touch the renderer, so both the default block and a blend of 0
    // remain.
    const int32_t far[] = {2};
    ChooseReflectionProbes(defaults, probes, r, far, 1, out);
    EXPECT_EQ(out.probe[0].decode[0], 42.0f);
    EXPECT_EQ(out.blend, 0.0f);

    // Equal importance, the inner probe inside the outer: both overlap the
    // whole renderer, so the nearer centre decides the tie and the blend is
    // the inner probe's share of the renderer.
    const int32_t nested[] = {0, 1};
    ChooseReflectionProbes(defaults, probes, r, nested, 2, out);
    EXPECT_EQ(out.probe[0].boxExtents[0], 10.0f);
    EXPECT_EQ(out.probe[1].boxExtents[0], 2.0f);
    // The inner probe covers all 8 units of the renderer, which leaves the outer one, in the first
    // block, a weight of 0.
    EXPECT_FLOAT_EQ(out.blend, 1.0f - 8.0f / 8.0f);
    r.bounds = AABB{Vector3f(1.5f, 0, 0), Vector3f(1, 1, 1)};
    ChooseReflectionProbes(defaults, probes, r, nested, 2, out);
    // The large probe covers all of the moved renderer, the small one three
    // quarters: the larger weight comes first.
    EXPECT_EQ(out.probe[0].boxExtents[0], 10.0f);
    // The renderer now spans 0.5 to 2.5 in x and the small box ends at 2, so the overlap is 1.5 *
    // 2 * 2 = 6 and the large probe's weight is 0.25.
    EXPECT_FLOAT_EQ(out.blend, 1.0f - 6.0f / 8.0f);

    // Importance first; the box-projected block grows over the renderer.
    const int32_t all[] = {0, 1, 3};
    ChooseReflectionProbes(defaults, probes, r, all, 3, out);
    // Label 6 is the probe of importance 5, chosen first although it covers least. Its box starts
    // at x = 2, but the projected block is extended to the renderer's near side at 0.5.
    EXPECT_EQ(out.probe[0].decode[0], 6.0f);
    EXPECT_FLOAT_EQ(out.probe[0].boxCentre[0] - out.probe[0].boxExtents[0], 0.5f);
    // The weight uses the probe's own box, not the extended one: the overlap runs from 2 to 2.5 in
    // x, 0.5 * 2 * 2 = 2 of 8.
    EXPECT_FLOAT_EQ(out.blend, 2.0f / 8.0f);

    // A single probe blends with the sky by its share, else not at all.
    const int32_t one[] = {1};
    // Usage 2 lets the sky fill the second block, and the probe keeps its share of 6/8. Under
    // usage 1 the same single probe gets the full weight.
    r.usage = 2;
    ChooseReflectionProbes(defaults, probes, r, one, 1, out);
    EXPECT_FLOAT_EQ(out.blend, 6.0f / 8.0f);
    EXPECT_EQ(out.probe[1].decode[0], 42.0f);
    r.usage = 1;
    ChooseReflectionProbes(defaults, probes, r, one, 1, out);
    EXPECT_FLOAT_EQ(out.blend, 1.0f);

    // A pinned probe always gets blend 1, even one the renderer misses.
    r.pinnedProbe = 2;
    r.pinnedImportance = 1;
    ChooseReflectionProbes(defaults, probes, r, nested, 2, out);
    EXPECT_EQ(out.probe[0].boxCentre[0], 100.0f);
    EXPECT_EQ(out.blend, 1.0f);

    // Separate boxes return -1, while boxes that merely touch, here at x = 1, return a tiny
    // positive volume. The sign therefore tells a miss from a contact of zero thickness.
    EXPECT_EQ(ReflectionProbeIntersectionVolume(probes[0].bounds, probes[2].bounds), -1.0f);
    EXPECT_EQ(ReflectionProbeIntersectionVolume(AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, AABB{Vector3f(2, 0, 0), Vector3f(1, 1, 1)}), 1e-5f);
}

// Anchor positions are cached when the reference is added. Moving the transform does not change
// the cached value until a camera culls, which refreshes it before the results are used.
TEST_F(ProbeTest, CameraCullingBringsTheAnchorsUpToDate)
{
    ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager();
    ASSERT_NE(anchors, nullptr);
    GameObject* anchor = CreateGameObjectWithHideFlags("anchor", true, 0, {"Transform"});
    GameObject* viewer = CreateGameObjectWithHideFlags("viewer", true, 0, {"Transform", "Camera"});
    m_Objects.push_back(anchor->GetInstanceID());
    m_Objects.push_back(viewer->GetInstanceID());
    Transform* t = anchor->QueryComponent<Transform>();
    t->SetPosition(Vector3f(4, 0, 0));
    anchors->AddAnchorReference(t->GetInstanceID());
    t->SetPosition(Vector3f(6, 0, 0));
    EXPECT_EQ(anchors->GetAnchorPosition(t), Vector3f(4, 0, 0));
    CullResults results;
    viewer->QueryComponent<Camera>()->Cull(results, 0);
    EXPECT_EQ(anchors->GetAnchorPosition(t), Vector3f(6, 0, 0));
    // Gives the reference back while the transform still exists; the object itself is destroyed in
    // TearDown.
    anchors->RemoveAnchorReference(t->GetInstanceID());
}

TEST_F(ProbeTest, AnchorsAreSharedAndReresolvedAfterReparenting)
{
    ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager();
    ASSERT_NE(anchors, nullptr);
    GameObject* anchor = CreateGameObjectWithHideFlags("anchor", true, 0, {"Transform"});
    GameObject* parent = CreateGameObjectWithHideFlags("parent", true, 0, {"Transform"});
    m_Objects.push_back(anchor->GetInstanceID());
    m_Objects.push_back(parent->GetInstanceID());
    Transform* t = anchor->QueryComponent<Transform>();
    t->SetPosition(Vector3f(4, 0, 0));
    const int32_t id = t->GetInstanceID();
    // Two references to one transform share a single entry with a count of 2, so each needs its
    // own removal.
    anchors->AddAnchorReference(id);
    anchors->AddAnchorReference(id);
    ASSERT_NE(anchors->FindEntry(id), nullptr);
    EXPECT_EQ(anchors->FindEntry(id)->refCount, 2);
    EXPECT_EQ(anchors->GetAnchorPosition(t), Vector3f(4, 0, 0));

    AABB out;
    int forced = 0, importance = 0;
    // The sampling box is centred on the anchor at (4, 0, 0) rather than on the renderer's own
    // bounds. A forced index of -1 means that no probe is pinned.
    anchors->GetProbeSamplingBounds(t, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, out, forced, importance);
    EXPECT_EQ(out.center, Vector3f(4, 0, 0));
    EXPECT_EQ(forced, -1);

    // Moving it is seen at the next update.
    t->SetPosition(Vector3f(5, 0, 0));
    anchors->UpdateAnchors();
    EXPECT_EQ(anchors->GetAnchorPosition(t), Vector3f(5, 0, 0));

    Transform* p = parent->QueryComponent<Transform>();
    p->SetPosition(Vector3f(0, 10, 0));
    // Reparenting makes the entry unresolved until the next update. The cached position is still
    // (5, 0, 0) afterwards although the parent sits at (0, 10, 0), because SetParent keeps the
    // world position here.
    t->SetParent(p);
    EXPECT_TRUE(anchors->IsUnresolved(id));
    EXPECT_EQ(anchors->FindEntry(id)->state, ReflectionProbeAnchorManager::kUnresolved);
    anchors->UpdateAnchors();
    EXPECT_FALSE(anchors->IsUnresolved(id));
    EXPECT_EQ(anchors->GetAnchorPosition(t), Vector3f(5, 0, 0));

    // The first removal only lowers the count; the second reaches zero and deletes the entry.
    anchors->RemoveAnchorReference(id);
    EXPECT_NE(anchors->FindEntry(id), nullptr);
    anchors->RemoveAnchorReference(id);
    EXPECT_EQ(anchors->FindEntry(id), nullptr);

    // An anchor carrying a registered cube probe pins it.
    ReflectionProbe* probe = MakeProbe("pinned", ReflectionProbe::kModeBaked);
    probe->m_Importance = 3;
    Transform* pt = probe->GetGameObject().QueryComponent<Transform>();
    // The probe's transform was never added as an anchor, yet the query still finds the probe on
    // its object. The result is index 0, as it is the only probe registered, together with its
    // importance of 3.
    anchors->GetProbeSamplingBounds(pt, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, out, forced, importance);
    EXPECT_EQ(forced, 0);
    EXPECT_EQ(importance, 3);
    // A card probe cannot be pinned, and the change of type takes effect on the next query without
    // any rebuild.
    probe->m_Type = ReflectionProbe::kTypeCard;
    anchors->GetProbeSamplingBounds(pt, AABB{Vector3f(0, 0, 0), Vector3f(1, 1, 1)}, out, forced, importance);
    EXPECT_EQ(forced, -1);
}

} // namespace
} // namespace probetest
