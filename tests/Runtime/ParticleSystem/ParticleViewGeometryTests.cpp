// One view's particle geometry: the prepare step of a view lays all its
// particle renderers into one vertex and one index buffer under one fence,
// each in a range of its own, billboards over one quad pattern; on the null
// device, whose buffers keep the bytes the jobs wrote.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteRenderNode.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/RendererPrepareContext.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/SharedGeometryBuffers.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/RendererUpdateManager.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Misc/ModuleGlue/RuntimeModuleList.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModules.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/threaded/ClientTestRig.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// The null device as the main one for a test, its frame's buffers dropped
// after; the renderer class's per-view step registered while it lasts
// (this binary's loop runs without it).
template<class Device>
struct DeviceScope
{
    GfxDevice* savedReal = PeekRealGfxDevice();
    GfxDevice* saved = PeekGfxDevice();
    Device device;
    bool registered = GetEngineCallbackRegistry().rendererTypePrepare[kRendererParticleSystem].GetNumRegistered() == 0;
    DeviceScope()
    {
        SetRealGfxDevice(&device);
        SetGfxDevice(&device);
        if (registered)
            ParticleSystemRenderer::InitializeClass();
    }
    ~DeviceScope()
    {
        ParticleSystemManager::DrainRenderJobHandles(true);
        device.ReleasePerFrameGeometry();
        device.ReleaseSharedGeometryBuffers();
        if (registered)
            ParticleSystemRenderer::CleanupClass();
        SetGfxDevice(saved);
        SetRealGfxDevice(savedReal);
    }
};
using NullDeviceScope = DeviceScope<GfxDeviceNull>;

// A device that takes a view's geometry jobs and never schedules them.
struct DroppingDevice : GfxDeviceNull
{
    void ScheduleDynamicVBOGeometryJobs(uint32_t, JobForEachFunc, JobFunc, GeometryJobSetupFunc, void*, DynamicVBOGeometryJobData*, int,
                                        const GfxGeometryChunk&, const GfxGeometryChunk&) override
    {
    }
};

// A system of n particles at rest at the emitter, at x on the world's x
// axis, with its renderer in the given mode.
struct TestEmitter
{
    GameObject* go = nullptr;
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = nullptr;

    TestEmitter(int n, float x, uint16_t renderMode, const std::vector<uint8_t>& customStreams = {})
    {
        go = CreateGameObjectWithHideFlags("View geometry", true, 0, {"Transform"});
        go->QueryComponent<Transform>()->SetPosition(Vector3f(x, 0, 0));
        system = static_cast<ParticleSystem*>(Object::Produce(nullptr, TypeOf<ParticleSystem>(), 0, kMemBaseObject, kCreateObjectDefault));
        system->Reset();
        system->GetReadOnlyState().playOnAwake = false;
        go->AppendComponent(system);
        InitialModule& initial = system->GetModules().m_InitialModule;
        initial.startSpeed.Reset(kMinMaxCurveConstant, 0.0f);
        initial.startLifetime.Reset(kMinMaxCurveConstant, 100.0f);
        initial.startSize.Reset(kMinMaxCurveConstant, 0.5f);
        initial.maxNumParticles = 100000;
        system->GetModules().m_EmissionModule.rateOverTime.Reset(kMinMaxCurveConstant, 0.0f);
        system->GetModules().m_ShapeModule.enabled = false;
        renderer = static_cast<ParticleSystemRenderer*>(
            Object::Produce(nullptr, TypeOf<ParticleSystemRenderer>(), 0, kMemBaseObject, kCreateObjectDefault));
        renderer->Reset();
        renderer->GetData().m_RenderMode = renderMode;
        if (!customStreams.empty())
        {
            renderer->GetData().m_UseCustomVertexStreams = 1;
            renderer->GetData().SetCustomStreams(customStreams.data(), customStreams.size());
        }
        go->AppendComponent(renderer);
        system->Emit(n);
        system->SyncJobs();
    }
    ~TestEmitter() { DestroyObject(go); }
};

// An orthographic camera 10 in front of the origin looking along +z.
RendererPrepareContext OrthographicView()
{
    RendererPrepareContext context;
    Matrix4x4f worldToView;
    worldToView.SetIdentity();
    worldToView.Get(2, 2) = -1.0f;
    worldToView.Get(2, 3) = -10.0f;
    Matrix4x4f projection;
    projection.SetOrtho(-10, 10, -5, 5, 0.3f, 100.0f);
    SetRendererPrepareView(context, worldToView, projection);
    return context;
}

// The same camera turned by degrees about its own forward axis (+z).
RendererPrepareContext RolledOrthographicView(float degrees)
{
    RendererPrepareContext context = OrthographicView();
    const float c = std::cos(degrees * 0.017453292f), s = std::sin(degrees * 0.017453292f);
    Matrix4x4f worldToView = context.worldToView;
    worldToView.Get(0, 0) = c;
    worldToView.Get(0, 1) = s;
    worldToView.Get(1, 0) = -s;
    worldToView.Get(1, 1) = c;
    SetRendererPrepareView(context, worldToView, context.projection);
    return context;
}

void Prepare(const std::vector<ParticleSystemRenderer*>& renderers, const RendererPrepareContext& context)
{
    std::vector<BaseRenderer*> list(renderers.begin(), renderers.end());
    GetEngineCallbackRegistry().rendererTypePrepare[kRendererParticleSystem].Invoke(list.data(), int(list.size()), &context);
}

