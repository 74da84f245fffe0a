// The custom render texture manager: the frame guard, zone slices of volume
// textures, queued updates in dependency order and cube face masks on a
// recording null device; the colour initialisation on the GLES device over
// Mesa's software rasteriser, read back.
#include "Runtime/Utilities/CallbackArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GlesFramebuffers.h"
#include "Runtime/Graphics/CustomRenderTexture.h"
#include "Runtime/Graphics/CustomRenderTextureMaterial.h"
#include "Runtime/Graphics/CustomRenderTextureSort.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderSurfaceRegistry.h"
#include "Runtime/Graphics/RenderTexture.h"
// PlayerSettings.h brings its own colour record; its class registration only.
void RegisterPlayerSettingsClass();
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Utilities/EngineCallbackRegistry.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"

namespace crttest
{
// A texture property the material keeps in its saved properties, as a
// material read from a file does.
void SetCrtMaterialTexture(Material& material, const char* name, int32_t textureInstanceID);

// Registers the render texture, player settings and shader types once for the whole program,
// before the object model starts, and shuts down in the opposite order.
class CrtEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterRenderTextureClass();
        RegisterPlayerSettingsClass();
        RegisterShaderRuntime();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
const testing::Environment* const s_CrtEnvironment = testing::AddGlobalTestEnvironment(new CrtEnvironment);

// One null-geometry draw: its vertex count and where it went.
struct CrtDraw
{
    int vertices;
    // Compared by address to tell which buffer was drawn into. The record does not own the
    // surface, which may be gone once its texture is destroyed.
    RenderSurfaceBase* surface;
    int face;
    int slice;
};

// Notes each draw together with the target, face and slice active at that moment. Tests read the
// manager's work from this list, since a null device leaves no pixels to check.
class CrtRecordingDevice : public GfxDeviceNull
{
public:
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        GfxDeviceNull::DrawNullGeometry(topology, vertexCount, instanceCount);
        draws.push_back(CrtDraw{vertexCount, GetActiveRenderColorSurface(0), GetCurrentCubeFace(), GetCurrentDepthSlice()});
    }
    std::vector<CrtDraw> draws;
};

// Runs the manager on the recording device with generous capabilities. Tests usually settle a
// texture on one frame number, then run the next and examine its draws alone.
class CrtManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The capabilities are global to the process, so they are saved here and restored in
        // TearDown to keep one test's values out of the next.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxRenderTextureSize = 2048;
        caps.has3DTextures = true;
        caps.defaultColorFormat = 8;
        // Sets every usage bit for every format, so no texture is turned down because of its
        // format.
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
        // The registry exists before the first surface is allocated, and TearDown destroys it
        // after the textures and the manager are gone.
        CreateRenderSurfaceRegistry();
        RenderSurfaceBase* color = m_Device.AllocRenderSurface(true);
        RenderSurfaceBase* depth = m_Device.AllocRenderSurface(false);
        color->width = depth->width = 64;
        color->height = depth->height = 64;
        m_Device.SetBackBufferColorDepthSurface(color, depth);
        m_Device.DeallocRenderSurface(color);
        m_Device.DeallocRenderSurface(depth);
        RenderTexture::SetBackBufferActive();
        CreateCustomRenderTextureManager();
    }
    void TearDown() override
    {
        // Moves the active target off the textures before the next line destroys them.
        RenderTexture::SetBackBufferActive();
        m_Textures.clear();
        DestroyCustomRenderTextureManager();
        // Materials are destroyed after the textures that were given them. A test that destroys
        // one early has to take it out of this list.
        for (Material* m : m_Materials)
            DestroyCustomRenderTextureMaterial(m);
        CleanupRenderBufferManager();
        DestroyRenderSurfaceRegistry();
        // The device is a member of the fixture and dies with it, so the global pointers must not
        // outlive this call.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
    }
    // Updated every frame unless `queued`, with its own material.
    CustomRenderTexture* Make(int dimension, int depth, bool queued)
    {
        // The texture is configured, given a material and only then added to the manager. The
        // fixture owns both, and callers may still change fields before the first frame.
        m_Textures.push_back(std::make_unique<CustomRenderTexture>(16, 16, depth, dimension));
        CustomRenderTexture* t = m_Textures.back().get();
        t->updateMode = queued ? 0 : 1;
        // Each texture gets a material of its own, so a property changed for one cannot trigger or
        // redirect another.
        m_Materials.push_back(CreateCustomRenderTextureResourceMaterial("Test/NotLoaded", 0));
        t->SetMaterial(m_Materials.back());
        Manager().AddTexture(t);
        return t;
    }
    static CustomRenderTextureManager& Manager() { return *GetCustomRenderTextureManager(); }
    // Runs a frame that settles initialisation and material changes.
    void Settle(int64_t frame)
    {
        // Frame numbers must differ from the one before, or the manager's guard skips the frame
        // and nothing is settled.
        Manager().UpdateFrame(frame, 0.0f, false);
        m_Device.draws.clear();
        // Initialisation leaves the last target active.
        RenderTexture::SetBackBufferActive();
    }

    // A member by value, so each test starts with an empty draw list.
    CrtRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<std::unique_ptr<CustomRenderTexture>> m_Textures;
    std::vector<Material*> m_Materials;
};

