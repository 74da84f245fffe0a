// The mesh operations on the builder's quad and six-vertex meshes, the
// renderer property block's dirty flag and white-texture swap over real
// renderers, and the screen texture tiling vector.
#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <limits>

#include "Runtime/Shaders/GpuPrograms/PassPrograms.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/scoring/PoolPreloadList.h"
#include "game/scoring/ScreenTextureTiling.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/GameUtil.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "tests/game/scene/SceneFixture.h"

namespace meshblocktest
{
using namespace Game;
using scenefixture::SceneUtilFixture;
namespace Z = ZeruzEngine;

// GoogleTest names a suite after the first argument of TEST_F, so these aliases give one fixture
// two suite names in the test output. Neither adds state of its own.
typedef SceneUtilFixture MeshOperations;
typedef SceneUtilFixture PropertyBlock;

// Compares exactly, without a tolerance, so callers should pass components that floats hold
// exactly, such as 0.5 or 3.5. The label is attached to each component's check, and a failing x
// does not stop y and z from being reported.
void ExpectVector(Z::Vector3 v, float x, float y, float z, const char* what)
{
    EXPECT_EQ(v.x, x) << what;
    EXPECT_EQ(v.y, y) << what;
    EXPECT_EQ(v.z, z) << what;
}

TEST_F(MeshOperations, MirroredCloneNegatesXAndRecomputesTheBounds)
{
    Ref<Z::GameObject> quad = Instance("Prefabs/Quad");
    // The mesh must be fetched before the clone. Afterwards the quad reports the copy as its
    // shared mesh, and there would be nothing left to compare the source with.
    Ref<Z::Mesh> shared = SceneUtil::GetSharedMesh(quad);
    // The quad is both the source and the target here, so the clone replaces the very mesh it was
    // made from. The last argument asks for the mirroring.
    Ref<Z::Mesh> copy = m_Util->CloneMesh(quad, quad, true);
    ASSERT_NE(copy.Get(), nullptr);
    EXPECT_NE(copy.Get(), shared.Get());
    EXPECT_EQ(SceneUtil::GetSharedMesh(quad).Get(), copy.Get());
    Ref<rt::Array<Z::Vector3>> v = copy->get_vertices();
    ExpectVector(v->data()[0], -1, 2, 3, "vertex 0");
    ExpectVector(v->data()[1], 4, 0, 0, "vertex 1");
    ExpectVector(shared->get_vertices()->data()[0], 1, 2, 3, "the source is untouched");
    // Negating x turns the source's range -4..1 into -1..4, while y and z stay 0..2 and 0..3.
    // Bounds carried over from the source would fail here with a minimum x of -4.
    const Z::Bounds b = copy->get_bounds();
    ExpectVector(b.get_min(), -1, 0, 0, "min");
    ExpectVector(b.get_max(), 4, 2, 3, "max");

    // A node's own mesh, twice: a second fresh copy.
    Ref<SceneNode> node = m_Util->WrapGameObject(quad);
    Ref<Z::Mesh> first = m_Util->MakeNodeMeshUnique(node);
    // The node already owns a copy at this point, but the call still makes another. The node's
    // mesh field and the object's filter must both move on to the newest one, or they would
    // describe different meshes.
    Ref<Z::Mesh> second = m_Util->MakeNodeMeshUnique(node);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(node->m_hMesh.Get(), second.Get());
    EXPECT_EQ(SceneUtil::GetSharedMesh(quad).Get(), second.Get());
    Ref<SceneNode> bare = m_Util->WrapGameObject(Instance("Prefabs/Bare"));
    // The Bare prefab has a renderer but no mesh filter, so there is nothing to copy and the
    // result is null.
    EXPECT_EQ(m_Util->MakeNodeMeshUnique(bare).Get(), nullptr);

    // Replacing: the old mesh goes unless kept.
    Ref<Z::Mesh> other = LoadMesh("Meshes/Six");
    // The flag concerns the outgoing mesh, not the incoming one: here second leaves the quad and
    // stays alive.
    m_Util->ReplaceMesh(quad, other, true);
    EXPECT_FALSE(second == nullptr) << "kept";
    m_Util->ReplaceMesh(quad, first, false);
    // The Ref still points at its wrapper. The comparison with null is true because the engine
    // object behind it is destroyed, which a raw Get() would not reveal. Losing this mesh harms
    // nothing else, as LoadMesh returned a copy of the asset.
    EXPECT_TRUE(other == nullptr) << "destroyed at once";
    EXPECT_EQ(SceneUtil::GetSharedMesh(quad).Get(), first.Get());
}

TEST_F(MeshOperations, OffsetsMoveEveryVertex)
{
    Ref<Z::Mesh> mesh = LoadMesh("Meshes/Quad");
    ASSERT_TRUE(m_Util->OffsetMeshVertices(mesh, Z::Vector3(1, -1, 0.5f)));
    // The two moves add up to (1, 1, 0.5): the first lowers y by 1 and this one raises it by 2.
    // Vertex 1 goes from (-4, 0, 0) to (-3, 1, 0.5), and the largest corner from (1, 2, 3) to (2,
    // 3, 3.5).
    ASSERT_TRUE(m_Util->OffsetMeshY(mesh, 2));
    ExpectVector(mesh->get_vertices()->data()[1], -3, 1, 0.5f, "moved");
    ExpectVector(mesh->get_bounds().get_max(), 2, 3, 3.5f, "bounds follow");
    // A null mesh is answered with false instead of being dereferenced, and the same holds for
    // marking a mesh dynamic.
    EXPECT_FALSE(m_Util->OffsetMesh(nullptr, Z::Vector3(1, 1, 1)));
    EXPECT_TRUE(m_Util->MarkMeshDynamic(mesh));
    EXPECT_FALSE(m_Util->MarkMeshDynamic(nullptr));
}

TEST_F(MeshOperations, QuadUVsAndSortingAndTheSixVertexMeshRefused)
{
    Ref<Z::Mesh> mesh = LoadMesh("Meshes/Quad");
    // The rectangle is 0.5 wide and 0.25 high and starts at (0, 0.75), so u runs 0..0.5 and v runs
    // 0.75..1. Turned means a half turn: vertex i takes the pair that vertex 3 - i has in the
    // plain case, so vertex 0 goes from (0, 0.75) to (0.5, 1).
    const struct
    {
        bool turned;
        float u[4], v[4];
    } cases[] = {
        {false, {0, 0.5f, 0, 0.5f}, {0.75f, 0.75f, 1, 1}},
        {true, {0.5f, 0, 0.5f, 0}, {1, 1, 0.75f, 0.75f}},
    };
    for (const auto& c : cases)
    {
        // Both cases write to one mesh, so the second also shows that the result depends on the
        // arguments and not on the uvs already there.
        ASSERT_TRUE(m_Util->SetQuadUVs(mesh, c.turned, 0.5f, 0.25f, 0, 0.75f));
        Ref<rt::Array<Z::Vector2>> uv = mesh->get_uv();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(uv->data()[i].x, c.u[i]) << c.turned << " vertex " << i;
            EXPECT_EQ(uv->data()[i].y, c.v[i]) << c.turned << " vertex " << i;
        }
    }