// The bytes of a buffer range once the view's jobs are done.
std::vector<uint8_t> Written(GfxDeviceNull& device, ParticlePreparedDraw& draw, GfxBuffer* buffer, uint64_t offset, uint64_t bytes)
{
    uint32_t fence = draw.fence;
    device.ReleaseGeometryJobFence(&fence);
    const std::vector<uint8_t>* data = device.GetBufferData(buffer);
    if (data == nullptr || offset + bytes > data->size())
        return {};
    return std::vector<uint8_t>(data->begin() + std::ptrdiff_t(offset), data->begin() + std::ptrdiff_t(offset + bytes));
}

uint64_t QuadVertexBytes(const ParticlePreparedDraw& d)
{
    return uint64_t(d.quads + 3) / 4 * 16 * d.stride;
}

// Billboards of 5 and 20000 particles (36-byte vertices) beside 7 with a
// longer custom vertex: one buffer of each kind and one fence for the
// view, vertex ranges of 32, 80000 and 32 vertices that never overlap, each
// at a multiple of its stride, and one pattern of 16384 quads all three
// draw from.
TEST(ParticleViewGeometry, AllRenderersOfAViewShareOneChunkOfEachKindInRangesOfTheirOwn)
{
    NullDeviceScope scope;
    TestEmitter small(5, -4, kParticleRenderBillboard);
    TestEmitter large(20000, 0, kParticleRenderBillboard);
    TestEmitter custom(7, 4, kParticleRenderBillboard, {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor,
                                                        kParticleStreamTexCoord0, kParticleStreamVertexIndex});
    TestEmitter none(9, 6, kParticleRenderNone);
    ASSERT_EQ(large.system->GetParticleCount(), 20000u);
    Prepare({small.renderer, large.renderer, custom.renderer, none.renderer}, OrthographicView());

    ParticlePreparedDraw& a = small.renderer->GetPreparedDraw();
    ParticlePreparedDraw& b = large.renderer->GetPreparedDraw();
    ParticlePreparedDraw& c = custom.renderer->GetPreparedDraw();
    ParticlePreparedDraw& n = none.renderer->GetPreparedDraw();
    for (const ParticlePreparedDraw* d : {&a, &b, &c, &n})
        EXPECT_EQ(d->serial, GetParticlePrepareSerial());
    ASSERT_NE(a.vertexBuffer, nullptr);
    ASSERT_NE(a.indexBuffer, nullptr);
    for (const ParticlePreparedDraw* d : {&b, &c})
    {
        EXPECT_EQ(d->vertexBuffer, a.vertexBuffer) << "one vertex buffer for the view";
        EXPECT_EQ(d->indexBuffer, a.indexBuffer) << "one index buffer for the view";
        EXPECT_EQ(d->fence, a.fence) << "one fence for the view";
        EXPECT_EQ(d->indexOffset, a.indexOffset) << "one quad pattern for the view";
    }
    // None schedules nothing and draws nothing.
    EXPECT_EQ(n.vertexBuffer, nullptr);
    EXPECT_EQ(n.quads, 0u);

    EXPECT_EQ(a.stride, kParticleBillboardStride);
    EXPECT_EQ(b.stride, kParticleBillboardStride);
    EXPECT_GT(c.stride, kParticleBillboardStride) << "the vertex index makes the custom vertex longer";
    EXPECT_EQ(QuadVertexBytes(a), 32u * a.stride);
    EXPECT_EQ(QuadVertexBytes(b), 80000u * b.stride);
    EXPECT_EQ(QuadVertexBytes(c), 32u * c.stride);
    const ParticlePreparedDraw* all[] = {&a, &b, &c};
    for (const ParticlePreparedDraw* d : all)
        EXPECT_EQ(d->vertexOffset % d->stride, 0u) << "vertices start at a whole vertex";
    for (size_t i = 0; i < 3; ++i)
        for (size_t j = i + 1; j < 3; ++j)
        {
            const bool apart = all[i]->vertexOffset + QuadVertexBytes(*all[i]) <= all[j]->vertexOffset ||
                               all[j]->vertexOffset + QuadVertexBytes(*all[j]) <= all[i]->vertexOffset;
            EXPECT_TRUE(apart) << "renderers " << i << " and " << j << " overlap";
        }

    // The shared pattern: 16384 quads of 0, 1, 2, 0, 2, 3 from 4k.
    const std::vector<uint8_t> pattern = Written(scope.device, a, a.indexBuffer, a.indexOffset, 98304u * 2u);
    ASSERT_EQ(pattern.size(), 98304u * 2u);
    std::vector<uint16_t> indices(98304);
    std::memcpy(indices.data(), pattern.data(), pattern.size());
    size_t wrong = 0;
    for (uint32_t k = 0; k < 16384; ++k)
    {
        const uint16_t want[6] = {uint16_t(4 * k), uint16_t(4 * k + 1), uint16_t(4 * k + 2), uint16_t(4 * k), uint16_t(4 * k + 2), uint16_t(4 * k + 3)};
        wrong += std::memcmp(&indices[6 * k], want, sizeof(want)) != 0 ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0u) << "quads of the pattern";
}

// Each renderer's vertices in the shared chunk are those it gets prepared
// alone in the same view.
TEST(ParticleViewGeometry, EachRendererWritesWhatItWouldWriteAlone)
{
    NullDeviceScope scope;
    TestEmitter left(6, -3, kParticleRenderBillboard);
    TestEmitter right(11, 3, kParticleRenderStretched);
    const RendererPrepareContext view = OrthographicView();
    Prepare({left.renderer, right.renderer}, view);
    ParticlePreparedDraw shared[2] = {left.renderer->GetPreparedDraw(), right.renderer->GetPreparedDraw()};
    std::vector<uint8_t> together[2];
    for (int i = 0; i < 2; ++i)
        together[i] = Written(scope.device, shared[i], shared[i].vertexBuffer, shared[i].vertexOffset, QuadVertexBytes(shared[i]));
    int k = 0;
    for (ParticleSystemRenderer* r : {left.renderer, right.renderer})
    {
        Prepare({r}, view);
        ParticlePreparedDraw alone = r->GetPreparedDraw();
        ASSERT_EQ(alone.quads, shared[k].quads);
        const std::vector<uint8_t> bytes = Written(scope.device, alone, alone.vertexBuffer, alone.vertexOffset, QuadVertexBytes(alone));
        ASSERT_FALSE(bytes.empty());
        EXPECT_TRUE(bytes == together[k]) << "renderer " << k;
        ++k;
    }
}