TEST_F(CrtManagerTest, SecondUpdateInAFrameDoesNothingUnlessForced)
{
    CustomRenderTexture* t = Make(kTexDim2D, 1, false);
    Settle(1);
    // Settling may already have counted updates, so the test compares with this value and not with
    // zero.
    const int counted = t->updateCount;

    Manager().UpdateFrame(2, 0.016f, false);
    ASSERT_EQ(m_Device.draws.size(), 1u);
    // Without zones of its own the texture is drawn as one full zone: two triangles, six vertices.
    EXPECT_EQ(m_Device.draws[0].vertices, 6);
    EXPECT_EQ(m_Device.draws[0].surface, t->GetTexture()->GetColorSurface());
    EXPECT_EQ(t->updateCount, counted + 1);

    Manager().UpdateFrame(2, 0.016f, false);
    EXPECT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(t->updateCount, counted + 1);

    // The frame number is still 2, so only the last argument gets this update past the guard.
    Manager().UpdateFrame(2, 0.016f, true);
    EXPECT_EQ(m_Device.draws.size(), 2u);
    EXPECT_EQ(t->updateCount, counted + 2);
    // The target in force before the update is made active again.
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface());

    // The frame step's entry reads the frame from the time manager (none
    // here: frame 0), with the same guard.
    Manager().Update(false);
    // Frame 0 is lower than the 2 run before and still draws, so the guard rejects a repeated
    // number, not an older one.
    EXPECT_EQ(m_Device.draws.size(), 3u);
    Manager().Update(false);
    EXPECT_EQ(m_Device.draws.size(), 3u);
}

TEST_F(CrtManagerTest, DoubleBufferedUpdatesDrawIntoTheOtherBufferEachFrame)
{
    CustomRenderTexture* t = Make(kTexDim2D, 1, false);
    t->doubleBuffered = true;
    Settle(1);
    ASSERT_NE(t->GetSecondBuffer(), nullptr);
    // The surfaces are taken once after settling. The two buffers trade places from frame to
    // frame, so asking again later could give them the other way round.
    RenderSurfaceBase* a = t->GetTexture()->GetColorSurface();
    RenderSurfaceBase* b = t->GetSecondBuffer()->GetColorSurface();
    ASSERT_NE(a, b);
    for (int64_t frame = 2; frame < 6; ++frame)
        Manager().UpdateFrame(frame, 0.0f, false);
    std::vector<RenderSurfaceBase*> targets;
    for (const CrtDraw& d : m_Device.draws)
        targets.push_back(d.surface);
    // Each frame swaps first, so the texture itself keeps what was drawn
    // last and the other buffer is drawn into.
    const std::vector<RenderSurfaceBase*> expected = targets.empty() || targets[0] == a
        ? std::vector<RenderSurfaceBase*>{a, b, a, b} : std::vector<RenderSurfaceBase*>{b, a, b, a};
    // How often settling swapped the buffers is left open, so either one may come first, but the
    // targets must alternate. If nothing was drawn, the comparison fails without the first entry
    // being read.
    EXPECT_EQ(targets, expected);
    EXPECT_NE(t->GetTexture()->GetColorSurface(), targets.back());
}