    // Given as top-right, bottom-left, top-left, bottom-right, each with
    // its own uv.
    Ref<rt::Array<Z::Vector3>> corners = rt::NewArray<Z::Vector3>(4);
    Ref<rt::Array<Z::Vector2>> uvs = rt::NewArray<Z::Vector2>(4);
    const Z::Vector3 given[4] = {{1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}};
    for (int i = 0; i < 4; ++i)
    {
        corners->data()[i] = given[i];
        // The u coordinate carries the index at which the corner was given, which lets the check
        // after sorting tell where each vertex came from.
        uvs->data()[i] = Z::Vector2(float(i), 0);
    }
    mesh->set_vertices(corners);
    mesh->set_uv(uvs);
    ASSERT_TRUE(m_Util->SortQuadVertices(mesh));
    Ref<rt::Array<Z::Vector3>> sorted = mesh->get_vertices();
    const Z::Vector3 expected[4] = {{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}};
    // Read as the given index of each sorted corner: bottom-left was given at 1, bottom-right at
    // 3, top-left at 2 and top-right at 0. If positions were sorted without their uvs, this would
    // still read 0, 1, 2, 3.
    const float expectedUV[4] = {1, 3, 2, 0};
    for (int i = 0; i < 4; ++i)
    {
        ExpectVector(sorted->data()[i], expected[i].x, expected[i].y, expected[i].z, "sorted");
        EXPECT_EQ(mesh->get_uv()->data()[i].x, expectedUV[i]) << "uv follows vertex " << i;
    }
    // Reordering the vertices makes the old index list meaningless, so the sort has to write its
    // own six indices for the two triangles.
    Ref<rt::Array<int32_t>> triangles = mesh->get_triangles();
    ASSERT_EQ(triangles->get_Length(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(triangles->data()[i], SceneUtil::kSortedQuadTriangles[i]);

    Ref<Z::Mesh> six = LoadMesh("Meshes/Six");
    // This is 1 in the fixture's data, while the refused call would write 0.5 to vertex 1. An
    // unchanged value therefore shows that the refusal comes before any write.
    const float firstU = six->get_uv()->data()[1].x;
    EXPECT_FALSE(m_Util->SetQuadUVs(six, false, 0.5f, 0.25f, 0, 0.75f));
    EXPECT_FALSE(m_Util->SortQuadVertices(six));
    EXPECT_FALSE(m_Util->SetQuadUVs(nullptr, 1, 1, 0, 0));
    EXPECT_EQ(six->get_uv()->data()[1].x, firstU);
    ExpectVector(six->get_vertices()->data()[4], 2, 0, 0, "unchanged");
}

TEST_F(MeshOperations, CombiningNeedsTwoFiltersAndMergesThemOnTheParent)
{
    Ref<Z::GameObject> parent = rt::New<Z::GameObject>(Str("Merged"));
    Ref<SceneNode> one = m_Util->InstantiateNamedPrefab(Str("Quad"), parent);
    m_Util->CombineChildMeshes(parent);
    // With a single filter the call must leave the child alive and give the parent no mesh. The
    // parent is then reused as it is for the real merge.
    EXPECT_NE(one->m_hGameObject.Get(), nullptr) << "one filter changes nothing";
    EXPECT_EQ(SceneUtil::GetSharedMesh(parent).Get(), nullptr);

    // The vectors are position, scale and rotation, in that order. The offset of 10 keeps the two
    // quads distinguishable in the merged bounds.
    Ref<SceneNode> two = m_Util->InstantiateNamedPrefab(Str("Quad"), parent, Z::Vector3(10, 0, 0), Z::Vector3(1, 1, 1), Z::Vector3(0, 0, 0));
    m_Util->CombineChildMeshes(parent);
    // Compared through the Ref and not through Get(), because the node keeps its wrapper after the
    // engine object is gone.
    EXPECT_TRUE(one->m_hGameObject == nullptr) << "destroyed at once";
    EXPECT_TRUE(two->m_hGameObject == nullptr);
    Ref<Z::Mesh> merged = SceneUtil::GetSharedMesh(parent);
    ASSERT_NE(merged.Get(), nullptr);
    EXPECT_EQ(rt::ToUtf8(merged->get_name().Get()), SceneUtil::kCombinedMeshName);
    // Vertices are joined without being welded: 2 x 4 = 8. The right edge checked next comes from
    // the second quad's largest x, 1 + 10 = 11; its leftmost vertex lands at -4 + 10 = 6.
    EXPECT_EQ(merged->get_vertexCount(), 8);
    // The second quad's vertex (-4, 0, 0) sits 10 along x in the merge.
    EXPECT_EQ(merged->get_bounds().get_max().x, 11.0f);
    // The merged renderer must refer to the same material as any other instance of the prefab, not
    // to a copy of it.
    EXPECT_EQ(GameUtil::GetRenderer(parent)->get_sharedMaterial().Get(), GameUtil::GetRenderer(Instance("Prefabs/Quad"))->get_sharedMaterial().Get());
}

// --- the property block -------------------------------------------------------------------

// The texture a block holds under the texture property, 0 for none.
int32_t BlockTexture(Z::MaterialPropertyBlock* block)
{
    // Reads the native sheet behind the managed block, so the check sees the stored texture
    // binding itself. The block must stay referenced by the caller while the sheet is in use.
    const ShaderPropertySheet* sheet = static_cast<const ShaderPropertySheet*>(block->m_Ptr);
    const int index = sheet->FindPropertyOfKind(FastPropertyName("_MainTex"), kShaderPropTexture);
    // A negative index means that the block has no such texture property. That case is folded into
    // 0, so callers can compare plain numbers.
    return index >= 0 ? sheet->GetTextureBinding(index).textureId : 0;
}

// What a texture looks like inside a block.
int32_t TextureInABlock(Ref<Z::Texture> texture)
{
    // Sends the texture through a block of its own, so that the expected id is made by the same
    // path as the ids read back from renderers.
    Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
    b->SetTexture(ShaderPropertyIds::Get(RendererPropertyBlock::kTextureProperty), texture);
    return BlockTexture(b.Get());
}

// What the renderer last received.
struct Received
{
    int32_t texture;
    float tint;
};
// Fills a fresh block from the renderer, so the result is what the renderer holds and not what the
// block under test intends to send. A float that was never set reads as 0.
Received ReceivedBy(Ref<Z::Renderer> r)
{
    Ref<Z::MaterialPropertyBlock> b = rt::New<Z::MaterialPropertyBlock>();
    r->GetPropertyBlock(b);
    return {BlockTexture(b.Get()), b->GetFloat(Z::Shader::PropertyToID(rt::NewString("_Glow")))};
}

TEST_F(PropertyBlock, TheTrackedValueSwapsInTheWhiteTextureAndBack)
{
    // BlockTexture looks the property up by its literal name, so the checks below only mean
    // something if the table's id stands for that same name.
    EXPECT_EQ(ShaderPropertyIds::Get(RendererPropertyBlock::kTextureProperty), Z::Shader::PropertyToID(Str("_MainTex")));
    Ref<Z::Renderer> first = GameUtil::GetRenderer(Instance("Prefabs/Quad"));
    Ref<Z::Renderer> second = GameUtil::GetRenderer(Instance("Prefabs/Quad"));
    Ref<Z::Renderer> never = GameUtil::GetRenderer(Instance("Prefabs/Bare"));
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>(first);
    EXPECT_FALSE(block->m_dirty) << "the constructor's renderer does not dirty";
    EXPECT_FALSE(block->ContainsRenderer(second));
    block->AddRenderer(second);
    EXPECT_TRUE(block->ContainsRenderer(second));
    EXPECT_FALSE(block->ContainsRenderer(never));
    // The flag is lowered by hand, so the first Apply below meets a block that is not dirty,
    // whatever adding the second renderer did to it.
    block->m_dirty = false;
    // The builder's material has no shader, so the engine lists no texture
    // property on it and the entries took none; and this world's device
    // makes no textures, so the own-texture pass hands out nothing new.
    EXPECT_TRUE(block->m_hEntries->_items->data()[0].m_hTexture == nullptr);
    const int32_t glow = Z::Shader::PropertyToID(Str("_Glow"));
    const int32_t tracked = ShaderPropertyIds::Get(RendererPropertyBlock::kTrackedProperty);

    // Not dirty: nothing reaches the renderers.
    block->Apply();
    EXPECT_EQ(ReceivedBy(first).tint, 0.0f);

    // Setting a value raises the dirty flag, and the Apply that follows must reach both the
    // constructor's renderer and the added one.
    block->SetFloat(glow, 0.5f);
    block->Apply();
    EXPECT_EQ(block->GetTextureMode(), 0);
    for (Ref<Z::Renderer> r : {first, second})
    {
        EXPECT_EQ(ReceivedBy(r).tint, 0.5f);
        EXPECT_EQ(ReceivedBy(r).texture, 0) << "texture untouched";
    }

    const int32_t white = TextureInABlock(Z::Texture2D::get_whiteTexture());
    // 0 also stands for no texture, so with a white id of 0 the table below could not tell a swap
    // from no swap.
    ASSERT_NE(white, 0);
    // The rows run in order on one block and each starts from the state the previous one left. Row
    // three shows white only because row two put it there and own-texture mode has nothing to
    // replace it with. Not-a-number compares unequal to everything, and the last row pins it to
    // the white mode, 2.
    const struct
    {
        const char* what;
        float value;
        bool byName;
        int32_t mode;
        int32_t texture[2];
    } steps[] = {
        {"0 by name does not switch", 0.0f, true, 0, {0, 0}},
        {"0 by id: white", 0.0f, false, 2, {white, white}},
        {"1 by id: own textures (none here)", 1.0f, false, 1, {white, white}},
        {"not a number: white", std::numeric_limits<float>::quiet_NaN(), false, 2, {white, white}},
    };
    for (const auto& s : steps)
    {
        if (s.byName)
            block->SetFloatByName(Str(ShaderPropertyIds::kNames[RendererPropertyBlock::kTrackedProperty]), s.value);
        else
            block->SetFloat(tracked, s.value);
        block->Apply();
        EXPECT_EQ(block->m_textureMode, s.mode) << s.what;
        EXPECT_EQ(ReceivedBy(first).texture, s.texture[0]) << s.what;
        EXPECT_EQ(ReceivedBy(second).texture, s.texture[1]) << s.what;
    }

    // Clearing keeps the mode and leaves nothing to apply.
    block->Clear();
    block->Apply();
    EXPECT_EQ(block->m_textureMode, 2);
    // Clear drops the entries, so Apply has no renderer left to visit. The first renderer
    // therefore keeps the white texture it last received.
    EXPECT_EQ(block->m_hEntries->get_Count(), 0);
    EXPECT_EQ(ReceivedBy(first).texture, white);
}

TEST_F(PropertyBlock, TheScreenTilingVectorIsThePixelSizeOverTheTexture)
{
    Ref<ScreenTextureTiling> tiling = ScreenTextureTiling::GetInstance();
    EXPECT_EQ(ScreenTextureTiling::GetInstance().Get(), tiling.Get());
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(Str("View"));
    Ref<Z::Camera> camera = go->AddComponent<Z::Camera>();
    const int32_t w = camera->get_pixelWidth(), h = camera->get_pixelHeight();
    // Looks the vector up afresh on each call, so one lambda serves the checks before and after
    // the texture changes.
    auto globalVector = [] { return GetGlobalShaderProperties().GetVectorByName(FastPropertyName(ScreenTextureTiling::kGlobalName)); };

    // Raises the camera's event by hand in place of rendering a frame; the global vector is read
    // once its handlers have run.
    Z::Camera::FireOnPreRender(camera);
    // Without a texture the tiling assumes 64 x 64 pixels. Dividing by a power of two is exact in
    // floats, so plain equality is enough.
    EXPECT_EQ(globalVector().x, w / 64.0f);
    EXPECT_EQ(globalVector().y, h / 64.0f);
    EXPECT_EQ(globalVector().z, 0.0f);
    // On a 1920 x 1080 view: (30, 16.875).
    EXPECT_EQ(1920 * tiling->m_texel.x, 30.0f);
    EXPECT_EQ(1080 * tiling->m_texel.y, 16.875f);

    // The engine's white texture, set twice, then none again.
    Ref<Z::Texture> texture = Z::Texture2D::get_whiteTexture();
    ASSERT_FALSE(texture == nullptr);
    const float tw = 1.0f / float(texture->get_width()), th = 1.0f / float(texture->get_height());
    // The second pass sets the texture that is already set, which must leave the texel size as it
    // was.
    for (int pass = 0; pass < 2; ++pass)
    {
        tiling->SetTexture(texture);
        EXPECT_EQ(tiling->m_texel.x, tw);
        EXPECT_EQ(tiling->m_texel.y, th);
    }
    Z::Camera::FireOnPreRender(camera);
    // Multiplies by the reciprocal, as the expected texel size is itself a reciprocal. Dividing
    // the width by the texture size could round differently.
    EXPECT_EQ(globalVector().x, float(w) * tw);
    EXPECT_EQ(globalVector().y, float(h) * th);
    // Null brings back the 64-pixel default and lets go of the texture, so the shared instance
    // keeps nothing from this test.
    tiling->SetTexture(nullptr);
    EXPECT_EQ(tiling->m_texel.x, 1.0f / 64.0f);
    EXPECT_EQ(tiling->m_hTexture.Get(), nullptr);
}

TEST_F(PropertyBlock, PoolPreloadingSkipsEntriesWithoutPrefabOrCount)
{
    Ref<PoolPreloadList> list = rt::New<Z::GameObject>(Str("LevelRoot"))->AddComponent<PoolPreloadList>();
    list->m_entries = rt::New<List<Ref<PoolPreloadEntry>>>();
    // A prefab of its own in every run: the pools are named by their
    // prefab and live for the process, so a name an earlier run registered
    // would make no new pool.
    static int32_t run = 0;
    const std::string name = "Bare." + std::to_string(++run);
    // The prefab is a copy, so renaming it leaves the loaded asset's name alone.
    Ref<Z::GameObject> prefab = Z::Object::Instantiate(Z::Resources::Load<Z::GameObject>(Str("Prefabs/Bare")).Get());
    prefab->set_name(Str(name.c_str()));
    // The first two entries must each be skipped, one for its count of 0 and one for its missing
    // prefab. The usable entry comes last, so a loop that stopped at the first bad entry would
    // register nothing.
    const struct
    {
        Z::GameObject* prefab;
        int32_t count;
    } entries[] = {{prefab.Get(), 0}, {nullptr, 3}, {prefab.Get(), 2}};
    for (const auto& e : entries)
    {
        Ref<PoolPreloadEntry> entry = rt::New<PoolPreloadEntry>();
        entry->m_hPrefab = e.prefab;
        entry->m_count = e.count;
        list->m_entries->Add(entry);
    }
    // Pools from earlier tests may exist already, so the count is taken as a base. It is also the
    // index at which the next new pool will stand.
    const int32_t before = PrefabPool::GetPoolCount();
    list->RegisterAll();
    ASSERT_EQ(PrefabPool::GetPoolCount(), before + 1);
    Ref<PrefabPool> pool = PrefabPool::GetPool(before);
    EXPECT_EQ(rt::ToUtf8(pool->m_hName.Get()), name);
    // The pool is stocked with the count of the third entry, 2. The first entry names the same
    // prefab but adds nothing.
    EXPECT_EQ(pool->GetFreeCount(), 2);
}
}  // namespace meshblocktest