// A preparation without the view's matrices builds nothing, and a renderer
// left out of the latest preparation keeps an older serial (its nodes draw
// nothing).
TEST(ParticleViewGeometry, NoViewMatricesBuildNothingAndOlderPreparationsAreNotDrawn)
{
    NullDeviceScope scope;
    TestEmitter first(4, 0, kParticleRenderBillboard);
    TestEmitter second(4, 2, kParticleRenderBillboard);
    RendererPrepareContext bare;
    Prepare({first.renderer}, bare);
    EXPECT_EQ(first.renderer->GetPreparedDraw().vertexBuffer, nullptr);
    Prepare({first.renderer}, OrthographicView());
    EXPECT_NE(first.renderer->GetPreparedDraw().vertexBuffer, nullptr);
    Prepare({second.renderer}, OrthographicView());
    EXPECT_NE(first.renderer->GetPreparedDraw().serial, GetParticlePrepareSerial());
    EXPECT_EQ(second.renderer->GetPreparedDraw().serial, GetParticlePrepareSerial());
}

// A playing system's transform carries the particle systems' own change
// system; the particle renderers' update takes those changes and brings the
// system to the moved transform, so an empty world-space system's bounds
// (a box at the emitter) follow a move made after the frame's update.
TEST(ParticleViewGeometry, AMovedPlayingSystemIsBroughtUpToDateByItsRenderersUpdate)
{
    InitializeRuntimeModules();
    NullDeviceScope scope;
    TransformChangeDispatch& dispatch = *GetTransformChangeDispatch();
    int system = -1;
    for (int i = 0; i < TransformChangeDispatch::kMaxSystems; ++i)
        if (std::string(dispatch.GetSystemName(i)) == "gParticleSystemTRSInterest")
            system = i;
    ASSERT_GE(system, 0);
    const uint64_t bit = 1ull << system;
    for (TransformChangeKind kind : {kTransformChangePosition, kTransformChangeRotation, kTransformChangeScale})
        EXPECT_EQ(dispatch.GetKindMask(kind) & bit, bit) << kind;
    for (TransformChangeKind kind : {kTransformChangeRendererMark, kTransformChangeParent, kTransformChangeSiblingOrder, kTransformChangeAnimation,
                                     kTransformChangeSelf, kTransformChangeUnused})
        EXPECT_EQ(dispatch.GetKindMask(kind) & bit, 0u) << kind;
    RendererUpdateManager& updates = GetRendererUpdateManager();
    EXPECT_EQ(updates.GetInterestMask(kRendererParticleSystem) & bit, bit);

    TestEmitter emitter(0, -2, kParticleRenderBillboard);
    emitter.system->GetReadOnlyState().moveWithTransform = 1;
    ASSERT_TRUE(emitter.renderer->IsInScene());
    Transform& transform = *emitter.go->QueryComponent<Transform>();
    const auto interested = [&] { return dispatch.IsSystemInterested(transform.GetTransformAccess(), system); };
    EXPECT_FALSE(interested()) << "script emission is no play";
    emitter.system->Play();
    EXPECT_TRUE(interested());
    updates.UpdateAll(GetRendererScene());

    transform.SetPosition(Vector3f(3, 2, 0));
    const TransformAccess moved = transform.GetTransformAccess();
    EXPECT_EQ(moved.hierarchy->changed[moved.index] & bit, bit);
    EXPECT_FLOAT_EQ(emitter.system->GetPlayback().emitterMatrix.GetPosition().x, -2.0f) << "cached at the play";
    updates.UpdateAll(GetRendererScene());
    const Vector3f emitterAt = emitter.system->GetPlayback().emitterMatrix.GetPosition();
    EXPECT_FLOAT_EQ(emitterAt.x, 3.0f);
    EXPECT_FLOAT_EQ(emitterAt.y, 2.0f);
    const AABB& bounds = emitter.renderer->GetTransformInfoRaw().worldAABB;
    EXPECT_FLOAT_EQ(bounds.center.x, 3.0f);
    EXPECT_FLOAT_EQ(bounds.center.y, 2.0f);
    EXPECT_EQ(moved.hierarchy->changed[moved.index] & bit, 0u) << "the update took the change";
    EXPECT_EQ(dispatch.GetPendingSystems() & bit, 0u);

    // Deactivation and the end of a stopped system's life drop the interest.
    emitter.go->SetActive(false);
    EXPECT_FALSE(interested());
    emitter.go->SetActive(true);
    emitter.system->Play();
    EXPECT_TRUE(interested());
    emitter.system->Stop(kStopEmittingAndClear);
    ParticleSystemManager::EndUpdateAll();
    EXPECT_FALSE(interested());
}
}  // namespace