TEST_F(CrtManagerTest, SecondBufferIsNamedAndMadeOnceThenReplacedWhenTheSizeChanges)
{
    CustomRenderTexture* t = Make(kTexDim2D, 1, true);
    t->SetName("Ripples");
    t->doubleBuffered = true;
    Settle(1);
    ASSERT_NE(t->GetSecondBuffer(), nullptr);
    EXPECT_STREQ(t->GetSecondBuffer()->GetName(), "Ripples_2");
    EXPECT_STREQ(t->GetTexture()->GetName(), "Ripples");
    // Returns the two instance IDs in ascending order, so a swap of the buffers does not look like
    // a change of objects.
    auto ids = [t]() {
        const int32_t a = t->GetTexture()->GetInstanceID(), b = t->GetSecondBuffer()->GetInstanceID();
        return std::make_pair(std::min(a, b), std::max(a, b));
    };
    const std::pair<int32_t, int32_t> made = ids();
    for (int64_t frame = 2; frame < 5; ++frame)
        Settle(frame);
    // Three more frames at the same size must keep the very same two objects.
    EXPECT_EQ(ids(), made);

    t->SetSize(32, 16, 1);
    Settle(5);
    ASSERT_NE(t->GetSecondBuffer(), nullptr);
    // The texture stays; the old second buffer is gone.
    EXPECT_TRUE(ids().first == made.first || ids().second == made.first || ids().first == made.second || ids().second == made.second);
    // Together with the check above, this means one of the two objects survived the resize and the
    // other was replaced.
    EXPECT_NE(ids(), made);
    // Both buffers must have the new size, the kept one included, or the two would no longer match
    // when they are swapped.
    for (RenderTexture* buffer : {t->GetTexture(), t->GetSecondBuffer()})
    {
        EXPECT_EQ(buffer->GetWidth(), 32);
        EXPECT_EQ(buffer->GetHeight(), 16);
        EXPECT_TRUE(buffer->IsCreated());
    }
    EXPECT_STREQ(t->GetSecondBuffer()->GetName(), "Ripples_2");

    // Turning double buffering off lets the second buffer go.
    const int32_t second = t->GetSecondBuffer()->GetInstanceID();
    t->doubleBuffered = false;
    Settle(6);
    EXPECT_EQ(t->GetSecondBuffer(), nullptr);
    // A null from the ID lookup shows that the buffer was destroyed, not merely detached from the
    // texture.
    EXPECT_EQ(Object::IDToPointer(second), nullptr);
}

