/*
 * Sends mesh draws through DrawMeshForScripting and checks the renderer, the list entry and the
 * render node that come out. A request without a camera ID lands in the scene's shared list, one
 * with an ID in that camera's own list, and either list refuses draws while it is locked. Both
 * kinds of list are global, so the fixture empties them after each test and then destroys the mesh
 * it supplied. The later tests turn a renderer into a render node with AddAsRenderNode, and the
 * last one also runs the node's draw and cleanup callbacks on a device that records the ranges.
 * Property sheets are checked for when they are copied, cloned or left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
class IntermediateRendererEnvironment : public testing::Environment
{
public:
    // Runs once before the first test. The types are registered before the object model is
    // initialised, and the device is set last.
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterMeshClass();
        // Nodes take the default material for an unknown one.
        RegisterShaderRuntime();
        InitializeObjectModel();
        InitializeObjectModelGraphics();
        // Sets the four low component bits for every vertex format, since no real device fills in
        // the caps here.
        for (uint32_t& mask : GetGraphicsCaps().vertexFormatComponents)
            mask = 0xF;
        m_Device = new GfxDeviceNull();
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The global device is cleared before the delete, so it never points at a freed device.
        SetGfxDevice(nullptr);
        delete m_Device;
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }

private:
    GfxDeviceNull* m_Device = nullptr;
};
// The initializer does the work: it runs before main, so the environment is registered by the time
// the tests start. Google Test takes ownership and deletes the environment, and the variable
// itself is not read.
[[maybe_unused]] testing::Environment* const s_IntermediateEnvironment =
    testing::AddGlobalTestEnvironment(new IntermediateRendererEnvironment);

// Compared as a whole string, so the wording and the line breaks must match the logged error
// exactly.
const char* const kDrawAfterCulling =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called "
    "Graphics.DrawMesh.\nSolution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.";

FastPropertyName IntermediateTestName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

class IntermediateRenderers_ : public testing::Test
{
protected:
    void TearDown() override
    {
        // The lists are emptied first so that no renderer outlives the mesh it draws. Anything
        // left in them would also show up in the node counts of the next test.
        ClearGlobalIntermediateRenderers();
        ClearAllCameraIntermediateRenderers();
        if (m_Mesh != nullptr)
            DestroySingleObject(m_Mesh);
    }
    // Two sub-meshes: a triangle each, the second one further along x.
    Mesh& TwoPartMesh()
    {
        // The fixture keeps only the latest mesh, so call this at most once per test; a second
        // call would lose the first mesh without destroying it.
        m_Mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        const Vector3f p[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {4, 0, 0}, {5, 0, 0}, {4, 1, 0}};
        m_Mesh->SetVertices(p, 6);
        // The count is set before the indices, because sub-mesh 1 has to exist when it is filled
        // below.
        m_Mesh->SetSubMeshCount(2);
        const uint32_t a[3] = {0, 1, 2};
        // Both index lists count from the start of the shared vertex array, so the second triangle
        // is 3, 4, 5 and not 0, 1, 2 again.
        const uint32_t b[3] = {3, 4, 5};
        EXPECT_TRUE(m_Mesh->SetIndices(a, 3, 0, kPrimitiveTriangles, 0));
        EXPECT_TRUE(m_Mesh->SetIndices(b, 3, 1, kPrimitiveTriangles, 0));
        return *m_Mesh;
    }
    // No material with ID 77 is made here. The renderer still reports 77, while its node falls
    // back to the default material.
    static MeshDrawRequest Request(Mesh* mesh)
    {
        MeshDrawRequest r;
        r.mesh = mesh;
        r.matrix.SetIdentity();
        r.materialID = 77;
        return r;
    }
    // Null unless TwoPartMesh has run. A test that destroys the mesh itself must set this back to
    // null, or the teardown would destroy it a second time.
    Mesh* m_Mesh = nullptr;
};

TEST_F(IntermediateRenderers_, DrawSettingsAreClampedAndLandInTheRightList)
{
    Mesh& mesh = TwoPartMesh();
    struct Case
    {
        int subMesh, layer;
        int expectedSubMesh;
        uint32_t expectedLayer;
    };
    // A value out of range becomes 0, not the nearest valid one. With two sub-meshes, index 5
    // gives 0 rather than 1, and layer 40 gives 0 rather than 31; negative values give 0 too.
    // Layer 31 is the highest that is kept.
    const Case cases[] = {{1, 3, 1, 3}, {5, 40, 0, 0}, {-1, -2, 0, 0}, {0, 31, 0, 31}};
    RendererScene& scene = GetRendererScene();
    for (const Case& c : cases)
    {
        MeshDrawRequest r = Request(&mesh);
        r.subMeshIndex = c.subMesh;
        r.layer = c.layer;
        MeshIntermediateRenderer* renderer = DrawMeshForScripting(r);
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->GetSubMeshIndex(), c.expectedSubMesh) << c.subMesh;
        EXPECT_EQ(renderer->GetLayer(), c.expectedLayer) << c.layer;
        // A new draw is appended, so its node is the last one in the list.
        const RendererSceneNode& node = scene.GetIntermediateNodes()[scene.GetIntermediateNodeCount() - 1];
        EXPECT_EQ(node.renderer, renderer);
        EXPECT_EQ(node.layer, int32_t(c.expectedLayer));
        // The handle of an intermediate node has the top bit set and nothing else, whichever draw
        // it belongs to.
        EXPECT_EQ(node.sceneHandle, uint64_t(1) << 63);
        EXPECT_EQ(node.GetCastShadowsMode(), 1u) << "cast-shadows mode on";
    }
    EXPECT_EQ(scene.GetIntermediateNodeCount(), 4);

    // With a camera the draw goes to that camera's list only.
    MeshDrawRequest forCamera = Request(&mesh);
    forCamera.cameraID = 4242;
    DrawMeshForScripting(forCamera);
    EXPECT_EQ(scene.GetIntermediateNodeCount(), 4);
    ASSERT_NE(FindCameraIntermediateRenderers(4242), nullptr);
    EXPECT_EQ(FindCameraIntermediateRenderers(4242)->GetCount(), 1u);
    EXPECT_EQ(FindCameraIntermediateRenderers(4243), nullptr);

    // Clearing destroys every renderer (the sanitizers see a leak or a
    // double free) and empties both arrays.
    ClearGlobalIntermediateRenderers();
    EXPECT_EQ(scene.GetIntermediateNodeCount(), 0);
    IntermediateRenderers& own = GetCameraIntermediateRenderers(4242);
    // Clear empties the camera's list but leaves it registered. Only the removal below makes the
    // lookup return null.
    own.Clear(0);
    EXPECT_EQ(own.GetCount(), 0u);
    RemoveCameraIntermediateRenderers(4242);
    EXPECT_EQ(FindCameraIntermediateRenderers(4242), nullptr);
    EXPECT_NE(DrawMeshForScripting(Request(&mesh)), nullptr);
}

// The transform type sorts the matrix by its scale: 0 for none, 1 for the same scale on all axes,
// 2 for differing scales.
TEST_F(IntermediateRenderers_, BoundsTransformAndShadowFlagsFollowTheDraw)
{
    Mesh& mesh = TwoPartMesh();
    MeshDrawRequest r = Request(&mesh);
    r.matrix.SetIdentity();
    // The matrix is stored by columns: element 0 scales x and element 12 moves along x. The world
    // centre therefore becomes 10 + 2 * centre, while the extent is only doubled, as a move does
    // not change a size.
    r.matrix.m_Data[0] = 2.0f;  // non-uniform scale along x
    r.matrix.m_Data[12] = 10.0f;
    r.castShadows = 2;
    r.receiveShadows = false;
    MeshIntermediateRenderer* scaled = DrawMeshForScripting(r);
    ASSERT_NE(scaled, nullptr);
    const RendererTransformInfo& info = scaled->GetTransformInfoRaw();
    EXPECT_EQ(info.transformType, 2);
    EXPECT_FLOAT_EQ(info.worldAABB.center.x, 10.0f + 2.0f * mesh.GetBounds().center.x);
    EXPECT_FLOAT_EQ(info.worldAABB.extent.x, 2.0f * mesh.GetBounds().extent.x);
    EXPECT_EQ(scaled->GetCastShadows(), 2);
    EXPECT_FALSE(scaled->GetReceiveShadows());
    EXPECT_TRUE(scaled->IsVisibleFlagSet());
    EXPECT_EQ(scaled->GetMotionVectors(), 0);

    MeshDrawRequest uniform = Request(&mesh);
    // Elements 0, 5 and 10 are the diagonal, so all three axes get the same scale of 3.
    for (int i : {0, 5, 10})
        uniform.matrix.m_Data[i] = 3.0f;
    EXPECT_EQ(DrawMeshForScripting(uniform)->GetTransformInfoRaw().transformType, 1);
    EXPECT_EQ(DrawMeshForScripting(Request(&mesh))->GetTransformInfoRaw().transformType, 0);

    // Without a mesh, and with bounds that are not finite, the bounds are empty.
    IntermediateRenderer plain;
    const float inf = std::numeric_limits<float>::infinity();
    Matrix4x4f identity;
    identity.SetIdentity();
    // One infinite coordinate is enough to empty the whole box: the finite extent of 1 is dropped
    // along with the centre.
    plain.Initialize(identity, AABB{Vector3f(0, inf, 0), Vector3f(1, 1, 1)}, 5, 2, 0, true);
    EXPECT_TRUE(plain.GetTransformInfoRaw().worldAABB == (AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)}));
    // A draw without a mesh is still accepted and makes a renderer; only its bounds are empty.
    EXPECT_EQ(DrawMeshForScripting(Request(nullptr))->GetTransformInfoRaw().localAABB.extent.x, 0.0f);
}

TEST_F(IntermediateRenderers_, DrawsWhileTheSceneIsCulledAreRefusedWithTheError)
{
    Mesh& mesh = TwoPartMesh();
    RendererScene& scene = GetRendererScene();
    // Must exist before the refused draws, as it collects the errors they log.
    LogCapture log;
    // True raises the scene's iteration depth and false lowers it again. The two calls must be
    // paired, or the shared list would go on refusing draws in later tests.
    RendererScene::ChangeIterationDepth(scene, true);
    EXPECT_EQ(DrawMeshForScripting(Request(&mesh)), nullptr);
    EXPECT_EQ(DrawMeshForScripting(Request(&mesh)), nullptr);
    // A camera's own list is never locked.
    MeshDrawRequest forCamera = Request(&mesh);
    forCamera.cameraID = 9;
    EXPECT_NE(DrawMeshForScripting(forCamera), nullptr);
    RendererScene::ChangeIterationDepth(scene, false);
    EXPECT_EQ(scene.GetIntermediateNodeCount(), 0);
    // Two refused draws give two entries, so a repeated error is not swallowed, and the accepted
    // camera draw adds none.
    ASSERT_EQ(LogCapture::Entries().size(), 2u);
    for (const CapturedLog& entry : LogCapture::Entries())
    {
        EXPECT_EQ(entry.message, kDrawAfterCulling);
        // Masked because the mode may carry other bits beside the error bit.
        EXPECT_EQ(entry.mode & kError, kError);
    }
    EXPECT_NE(DrawMeshForScripting(Request(&mesh)), nullptr);
    EXPECT_EQ(scene.GetIntermediateNodeCount(), 1);

    // A camera's own list refuses the same way while it is locked.
    IntermediateRenderers& own = GetCameraIntermediateRenderers(9);
    own.Lock();
    EXPECT_EQ(DrawMeshForScripting(forCamera), nullptr);
    own.Unlock();
    // The single entry is the draw accepted earlier, while the scene was locked; the refused one
    // added nothing.
    EXPECT_EQ(own.GetCount(), 1u);
    EXPECT_EQ(LogCapture::Entries().size(), 3u);
}

TEST_F(IntermediateRenderers_, PropertyBlockIsCopiedOnlyWhenItsContentDiffers)
{
    Mesh& mesh = TwoPartMesh();
    // The sheet is reference counted. The test holds the first reference and gives it back with
    // Release at the end.
    ShaderPropertySheet* block = ZERUZ_NEW(ShaderPropertySheet, kMemShader, kMemShader);
    block->SetFloat(IntermediateTestName("_Fade"), 0, 0.25f);
    MeshDrawRequest r = Request(&mesh);
    r.properties = block;
    MeshIntermediateRenderer* renderer = DrawMeshForScripting(r);
    ASSERT_NE(renderer, nullptr);
    ShaderPropertySheet* copied = renderer->GetCustomProperties();
    ASSERT_NE(copied, nullptr);
    // The renderer keeps a sheet of its own, so later changes to the caller's block do not reach a
    // draw already queued.
    EXPECT_NE(copied, block);
    EXPECT_EQ(copied->GetFloat(copied->FindPropertyOfKind(IntermediateTestName("_Fade"), kShaderPropFloat)), 0.25f);

    // Same content: the renderer's sheet is left alone (no write, so a value
    // poked into it survives).
    const int index = copied->FindPropertyOfKind(IntermediateTestName("_Fade"), kShaderPropFloat);
    // The renderer's sheet now holds 0.5 and the block 0.25, yet the call below copies nothing.
    // The comparison therefore does not look at the live values, and a direct write like this one
    // goes unnoticed.
    copied->SetFloat(IntermediateTestName("_Fade"), 0, 0.5f);
    renderer->SetPropertyBlock(*block);
    EXPECT_EQ(renderer->GetCustomProperties(), copied);
    EXPECT_EQ(copied->GetFloat(index), 0.5f);

    // Different content: copied over.
    block->SetFloat(IntermediateTestName("_Fade"), 0, 0.75f);
    // The hash is brought up to date after the change, so that SetPropertyBlock sees different
    // content.
    block->ComputeHash();
    renderer->SetPropertyBlock(*block);
    EXPECT_EQ(copied->GetFloat(index), 0.75f);
    block->Release();
}

TEST_F(IntermediateRenderers_, WritableSheetClonesSharedSheetsAndMakesMissingOnes)
{
    ShaderPropertySheet* sheet = nullptr;
    // The function takes the pointer by reference: it fills a null one with a new empty sheet and
    // replaces a shared one with a clone. Callers must go on with the pointer as updated.
    ShaderPropertySheet* made = GetWritablePropertySheet(sheet, kMemTempJobAlloc);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRefCount(), 1);
    EXPECT_EQ(made->GetPropertyCount(), 0);
    EXPECT_EQ(GetWritablePropertySheet(sheet, kMemTempJobAlloc), made) << "sole owner: kept";

    made->SetFloat(IntermediateTestName("_Shared"), 0, 3.0f);
    made->AddRef();  // someone else holds it now
    ShaderPropertySheet* other = made;
    ShaderPropertySheet* clone = GetWritablePropertySheet(sheet, kMemTempJobAlloc);
    EXPECT_NE(clone, other);
    EXPECT_EQ(sheet, clone);
    // Cloning gives up the reference the slot held on the old sheet, so its count falls from 2 to
    // 1 and only the other holder is left.
    EXPECT_EQ(other->GetRefCount(), 1);
    EXPECT_EQ(clone->GetFloat(clone->FindPropertyOfKind(IntermediateTestName("_Shared"), kShaderPropFloat)), 3.0f);
    other->Release();
    clone->Release();
}

TEST_F(IntermediateRenderers_, NodesCarryOneMaterialNoProbesAndNoInstanceID)
{
    Mesh& mesh = TwoPartMesh();
    MeshIntermediateRenderer* plain = DrawMeshForScripting(Request(&mesh));
    MeshDrawRequest probed = Request(&mesh);
    probed.lightProbeUsage = 2;
    probed.proxyVolumeID = 55;
    probed.hasProbeAnchor = true;
    MeshIntermediateRenderer* withProbes = DrawMeshForScripting(probed);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(withProbes, nullptr);
    EXPECT_EQ(plain->GetMaterialCount(), 1u);
    EXPECT_EQ(plain->GetMaterialID(0), 77);
    EXPECT_EQ(withProbes->GetLightProbeUsage(), 2);
    EXPECT_EQ(withProbes->GetReflectionProbeUsage(), 3);
    EXPECT_EQ(withProbes->GetProxyVolumeID(), 55);

    RenderNodeQueue queue;
    // AddAsRenderNode writes into an existing slot, so the array is sized beforehand. Slot 1 is
    // filled before slot 0, which shows that the return value is the slot index and not a running
    // count.
    queue.nodes.resize_initialized(2, RenderNode());
    PageAllocatedList pages;
    pages.Init(queue.GetPageAllocator());
    RenderNodeContext context;
    context.pageList = &pages;
    context.nodeIndex = 1;
    ASSERT_EQ(plain->AddAsRenderNode(queue, context), 1);
    const RenderNode& node = queue.nodes[1];
    EXPECT_EQ(node.materialCount, 1);
    EXPECT_EQ(node.instanceID, 0);
    EXPECT_EQ(node.Kind(), kRendererIntermediate);
    EXPECT_EQ(node.geometryKey, mesh.GetMeshID());
    EXPECT_EQ(node.meshID, mesh.GetInstanceID());
    // Without probe settings the reflection field is 0 and the light-probe field is 1. Comparing
    // both masks at once also proves the reflection bits are clear.
    EXPECT_EQ(node.flags & (kRendererReflectionProbeMask | kRendererLightProbeMask), uint32_t(1) << kRendererLightProbeShift);
    context.nodeIndex = 0;
    ASSERT_EQ(withProbes->AddAsRenderNode(queue, context), 0);
    // The request never names a reflection usage; the draw with a probe anchor comes out as 3.
    EXPECT_EQ(queue.nodes[0].flags & kRendererReflectionProbeMask, 3u << kRendererReflectionProbeShift);
    EXPECT_EQ((queue.nodes[0].flags & kRendererLightProbeMask) >> kRendererLightProbeShift, 2u);

    // A mesh deleted before the draw leaves the entry but makes no node.
    RendererScene& scene = GetRendererScene();
    const int32_t before = scene.GetIntermediateNodeCount();
    DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
    EXPECT_EQ(plain->GetMesh(), nullptr);
    // A result of -1 means that no node was written, so callers must check it before they use the
    // slot.
    EXPECT_EQ(plain->AddAsRenderNode(queue, context), -1);
    EXPECT_EQ(scene.GetIntermediateNodeCount(), before);
}
// The null device, keeping the ranges of its buffer draws.
class IntermediateRangeDevice : public GfxDeviceNull
{
public:
    // One call can carry several ranges. The index format is stored once per range, so formats[i]
    // always belongs to ranges[i].
    void DrawBuffers(GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws,
                     int drawCount, VertexDeclaration* decl) override
    {
        for (int i = 0; i < drawCount; ++i)
        {
            ranges.push_back(draws[i]);
            formats.push_back(indexFormat);
        }
        GfxDeviceNull::DrawBuffers(indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl);
    }
    std::vector<DrawBuffersRange> ranges;
    std::vector<int> formats;
};

TEST_F(IntermediateRenderers_, MeshNodeDrawsItsStoredSubMeshAndReleasesItsGeometry)
{
    IntermediateRangeDevice device;
    // Puts the former device back even when a failed ASSERT leaves the test early. It is declared
    // after the recording device and so is destroyed before it, which keeps the global device from
    // pointing at a dead object.
    struct DeviceRestore
    {
        GfxDevice* saved;
        ~DeviceRestore() { SetGfxDevice(saved); }
    } restore{&GetGfxDevice()};
    SetGfxDevice(&device);
    Mesh& mesh = TwoPartMesh();
    MeshDrawRequest second = Request(&mesh);
    second.subMeshIndex = 1;
    MeshIntermediateRenderer* draw = DrawMeshForScripting(second);
    ASSERT_NE(draw, nullptr);

    RenderNodeQueue queue;
    queue.nodes.resize_initialized(1, RenderNode());
    PageAllocatedList pages;
    pages.Init(queue.GetPageAllocator());
    RenderNodeContext context;
    context.pageList = &pages;
    context.nodeIndex = 0;
    ASSERT_EQ(draw->AddAsRenderNode(queue, context), 0);
    RenderNode& node = queue.nodes[0];
    ASSERT_NE(node.draw, nullptr);
    ASSERT_NE(node.drawData, nullptr);
    ASSERT_NE(node.cleanup, nullptr);

    // The second triangle: three indices after the first sub-mesh's three.
    node.draw(queue, 0, 0xFFFFFFFFu, 0);
    ASSERT_EQ(device.ranges.size(), 1u);
    const uint32_t indexSize = device.formats[0] == kIndexFormat16 ? 2u : 4u;
    EXPECT_EQ(device.ranges[0].indexCount, 3u);
    // The offset is in bytes, not indices: the three skipped indices make 6 bytes with 16-bit
    // indices and 12 with 32-bit ones.
    EXPECT_EQ(device.ranges[0].firstIndexByte, 3u * indexSize);

    // Cleanup lets go of the geometry the node took in AddAsRenderNode and clears drawData.
    node.cleanup(queue, 0);
    EXPECT_EQ(node.drawData, nullptr);
    // The renderers and the mesh are destroyed here rather than in the teardown, while the device
    // they were drawn with is still alive and set.
    ClearGlobalIntermediateRenderers();
    DestroySingleObject(m_Mesh);
    m_Mesh = nullptr;
}
}  // namespace