// Jobs the device dropped are not waited for: the draws are empty, the
// stores' references go back (the leak check sees the rest) and the drain
// returns at once instead of waiting for a scheduling that never comes.
TEST(ParticleViewGeometry, JobsTheDeviceDropsDrawNothingAndAreNotWaitedFor)
{
    DeviceScope<DroppingDevice> scope;
    TestEmitter emitter(5, 0, kParticleRenderBillboard);
    Prepare({emitter.renderer}, OrthographicView());
    const ParticlePreparedDraw& d = emitter.renderer->GetPreparedDraw();
    EXPECT_EQ(d.serial, GetParticlePrepareSerial());
    EXPECT_EQ(d.vertexBuffer, nullptr);
    EXPECT_EQ(d.indexBuffer, nullptr);
    EXPECT_EQ(d.quads, 0u);
    ParticleSystemManager::DrainRenderJobHandles(true);
    // The same view on a device that schedules still draws.
    NullDeviceScope working;
    Prepare({emitter.renderer}, OrthographicView());
    EXPECT_NE(emitter.renderer->GetPreparedDraw().vertexBuffer, nullptr);
    EXPECT_EQ(emitter.renderer->GetPreparedDraw().quads, 5u);
}

// The same device behind a client, on a real render thread or passed
// through on this one: the client cannot see whether the device scheduled,
// so the device's side hands the jobs back (the leak check sees their
// references and block) and the drain returns instead of waiting for good.
TEST(ParticleViewGeometry, JobsADeviceBehindAClientDropsAreHandedBackAndNotWaitedFor)
{
    ClientRigWatchdog watchdog(60);
    for (int mode : {kGfxThreadingModeThreaded, kGfxThreadingModeNonThreaded})
    {
        SCOPED_TRACE(mode);
        GfxDevice* savedReal = PeekRealGfxDevice();
        GfxDevice* saved = PeekGfxDevice();
        // The client's worker owns and deletes the device.
        GfxDeviceClient* client = static_cast<GfxDeviceClient*>(CreateClientGfxDeviceOver(new DroppingDevice(), mode, false));
        SetGfxDevice(client);
        const bool registered = GetEngineCallbackRegistry().rendererTypePrepare[kRendererParticleSystem].GetNumRegistered() == 0;
        if (registered)
            ParticleSystemRenderer::InitializeClass();
        {
            TestEmitter emitter(5, 0, kParticleRenderBillboard);
            Prepare({emitter.renderer}, OrthographicView());
            EXPECT_EQ(emitter.renderer->GetPreparedDraw().serial, GetParticlePrepareSerial());
            client->FinishCommands();
            ParticleSystemManager::DrainRenderJobHandles(true);
        }
        client->ReleasePerFrameGeometry();
        client->ReleaseSharedGeometryBuffers();
        if (registered)
            ParticleSystemRenderer::CleanupClass();
        SetGfxDevice(saved);
        delete client;
        SetRealGfxDevice(savedReal);
    }
}