TEST_F(CrtManagerTest, ObjectsDestroyedElsewhereReadAsGoneAndAreNotDestroyedAgain)
{
    // A script or a scene unload destroys what the texture uses between
    // frames: its buffers are made again, a destroyed material or
    // initialisation texture reads as null (initialisation clears to the
    // colour), and the texture's own clean-up destroys only what is left.
    enum Gone { kTexture, kSecondBuffer, kMaterial, kInitializationTexture };
    // Each round builds a fresh texture, destroys one thing it uses and runs a frame, so the four
    // losses are tested apart from each other.
    for (Gone gone : {kTexture, kSecondBuffer, kMaterial, kInitializationTexture})
    {
        CustomRenderTexture* t = Make(kTexDim2D, 1, false);
        t->doubleBuffered = true;
        RenderTexture* source = RenderTexture::CreateFromCode(kMemBaseObject);
        t->SetInitializationTexture(source);
        // Rounds alternate between frames 1 and 2, so the same number never comes twice in a row
        // and the guard does not interfere.
        Settle(1);
        ASSERT_NE(t->GetSecondBuffer(), nullptr) << gone;
        const int32_t texture = t->GetTexture()->GetInstanceID();
        const int32_t second = t->GetSecondBuffer()->GetInstanceID();
        if (gone == kTexture)
            DestroySingleObject(t->GetTexture());
        else if (gone == kSecondBuffer)
            DestroySingleObject(t->GetSecondBuffer());
        else if (gone == kMaterial)
        {
            DestroyCustomRenderTextureMaterial(t->GetMaterial());
            // Make pushed this material last, so the entry removed is the destroyed one. Left in
            // the list, it would be destroyed a second time in TearDown.
            m_Materials.pop_back();
            EXPECT_EQ(t->GetMaterial(), nullptr);
        }
        else
        {
            DestroySingleObject(source);
            // Marks the source as gone for the clean-up at the end of the round.
            source = nullptr;
            EXPECT_EQ(t->GetInitializationTexture(), nullptr);
        }
        Manager().UpdateFrame(2, 0.016f, false);
        ASSERT_NE(t->GetTexture(), nullptr) << gone;
        ASSERT_NE(t->GetSecondBuffer(), nullptr) << gone;
        EXPECT_TRUE(t->GetTexture()->IsCreated()) << gone;
        EXPECT_TRUE(t->GetSecondBuffer()->IsCreated()) << gone;
        const int32_t nowTexture = t->GetTexture()->GetInstanceID();
        const int32_t nowSecond = t->GetSecondBuffer()->GetInstanceID();
        // If a buffer was destroyed, at least one ID must be new. Otherwise the same two objects
        // must remain, in either order because the frame may have swapped them.
        if (gone == kTexture || gone == kSecondBuffer)
            EXPECT_TRUE(nowTexture != texture || nowSecond != second) << gone;
        else
            EXPECT_TRUE((nowTexture == texture && nowSecond == second) || (nowTexture == second && nowSecond == texture)) << gone;
        // Destroying the texture must take both of its buffers with it, including any that were
        // remade after the loss.
        m_Textures.pop_back();
        EXPECT_EQ(Object::IDToPointer(nowTexture), nullptr) << gone;
        EXPECT_EQ(Object::IDToPointer(nowSecond), nullptr) << gone;
        // The initialisation texture does not belong to the custom render texture, so the test
        // destroys it unless this round already did.
        if (source != nullptr)
            DestroySingleObject(source);
    }
}

TEST_F(CrtManagerTest, AChangedMaterialPropertyQueuesOneUpdate)
{
    CustomRenderTexture* t = Make(kTexDim2D, 1, true);
    Settle(1);
    Settle(2);
    // Two settled frames come first, and the unchanged count after a third shows that a queued
    // texture does not update by itself.
    const int settled = t->updateCount;
    Settle(3);
    EXPECT_EQ(t->updateCount, settled);
    // Changes a saved property of the material, and with it the checksum that the manager compares
    // against materialHash.
    SetCrtMaterialTexture(*m_Materials.back(), "_Input", t->GetTexture()->GetInstanceID());
    Settle(4);
    EXPECT_EQ(t->updateCount, settled + 1);
    Settle(5);
    EXPECT_EQ(t->updateCount, settled + 1);
    // The stored hash has caught up with the material, which is why the fifth frame queued nothing
    // more.
    EXPECT_EQ(t->materialHash, ComputeCustomRenderTextureMaterialCRC(*m_Materials.back()));
}

TEST_F(CrtManagerTest, ZonesDrawInBatchesOfSixVerticesPerZone)
{
    CustomRenderTexture* t = Make(kTexDim2D, 1, false);
    // The three lists run in parallel, one entry per zone, and have to stay the same length.
    for (int i = 0; i < 20; ++i)
    {
        t->zoneCenters.push_back(ShaderVector4f{0.5f, 0.5f, 0.0f, 0.0f});
        t->zoneSizesAndRotations.push_back(ShaderVector4f{0.1f, 0.1f, 0.0f, 0.0f});
        t->zonePrimitiveIDs.push_back(static_cast<float>(i));
    }
    // The last batch asks for more zones than are left: only those are drawn.
    t->zoneBatches = {{-1, 16, false}, {-1, 3, false}, {-1, 5, false}};
    Settle(1);
    Manager().UpdateFrame(2, 0.0f, false);
    ASSERT_EQ(m_Device.draws.size(), 3u);
    // At six vertices per zone, 16 zones give 96 and 3 give 18. That uses 19 of the 20, so the
    // batch asking for 5 draws the one left, 6 vertices.
    EXPECT_EQ(m_Device.draws[0].vertices, 96);
    EXPECT_EQ(m_Device.draws[1].vertices, 18);
    EXPECT_EQ(m_Device.draws[2].vertices, 6);
}

TEST_F(CrtManagerTest, VolumeZonesDrawOnlyTheSlicesTheyCover)
{
    struct Case
    {
        // Position and extent of the zone along the depth axis, in normalised units where 1 is the
        // whole volume.
        float centreZ, sizeZ;
        std::vector<int> slices;
    };
    // Depth 4 in normalised space: start = (c - s/2) * 4, end = start + s * 4.
    const Case cases[] = {
        {0.5f, 0.5f, {1, 2}},
        {2.0f, 0.5f, {}},   // wholly past the last slice
        {-1.0f, 0.5f, {}},  // wholly before the first
        {0.5f, 4.0f, {0, 1, 2, 3}},
    };
    int64_t frame = 1;
    // For centre 0.5 and size 0.5, start is (0.5 - 0.25) * 4 = 1 and end is 1 + 2 = 3, which
    // covers slices 1 and 2. Centre 2 gives 7 to 9 and centre -1 gives -5 to -3, both outside.
    // Size 4 gives -6 to 10, cut to slices 0 to 3.
    for (const Case& c : cases)
    {
        CustomRenderTexture* t = Make(kTexDim3D, 4, false);
        t->zoneCenters = {ShaderVector4f{0.5f, 0.5f, c.centreZ, 0.0f}};
        t->zoneSizesAndRotations = {ShaderVector4f{1.0f, 1.0f, c.sizeZ, 0.0f}};
        t->zonePrimitiveIDs = {0.0f};
        t->zoneBatches = {{-1, 1, false}};
        Settle(frame++);
        const int counted = t->updateCount;
        Manager().UpdateFrame(frame++, 0.0f, false);
        std::vector<int> slices;
        // Keeps only draws into this texture's own surface, so any other draw of the frame does
        // not count as a slice.
        for (const CrtDraw& d : m_Device.draws)
            if (d.surface == t->GetTexture()->GetColorSurface())
                slices.push_back(d.slice);
        EXPECT_EQ(slices, c.slices) << "centre " << c.centreZ << " size " << c.sizeZ;
        // The update is counted even when the zone covers no slice and nothing is drawn.
        EXPECT_EQ(t->updateCount, counted + 1) << "centre " << c.centreZ;
        m_Device.draws.clear();
        // The texture updates every frame, so it has to go before the next case or its draws would
        // mix with that case's.
        m_Textures.clear();
    }
}

TEST_F(CrtManagerTest, TextureQueuedThreeTimesUpdatesThreeTimesAfterWhatItReads)
{
    // Both textures are in queued mode, so what is drawn after settling comes from the requests
    // made below.
    CustomRenderTexture* source = Make(kTexDim2D, 1, true);
    CustomRenderTexture* reader = Make(kTexDim2D, 1, true);
    Settle(1);
    SetCrtMaterialTexture(*reader->GetMaterial(), "_Input", source->GetTexture()->GetInstanceID());
    // The new link is known: the property change queues no update of its own.
    reader->RefreshDependencies();
    const int readerBefore = reader->updateCount;
    const int sourceBefore = source->updateCount;

    // The reader is asked for twice, then the source once, then the reader once more, so the
    // request order differs from the order the dependency demands.
    Manager().QueueUpdate(reader, 2);
    Manager().QueueUpdate(source, 1);
    Manager().QueueUpdate(reader, 1);
    Manager().UpdateFrame(2, 0.0f, false);

    std::vector<RenderSurfaceBase*> order;
    for (const CrtDraw& d : m_Device.draws)
        order.push_back(d.surface);
    RenderSurfaceBase* s = source->GetTexture()->GetColorSurface();
    RenderSurfaceBase* r = reader->GetTexture()->GetColorSurface();
    // The source is drawn first although it was queued second, and the reader's separate requests
    // add up to 2 + 1 = 3 draws after it.
    EXPECT_EQ(order, (std::vector<RenderSurfaceBase*>{s, r, r, r}));
    EXPECT_EQ(reader->updateCount, readerBefore + 3);
    EXPECT_EQ(source->updateCount, sourceBefore + 1);

    // The queue is emptied by the frame.
    m_Device.draws.clear();
    Manager().UpdateFrame(3, 0.0f, false);
    EXPECT_TRUE(m_Device.draws.empty());
}