// The camera's roll about its forward axis: +20 degrees gives +0.349
// radians, either sign and past a quarter turn, whichever way the forward
// axis is given; a camera looking straight down has no reference up.
TEST(ParticleCameraRoll, TheCameraTurnAboutItsForwardAxis)
{
    struct Case
    {
        const char* what;
        Quaternionf rotation;
        Vector3f forward;
        float roll;
    };
    const auto aboutZ = [](float degrees) { return Quaternionf(0, 0, std::sin(degrees * 0.0087266462f), std::cos(degrees * 0.0087266462f)); };
    const Case cases[] = {
        {"level", aboutZ(0), Vector3f(0, 0, -1), 0.0f},
        {"+20 degrees", aboutZ(20), Vector3f(0, 0, -1), 0.34906585f},
        {"+20 degrees, forward given as +z", aboutZ(20), Vector3f(0, 0, 1), 0.34906585f},
        {"-20 degrees", aboutZ(-20), Vector3f(0, 0, -1), -0.34906585f},
        {"+150 degrees", aboutZ(150), Vector3f(0, 0, -1), 2.6179939f},
        {"-100 degrees", aboutZ(-100), Vector3f(0, 0, -1), -1.7453293f},
        // Turned a quarter about y first: forward is -x, the roll about it.
        {"facing -x, +30 degrees", Quaternionf(0, -0.70710678f, 0, 0.70710678f) * aboutZ(30), Vector3f(1, 0, 0), 0.52359878f},
        {"looking straight down", Quaternionf(0.70710678f, 0, 0, 0.70710678f), Vector3f(0, -1, 0), 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ComputeCameraRoll(c.rotation, c.forward), c.roll, 2e-5f) << c.what;
}

// Under a camera turned 30 degrees about its forward axis, a View billboard
// (size 0.5 at the origin, rotation 0) whose renderer forbids roll stays
// upright in the world: its first corner at (-0.25, 0.25); one that allows
// roll turns with the camera: -0.25 camera right + 0.25 camera up.
// Stretched quads never take the roll.
TEST(ParticleViewGeometry, ForbiddenRollKeepsViewBillboardsUprightInTheWorld)
{
    NullDeviceScope scope;
    const float c = 0.8660254f, s = 0.5f;
    struct Case
    {
        const char* what;
        uint8_t allowRoll;
        int32_t alignment;
        Vector3f corner0;
    };
    const Case cases[] = {
        {"roll forbidden", 0, kParticleAlignView, Vector3f(-0.25f, 0.25f, 0)},
        {"roll allowed", 1, kParticleAlignView, Vector3f(-0.25f * (c + s), 0.25f * (c - s), 0)},
        {"roll forbidden, alignment out of range counts as View", 0, 7, Vector3f(-0.25f, 0.25f, 0)},
        {"roll forbidden, world alignment", 0, kParticleAlignWorld, Vector3f(-0.25f, 0.25f, 0)},
    };
    for (const Case& k : cases)
    {
        TestEmitter emitter(1, 0, kParticleRenderBillboard);
        emitter.renderer->GetData().m_AllowRoll = k.allowRoll;
        emitter.renderer->GetData().m_RenderAlignment = k.alignment;
        Prepare({emitter.renderer}, RolledOrthographicView(30.0f));
        ParticlePreparedDraw draw = emitter.renderer->GetPreparedDraw();
        ASSERT_EQ(draw.quads, 1u) << k.what;
        const std::vector<uint8_t> bytes = Written(scope.device, draw, draw.vertexBuffer, draw.vertexOffset, QuadVertexBytes(draw));
        ASSERT_GE(bytes.size(), sizeof(ParticleBillboardVertex)) << k.what;
        ParticleBillboardVertex v;
        std::memcpy(&v, bytes.data(), sizeof(v));
        EXPECT_NEAR(v.position.x, k.corner0.x, 1e-4f) << k.what;
        EXPECT_NEAR(v.position.y, k.corner0.y, 1e-4f) << k.what;
        EXPECT_NEAR(v.position.z, k.corner0.z, 1e-4f) << k.what;
    }
    // A stretched quad draws the same bytes whether roll is allowed or not.
    std::vector<uint8_t> stretched[2];
    for (uint8_t allow = 0; allow < 2; ++allow)
    {
        TestEmitter emitter(1, 0, kParticleRenderStretched);
        emitter.system->GetParticles().velocity[0][0] = 1.0f;
        emitter.renderer->GetData().m_AllowRoll = allow;
        Prepare({emitter.renderer}, RolledOrthographicView(30.0f));
        ParticlePreparedDraw draw = emitter.renderer->GetPreparedDraw();
        stretched[allow] = Written(scope.device, draw, draw.vertexBuffer, draw.vertexOffset, QuadVertexBytes(draw));
        ASSERT_FALSE(stretched[allow].empty());
    }
    EXPECT_TRUE(stretched[0] == stretched[1]);
}

// A stretched particle moving at 10 along x (velocity scale 0.1, length
// scale 2, size 0.5) is 0.1 x |v - camera motion| + 2 x 0.5 long, the
// camera's motion being the view's velocity times the camera velocity
// scale: a camera keeping pace with it collapses the quad.
TEST(ParticleViewGeometry, AStretchedQuadIsLongAsItsMotionRelativeToTheMovingCamera)
{
    NullDeviceScope scope;
    struct Case
    {
        const char* what;
        float cameraVelocity;
        float cameraVelocityScale;
        float length;
    };
    const Case cases[] = {
        {"camera at rest", 0.0f, 1.0f, 2.0f},
        {"camera at half the pace", 5.0f, 1.0f, 1.5f},
        {"camera keeping pace", 10.0f, 1.0f, 0.0f},
        {"camera keeping pace, scale 0", 10.0f, 0.0f, 2.0f},
    };
    for (const Case& k : cases)
    {
        TestEmitter emitter(1, 0, kParticleRenderStretched);
        emitter.system->GetParticles().velocity[0][0] = 10.0f;
        ParticleRendererData& data = emitter.renderer->GetData();
        data.m_VelocityScale = 0.1f;
        data.m_LengthScale = 2.0f;
        data.m_CameraVelocityScale = k.cameraVelocityScale;
        RendererPrepareContext view = OrthographicView();
        view.velocity[0] = k.cameraVelocity;
        Prepare({emitter.renderer}, view);
        ParticlePreparedDraw draw = emitter.renderer->GetPreparedDraw();
        ASSERT_EQ(draw.quads, 1u) << k.what;
        const std::vector<uint8_t> bytes = Written(scope.device, draw, draw.vertexBuffer, draw.vertexOffset, QuadVertexBytes(draw));
        ASSERT_GE(bytes.size(), 4 * sizeof(ParticleBillboardVertex)) << k.what;
        float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
        for (int c = 0; c < 4; ++c)
        {
            ParticleBillboardVertex v;
            std::memcpy(&v, bytes.data() + c * sizeof(v), sizeof(v));
            for (int a = 0; a < 3; ++a)
                lo[a] = std::min(lo[a], (&v.position.x)[a]), hi[a] = std::max(hi[a], (&v.position.x)[a]);
        }
        EXPECT_NEAR(hi[0] - lo[0], k.length, 0.01f * 2.0f) << k.what;
        // Its width is across the motion: 0.5, or nothing once collapsed.
        EXPECT_NEAR(hi[1] - lo[1], k.length > 0.0f ? 0.5f : 0.0f, 1e-3f) << k.what;
    }
}

// Mesh particles under the same rolled camera, View alignment: a mesh
// vertex at (1, 0, 0) of a size 0.5 particle lies at 0.5 x camera right
// when roll is allowed; when forbidden the particle is first turned by
// -30 degrees about its z, so the vertex stays on the world's x axis at
// (0.5, 0, 0), and (0, 1, 0) on its y axis.
TEST(ParticleViewGeometry, ForbiddenRollKeepsViewMeshParticlesUprightInTheWorld)
{
    NullDeviceScope scope;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 0)};
    const uint32_t indices[3] = {0, 1, 2};
    mesh->SetVertices(vertices, 3);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles, kSetIndicesDontValidate);
    const float c = 0.8660254f, s = 0.5f;
    for (uint8_t allow = 0; allow < 2; ++allow)
    {
        TestEmitter emitter(1, 0, kParticleRenderMesh);
        emitter.renderer->GetData().m_AllowRoll = allow;
        emitter.renderer->SetMesh(0, mesh->GetInstanceID());
        Prepare({emitter.renderer}, RolledOrthographicView(30.0f));
        ParticlePreparedDraw draw = emitter.renderer->GetPreparedDraw();
        ASSERT_EQ(draw.vertexCount, 3u) << int(allow);
        const std::vector<uint8_t> bytes = Written(scope.device, draw, draw.vertexBuffer, draw.vertexOffset, uint64_t(draw.stride) * 3);
        ASSERT_EQ(bytes.size(), size_t(draw.stride) * 3);
        Vector3f v0, v1;
        std::memcpy(&v0, bytes.data(), sizeof(v0));
        std::memcpy(&v1, bytes.data() + draw.stride, sizeof(v1));
        const Vector3f want0 = allow ? Vector3f(0.5f * c, 0.5f * s, 0) : Vector3f(0.5f, 0, 0);
        const Vector3f want1 = allow ? Vector3f(-0.5f * s, 0.5f * c, 0) : Vector3f(0, 0.5f, 0);
        EXPECT_NEAR(v0.x, want0.x, 1e-4f) << int(allow);
        EXPECT_NEAR(v0.y, want0.y, 1e-4f) << int(allow);
        EXPECT_NEAR(v1.x, want1.x, 1e-4f) << int(allow);
        EXPECT_NEAR(v1.y, want1.y, 1e-4f) << int(allow);
    }
    DestroySingleObject(mesh);
}