TEST_F(CrtManagerTest, CubeDrawsOnlyTheFacesInItsMask)
{
    struct Case
    {
        // Bit n stands for face n: 0x24 is binary 100100, which selects faces 2 and 5, and 0x3F
        // selects all six.
        uint32_t mask;
        std::vector<int> faces;
    };
    const Case cases[] = {{0u, {}}, {0x24u, {2, 5}}, {0x3Fu, {0, 1, 2, 3, 4, 5}}};
    int64_t frame = 1;
    for (const Case& c : cases)
    {
        CustomRenderTexture* t = Make(kTexDimCUBE, 1, false);
        t->cubeFaceMask = c.mask;
        Settle(frame++);
        const int counted = t->updateCount;
        Manager().UpdateFrame(frame++, 0.0f, false);
        std::vector<int> faces;
        for (const CrtDraw& d : m_Device.draws)
            faces.push_back(d.face);
        EXPECT_EQ(faces, c.faces) << "mask " << c.mask;
        // An empty mask draws nothing but still counts as an update.
        EXPECT_EQ(t->updateCount, counted + 1);
        m_Device.draws.clear();
        m_Textures.clear();
    }
}

TEST_F(CrtManagerTest, RecreatedResourcesInitialiseAndUpdateEveryTextureAgain)
{
    // In queued mode with no request made, so the draw in frame 2 can only be due to the recreated
    // resources.
    CustomRenderTexture* t = Make(kTexDim2D, 1, true);
    Settle(1);
    const int counted = t->updateCount;
    const DeviceDepthState* before = Manager().GetDepthState();
    ASSERT_NE(before, nullptr);
    Manager().OnGraphicsResourcesRecreated();
    EXPECT_NE(Manager().GetBlitCopyMaterial(), nullptr);
    Manager().UpdateFrame(2, 0.0f, false);
    EXPECT_EQ(m_Device.draws.size(), 1u);
    EXPECT_EQ(t->updateCount, counted + 1);
}

// The device's re-creation list reaches the manager: flag 1 (render
// textures) makes its resources again and queues every texture once; the
// texture flag alone leaves them be.
TEST_F(CrtManagerTest, DeviceReloadOfRenderTexturesRecreatesTheManagersResources)
{
    struct Case
    {
        uint32_t flags;
        bool recreates;
    };
    // Flag 5 is 1 and 4 together: the render texture bit must work in combination as well as
    // alone.
    const Case cases[] = {{1, true}, {4, false}, {5, true}};
    int64_t frame = 1;
    CustomRenderTexture* t = Make(kTexDim2D, 1, true);
    Settle(frame++);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // The resources are released first, so a copy material found after the reload must have
        // been made by it.
        Manager().ReleaseResources();
        ASSERT_EQ(Manager().GetBlitCopyMaterial(), nullptr);
        const int counted = t->updateCount;
        m_Device.ReloadResources(c.flags);
        EXPECT_EQ(Manager().GetBlitCopyMaterial() != nullptr, c.recreates);
        // Whatever the reload itself may draw is dropped, leaving only the draws of the frame that
        // follows.
        m_Device.draws.clear();
        Manager().UpdateFrame(frame++, 0.0f, false);
        EXPECT_EQ(m_Device.draws.size(), c.recreates ? 1u : 0u);
        EXPECT_EQ(t->updateCount, counted + (c.recreates ? 1 : 0));
        RenderTexture::SetBackBufferActive();
    }
    // A destroyed manager leaves the list; a new one joins it once.
    const uint32_t registered = GetGfxResourcesRecreatedCallbacks().GetNumRegistered();
    m_Textures.clear();
    // Destroying and creating the manager must change the callback count by exactly one each way;
    // a leftover entry would point to a manager that is gone.
    DestroyCustomRenderTextureManager();
    EXPECT_EQ(GetGfxResourcesRecreatedCallbacks().GetNumRegistered(), registered - 1);
    CreateCustomRenderTextureManager();
    EXPECT_EQ(GetGfxResourcesRecreatedCallbacks().GetNumRegistered(), registered);
}

TEST_F(CrtManagerTest, CopyMaterialGoesBeforeTheObjectsAndIsNeverDestroyedTwice)
{
    Settle(1);
    // The material is tracked by instance ID, because its pointer can no longer be used once the
    // object is destroyed, while the ID lookup then gives null.
    const int32_t first = GetCustomRenderTextureMaterialID(Manager().GetBlitCopyMaterial());
    ASSERT_NE(Object::IDToPointer(first), nullptr);
    // Shutdown announces the destruction of every object: the manager lets
    // its material go then, and makes a new one at its next update.
    GetEngineCallbackRegistry().beforeObjectsDestroyed.Invoke();
    EXPECT_EQ(Object::IDToPointer(first), nullptr);
    EXPECT_EQ(Manager().GetBlitCopyMaterial(), nullptr);
    // An ordinary frame is enough for the manager to make the material again; no explicit request
    // is needed.
    Settle(2);
    const int32_t second = GetCustomRenderTextureMaterialID(Manager().GetBlitCopyMaterial());
    ASSERT_NE(Object::IDToPointer(second), nullptr);
    EXPECT_NE(second, first);

    // Destroyed by someone else, as destroying every remaining object does:
    // the manager sees it gone and its own destruction leaves it alone.
    DestroySingleObject(Object::IDToPointer(second));
    EXPECT_EQ(Manager().GetBlitCopyMaterial(), nullptr);
    // TearDown calls this again after the test, so destroying a manager that is already gone must
    // be harmless.
    DestroyCustomRenderTextureManager();
    EXPECT_EQ(GetCustomRenderTextureManager(), nullptr);
}

TEST_F(CrtManagerTest, DependencySortPutsIndependentTexturesFirstAndReadersAfterWhatTheyRead)
{
    CustomRenderTexture* a = Make(kTexDim2D, 1, true);
    CustomRenderTexture* b = Make(kTexDim2D, 1, true);
    CustomRenderTexture* c = Make(kTexDim2D, 1, true);
    CustomRenderTexture* d = Make(kTexDim2D, 1, true);
    CustomRenderTexture* e = Make(kTexDim2D, 1, true);
    // The links below are made from the textures' instance IDs, so a frame has to create those
    // textures first.
    Settle(1);
    const auto reads = [](CustomRenderTexture* reader, CustomRenderTexture* source, const char* property) {
        SetCrtMaterialTexture(*reader->GetMaterial(), property, source->GetTexture()->GetInstanceID());
    };
    // The links form two chains that share a: c reads b, which reads a, and e reads both a and d.
    // Only a and d depend on nothing.
    reads(b, a, "_A");
    reads(c, b, "_B");
    reads(e, a, "_A");
    reads(e, d, "_D");

    std::vector<CustomRenderTexture*> list{c, e, d, b, a};
    SortCustomRenderTexturesByDependency(list);
    // The independent d and a lead in their list order. Then e and b have their sources ready,
    // again in list order, and c follows b.
    EXPECT_EQ(list, (std::vector<CustomRenderTexture*>{d, a, e, b, c}));
    // Already ordered lists stay as they are; one entry listed twice does
    // not wait for itself.
    SortCustomRenderTexturesByDependency(list);
    EXPECT_EQ(list, (std::vector<CustomRenderTexture*>{d, a, e, b, c}));
    std::vector<CustomRenderTexture*> twice{b, a, b};
    SortCustomRenderTexturesByDependency(twice);
    // Both entries of b come after a, and the duplicate is kept, so a texture queued twice is
    // still updated twice.
    EXPECT_EQ(twice, (std::vector<CustomRenderTexture*>{a, b, b}));

    // A cycle (d and a read each other) is cut on the cycle, not at the
    // first entry: e, which reads both, still comes after them.
    reads(a, d, "_D");
    reads(d, a, "_A");
    std::vector<CustomRenderTexture*> cycle{e, a, d};
    SortCustomRenderTexturesByDependency(cycle);
    // Of the two on the cycle, a stands first in the list and is let through first; d then
    // follows, and e last.
    EXPECT_EQ(cycle, (std::vector<CustomRenderTexture*>{a, d, e}));
}