// A mesh whose only sub-mesh is the strip 0, 1, 2, 3 draws as the triangles
// (0, 1, 2) and (2, 1, 3) it makes: two particles write 12 indices, the
// second copy 4 vertices on.
TEST(ParticleViewGeometry, StripMeshesDrawAsTheirTriangles)
{
    NullDeviceScope scope;
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const Vector3f vertices[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
    const uint32_t indices[4] = {0, 1, 2, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(indices, 4, 0, kPrimitiveTriangleStrip, kSetIndicesDontValidate);
    {
        TestEmitter emitter(2, 0, kParticleRenderMesh);
        emitter.renderer->SetMesh(0, mesh->GetInstanceID());
        Prepare({emitter.renderer}, OrthographicView());
        ParticlePreparedDraw draw = emitter.renderer->GetPreparedDraw();
        ASSERT_EQ(draw.vertexCount, 8u);
        ASSERT_EQ(draw.indexCount, 12u);
        const uint32_t size = draw.indices32 ? 4 : 2;
        const std::vector<uint8_t> bytes = Written(scope.device, draw, draw.indexBuffer, draw.indexOffset, uint64_t(size) * 12);
        ASSERT_EQ(bytes.size(), size_t(size) * 12);
        const uint32_t want[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
        for (int i = 0; i < 12; ++i)
        {
            uint32_t index = 0;
            std::memcpy(&index, bytes.data() + size_t(i) * size, size);
            EXPECT_EQ(index, want[i]) << i;
        }
    }
    // Two sub-meshes are refused with the renderer named.
    mesh->SetSubMeshCount(2);
    mesh->SetIndices(indices, 4, 1, kPrimitiveTriangleStrip, kSetIndicesDontValidate);
    {
        TestEmitter emitter(2, 0, kParticleRenderMesh);
        emitter.renderer->SetMesh(0, mesh->GetInstanceID());
        LogCapture log;
        emitter.renderer->RefreshMeshesAndLayout();
        EXPECT_EQ(emitter.renderer->GetCachedMeshCount(), 0);
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, "Particle system meshes will only work with exactly one (1) sub mesh");
        EXPECT_EQ(LogCapture::Entries()[0].instanceID, emitter.renderer->GetInstanceID());
    }
    DestroySingleObject(mesh);
}

namespace
{
// The null device noting the draws, stencil states and main textures the
// particle nodes hand it, in order.
struct DrawRecordingDevice : GfxDeviceNull
{
    struct Draw
    {
        uint64_t vertexChunkOffset, indexChunkOffset;
        bool indexed;
        uint32_t stride;
        int indexFormat;
        std::vector<DrawBuffersRange> ranges;
        size_t order;
    };
    struct Stencil
    {
        bool present;
        GfxStencilState state;
        int reference;
        size_t order;
    };
    std::vector<Draw> draws;
    std::vector<Stencil> stencils;
    std::vector<int32_t> mainTextures;
    size_t events = 0;

    void DrawBatchedDynamicGeometry(const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk, int indexFormat,
                                    uint32_t fence, const DrawBuffersRange* ranges, int count, VertexDeclaration* decl) override
    {
        draws.push_back(Draw{vertexChunk.offset, indexChunk.offset, indexChunk.buffer != nullptr, stride, indexFormat,
                             std::vector<DrawBuffersRange>(ranges, ranges + count), events++});
        GfxDeviceNull::DrawBatchedDynamicGeometry(vertexChunk, stride, indexChunk, indexFormat, fence, ranges, count, decl);
    }
    void SetStencilState(const DeviceStencilState* state, int reference) override
    {
        stencils.push_back(Stencil{state != nullptr, state != nullptr ? state->sourceState : GfxStencilState(), reference, events++});
        GfxDeviceNull::SetStencilState(state, reference);
    }
    void ApplyShaderProperties(const ShaderPropertySheet& sheet) override
    {
        static const FastPropertyName mainTex("_MainTex");
        for (int i = sheet.GetKindBegin(kShaderPropTexture); i < sheet.GetKindEnd(kShaderPropTexture); ++i)
            if (sheet.GetName(i) == mainTex)
                mainTextures.push_back(sheet.GetTextureBinding(i).textureId);
        GfxDeviceNull::ApplyShaderProperties(sheet);
    }
};

// The render nodes culling makes of prepared renderers, one per renderer.
struct NodeQueue
{
    RenderNodeQueue queue;
    explicit NodeQueue(const std::vector<ParticleSystemRenderer*>& renderers)
    {
        queue.nodes.resize_initialized(renderers.size(), RenderNode());
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            RenderNodeContext context;
            context.nodeIndex = uint32_t(i);
            renderers[i]->AddAsRenderNode(queue, context);
        }
    }
    ~NodeQueue()
    {
        for (size_t i = 0; i < queue.nodes.size(); ++i)
            if (queue.nodes[i].cleanup != nullptr)
                queue.nodes[i].cleanup(queue, uint32_t(i));
    }
    // The batch draw of all nodes for one material slot.
    void DrawAll(uint32_t slot)
    {
        std::vector<RenderNodeDrawEntry> entries;
        for (size_t i = 0; i < queue.nodes.size(); ++i)
            entries.push_back(RenderNodeDrawEntry{uint32_t(i), slot});
        queue.nodes[0].drawBatch(queue, entries.data(), int(entries.size()), ~0u, true);
    }
};
}  // namespace

// Billboard nodes of 5 and 40000 particles batch together and draw in one
// call: the first node's chunk of 5, then the second's 16384, 16384 and
// 7232 quads over the one pattern, their base vertices at each node's
// place in the view's buffer and then 65536 vertices on.
TEST(ParticleNodeDrawing, ABatchOfBillboardNodesIsOneCallOverEveryNodesChunks)
{
    DeviceScope<DrawRecordingDevice> scope;
    TestEmitter small(5, -4, kParticleRenderBillboard);
    TestEmitter large(40000, 0, kParticleRenderBillboard);
    Prepare({small.renderer, large.renderer}, OrthographicView());
    const ParticlePreparedDraw a = small.renderer->GetPreparedDraw();
    const ParticlePreparedDraw b = large.renderer->GetPreparedDraw();
    ASSERT_EQ(b.quads, 40000u);
    NodeQueue nodes({small.renderer, large.renderer});
    const RenderNode& first = nodes.queue.nodes[0];
    const RenderNode& second = nodes.queue.nodes[1];
    EXPECT_EQ(first.batchGroup, second.batchGroup) << "equal stream lists batch";
    EXPECT_EQ(first.batchFlags, uint32_t(kRenderNodeBatchDynamic));
    EXPECT_EQ(first.drawBatch, second.drawBatch);

    nodes.DrawAll(0);
    ASSERT_EQ(scope.device.draws.size(), 1u) << "one call for the batch";
    const DrawRecordingDevice::Draw& d = scope.device.draws[0];
    EXPECT_EQ(d.vertexChunkOffset, 0u);
    EXPECT_EQ(d.indexChunkOffset, 0u);
    EXPECT_EQ(d.stride, kParticleBillboardStride);
    EXPECT_EQ(d.indexFormat, int(kIndexFormat16));
    ASSERT_EQ(d.ranges.size(), 4u);
    const uint32_t quads[4] = {5, 16384, 16384, 7232};
    const uint32_t bases[4] = {uint32_t(a.vertexOffset / a.stride), uint32_t(b.vertexOffset / b.stride),
                               uint32_t(b.vertexOffset / b.stride) + 65536, uint32_t(b.vertexOffset / b.stride) + 131072};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(d.ranges[size_t(i)].topology, 0) << i;
        EXPECT_EQ(d.ranges[size_t(i)].firstIndexByte, uint32_t(a.indexOffset)) << "the shared pattern, range " << i;
        EXPECT_EQ(d.ranges[size_t(i)].indexCount, 6 * quads[i]) << i;
        EXPECT_EQ(d.ranges[size_t(i)].vertexCount, 4 * quads[i]) << i;
        EXPECT_EQ(d.ranges[size_t(i)].baseVertex, bases[i]) << i;
    }
    EXPECT_TRUE(scope.device.stencils.empty()) << "no mask interaction, no stencil state";
    EXPECT_TRUE(scope.device.mainTextures.empty()) << "no sprite texture";
}

// The renderer's own "_MaskInteractionEnabled" (-1 when it has none).
float MaskInteractionEnabled(const ParticleSystemRenderer& renderer)
{
    static const FastPropertyName name("_MaskInteractionEnabled");
    const ShaderPropertySheet* sheet = renderer.GetCustomProperties();
    if (sheet != nullptr)
        for (int i = sheet->GetKindBegin(kShaderPropFloat); i < sheet->GetKindEnd(kShaderPropFloat); ++i)
            if (sheet->GetName(i) == name)
                return sheet->GetFloat(i);
    return -1.0f;
}

// Mask interaction 1 and 2 bind their stencil test (compare less-equal or
// greater, stencil not written) with reference 1 before any draw; the
// node's own draw does too; nodes of different interactions do not batch.
TEST(ParticleNodeDrawing, MaskInteractionBindsItsStencilStateBeforeAnyDraw)
{
    DeviceScope<DrawRecordingDevice> scope;
    TestEmitter inside(3, -2, kParticleRenderBillboard);
    TestEmitter outside(3, 2, kParticleRenderBillboard);
    inside.renderer->AwakeFromLoad(0);
    EXPECT_EQ(MaskInteractionEnabled(*inside.renderer), 0.0f) << "loaded without interaction";
    inside.renderer->SetMaskInteraction(1);
    outside.renderer->SetMaskInteraction(2);
    EXPECT_EQ(MaskInteractionEnabled(*inside.renderer), 1.0f);
    EXPECT_EQ(MaskInteractionEnabled(*outside.renderer), 1.0f);
    Prepare({inside.renderer, outside.renderer}, OrthographicView());
    NodeQueue nodes({inside.renderer, outside.renderer});
    EXPECT_NE(nodes.queue.nodes[0].drawBatch, nodes.queue.nodes[1].drawBatch);
    const struct
    {
        uint32_t node;
        uint8_t compare;
    } cases[] = {{0, 4}, {1, 5}};
    for (const auto& c : cases)
    {
        scope.device.draws.clear();
        scope.device.stencils.clear();
        nodes.queue.nodes[c.node].draw(nodes.queue, c.node, ~0u, 0);
        ASSERT_EQ(scope.device.stencils.size(), 1u) << c.node;
        ASSERT_EQ(scope.device.draws.size(), 1u) << c.node;
        const DrawRecordingDevice::Stencil& s = scope.device.stencils[0];
        EXPECT_LT(s.order, scope.device.draws[0].order) << "stencil first";
        ASSERT_TRUE(s.present);
        EXPECT_EQ(s.reference, 1);
        EXPECT_TRUE(s.state.enabled);
        EXPECT_EQ(s.state.readMask, 0xFF);
        EXPECT_EQ(s.state.writeMask, 0);
        EXPECT_EQ(s.state.frontCompare, c.compare);
        EXPECT_EQ(s.state.backCompare, c.compare);
        for (uint8_t op : {s.state.frontPass, s.state.frontFail, s.state.frontDepthFail, s.state.backPass, s.state.backFail, s.state.backDepthFail})
            EXPECT_EQ(op, 0) << "keep";
    }    // No interaction: the test off; an unknown one: no state at all.
    const DeviceStencilState* off = GetSpriteMaskStencilState(scope.device, 0);
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->sourceState.enabled);
    EXPECT_EQ(off->sourceState.writeMask, 0xFF);
    EXPECT_EQ(off->sourceState.frontCompare, 8);
    EXPECT_EQ(GetSpriteMaskStencilState(scope.device, 3), nullptr);
}