// ---- on the GLES device ----

class CrtOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        // If the device cannot be created, SetUp stops here before the registry and the manager
        // are built on it.
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        CreateRenderSurfaceRegistry();
        GetRenderTextureCaps() = RenderTextureCaps();
        GetRenderTextureEnvironment() = RenderTextureEnvironment();
        CreateCustomRenderTextureManager();
    }
    void TearDown() override
    {
        // Takes down what SetUp built in reverse: the textures go before the manager and registry,
        // and the device last, since the others release their resources through it.
        RenderTexture::SetBackBufferActive();
        m_Textures.clear();
        DestroyCustomRenderTextureManager();
        DestroyRenderSurfaceRegistry();
        m_Gles.Destroy();
        m_Device = nullptr;
        GetRenderTextureCaps() = RenderTextureCaps();
    }
    // Reads one texel of a surface as RGBA bytes, red in the lowest byte of the result on a
    // little-endian machine.
    uint32_t Pixel(RenderSurfaceBase* surface, int x, int y)
    {
        GlesFunctionTable& gl = m_Device->GetFunctionTable();
        // Work the device may still hold has to reach GL before the direct read below, or the read
        // could return older contents.
        m_Device->FinishCommands();
        BindGlFramebuffer(gl, 1, m_Device->GetFramebufferCache()->GetColorFramebuffer(surface));
        uint32_t pixel = 0;
        gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &pixel);
        return pixel;
    }
    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<std::unique_ptr<CustomRenderTexture>> m_Textures;
};

TEST_F(CrtOnGles, WithoutMaterialOrTextureBothBuffersAreClearedToTheColour)
{
    // The first round covers a single buffer and the second a pair. Neither texture has a material
    // or an initialisation texture, so the colour is the only source of its contents.
    for (bool doubleBuffered : {false, true})
    {
        m_Textures.push_back(std::make_unique<CustomRenderTexture>(32, 32, 1, kTexDim2D));
        CustomRenderTexture* t = m_Textures.back().get();
        t->doubleBuffered = doubleBuffered;
        t->initializationColor = GfxColor(0.0f, 1.0f, 0.0f, 1.0f);
        GetCustomRenderTextureManager()->AddTexture(t);
        // The rounds use frames 1 and 2, because the manager would skip a second update under the
        // same number.
        GetCustomRenderTextureManager()->UpdateFrame(doubleBuffered ? 2 : 1, 0.0f, false);
        ASSERT_NE(t->GetTexture(), nullptr);
        ASSERT_TRUE(t->GetTexture()->IsCreated());
        // Opaque green: red 0 in the lowest byte, then green FF, blue 0 and alpha FF. Opposite
        // corners are read to show that the clear reached the whole 32 x 32 surface.
        EXPECT_EQ(Pixel(t->GetTexture()->GetColorSurface(), 0, 0), 0xFF00FF00u) << doubleBuffered;
        EXPECT_EQ(Pixel(t->GetTexture()->GetColorSurface(), 31, 31), 0xFF00FF00u) << doubleBuffered;
        if (doubleBuffered)
        {
            // The second buffer must hold the colour too, since a swap would otherwise bring
            // uncleared contents to the front.
            ASSERT_NE(t->GetSecondBuffer(), nullptr);
            EXPECT_EQ(Pixel(t->GetSecondBuffer()->GetColorSurface(), 16, 16), 0xFF00FF00u);
        }
    }
}
}  // namespace crttest