// The texture sheet's sprite texture becomes the particles' "_MainTex",
// applied before their draw; it separates batches.
TEST(ParticleNodeDrawing, TheSheetsSpriteTextureIsTheMainTexture)
{
    DeviceScope<DrawRecordingDevice> scope;
    TestEmitter sheet(4, 0, kParticleRenderBillboard);
    TestEmitter plain(4, 3, kParticleRenderBillboard);
    Texture2D* texture = static_cast<Texture2D*>(Object::Produce(nullptr, TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    ASSERT_TRUE(texture->InitTexture(64, 32, kTexFormatRGBA32, 0));
    Sprite* sprite = static_cast<Sprite*>(Object::Produce(nullptr, TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    sprite->GetRenderData().texture.m_InstanceID = texture->GetInstanceID();
    sprite->GetRenderData().textureRect = SpriteRectf{0, 0, 32, 32};
    UVModule& uv = sheet.system->GetModules().m_UVModule;
    uv.enabled = true;
    uv.mode = UVModule::kModeSprites;
    uv.sprites.push_back(UVModuleSpriteData{PPtr<Object>{sprite->GetInstanceID()}});
    Prepare({sheet.renderer, plain.renderer}, OrthographicView());
    NodeQueue nodes({sheet.renderer, plain.renderer});
    EXPECT_NE(nodes.queue.nodes[0].batchGroup, nodes.queue.nodes[1].batchGroup);
    nodes.queue.nodes[0].draw(nodes.queue, 0, ~0u, 0);
    ASSERT_EQ(scope.device.mainTextures.size(), 1u);
    EXPECT_EQ(scope.device.mainTextures[0], int32_t(texture->GetTextureID(false)));
    EXPECT_NE(scope.device.mainTextures[0], 0);
    ASSERT_EQ(scope.device.draws.size(), 1u);
    scope.device.mainTextures.clear();
    nodes.queue.nodes[1].draw(nodes.queue, 1, ~0u, 0);
    EXPECT_TRUE(scope.device.mainTextures.empty());
    uv.sprites.clear();
    DestroySingleObject(sprite);
    DestroySingleObject(texture);
}

// A node's trails are drawn as one strip of its trail vertices, without
// indices; a node whose system had no particles when its view was prepared
// draws no trails, whatever trail vertices its record still names.
TEST(ParticleNodeDrawing, TrailsDrawAsOneStripWithoutIndicesAndNotForANodeWithoutParticles)
{
    DeviceScope<DrawRecordingDevice> scope;
    TestEmitter emitter(4, 0, kParticleRenderBillboard);
    Prepare({emitter.renderer}, OrthographicView());
    ParticlePreparedDraw& d = emitter.renderer->GetPreparedDraw();
    ASSERT_NE(d.vertexBuffer, nullptr);
    EXPECT_EQ(d.particleCount, 4u);
    d.trailStride = 24;
    d.trailVertexOffset = 100;
    d.trailVertexCount = 8;
    {
        NodeQueue nodes({emitter.renderer});
        nodes.DrawAll(1);
        ASSERT_EQ(scope.device.draws.size(), 1u) << "trail vertices of a node with particles are drawn";
        // One strip without indices, from the first whole vertex at the offset.
        ASSERT_EQ(scope.device.draws[0].ranges.size(), 1u);
        const DrawBuffersRange& r = scope.device.draws[0].ranges[0];
        EXPECT_EQ(r.topology, int(kPrimitiveTriangleStrip));
        EXPECT_EQ(r.firstVertex, 5u) << "ceil(100 / 24)";
        EXPECT_EQ(r.vertexCount, 8u);
        EXPECT_EQ(r.indexCount, 0u);
        EXPECT_EQ(r.baseVertex, 0u);
        EXPECT_FALSE(scope.device.draws[0].indexed);
    }
    scope.device.draws.clear();
    d.particleCount = 0;
    NodeQueue nodes({emitter.renderer});
    nodes.DrawAll(1);
    EXPECT_TRUE(scope.device.draws.empty());
}
