/*
 * Checks how animation curves reach a renderer. An attribute string is made into a binding, the
 * binding is bound to the renderer's transform, and floats or object ids then pass through the
 * resulting BoundCurve in both directions. The fixture registers the renderer and blend shape
 * bindings in the process-wide cache before each test and removes them afterwards. Small fakes
 * take the place of the animation module, the realtime GI manager and the object loader. All three
 * are installed through process-wide setters, so each has to be taken out again.
 */
#include <gtest/gtest.h>

#include <cstring>
#include "Runtime/Misc/Crc32.h"

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/Graphics/Mesh/BlendshapePropertyBinding.h"
#include "Runtime/Graphics/Renderer/RendererAnimationBinding.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Interfaces/IRealtimeGI.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/InstanceIDMap.h"
#include "tests/Runtime/Graphics/Renderer/SkinnedRendererTestSupport.h"

using namespace skinnedtest;

namespace
{
// The module's side: custom bindings go to the process-wide cache.
class RendererBindingTestAnimation final : public IAnimation
{
public:
    // Forwards to the same cache that Make and Bind query, so whatever is registered through the
    // animation interface can be found by the tests.
    void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) override
    {
        GetGenericAnimationBindingCache().RegisterCustomBinding(type, customType, binding);
    }
};

// Records the emission updates a realtime GI module would receive.
class RendererBindingTestGI final : public IEnlighten
{
public:
    // Keeps each call in order instead of acting on it, so a test can check both how many updates
    // came and which colour each carried.
    bool UpdateRendererEmissiveColor(Renderer& renderer, const ColorRGBAf& color) override
    {
        updates.push_back({&renderer, color});
        return true;
    }
    std::vector<std::pair<Renderer*, ColorRGBAf>> updates;
};

// Owns one skinned renderer under a root node, its mesh, and loose objects that belong to no game
// object.
class RendererAnimationBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The interface has to be in place before the Register calls below, because the bindings
        // reach the cache through it.
        SetAnimationInterface(&m_Animation);
        // Both kinds are unregistered first so that registering starts from the same state
        // whatever ran earlier in the process.
        CleanupRendererAnimationBindings();
        UnregisterBlendshapePropertyBinding();
        RegisterRendererAnimationBindings();
        RegisterBlendshapePropertyBinding();
        m_Mesh = MakeTwoBoneStrip("Strip");
        AddBlendShapeChannels(*m_Mesh, 5);
        std::vector<MeshBlendShapeChannel>& channels = m_Mesh->GetWritableBlendShapeData().channels;
        // One name for each of the five channels added above; the loop below indexes this array by
        // channel, so the two counts must stay equal.
        const char* names[] = {"Smile", "Frown", "Blink", "Wide", "Puff"};
        for (size_t i = 0; i < channels.size(); ++i)
        {
            channels[i].name = names[i];
            // The hash is stored beside the name and must be recomputed whenever the name changes,
            // or lookups by hash would miss the channel.
            channels[i].nameHash = ComputeHash(names[i]);
        }
        m_Root = MakeNode("Root", nullptr, Vector3f(0, 0, 0));
        m_Renderer = MakeSkinned("Skin", m_Root, m_Mesh, {}, nullptr);
        m_Transform = m_Renderer->GetGameObject().QueryComponent<Transform>();
    }
    void TearDown() override
    {
        // A GI object made in a test body is already destroyed when TearDown runs, so the pointer
        // to it is dropped before any renderer is torn down.
        SetIEnlighten(nullptr);
        for (Object* o : m_Loose)
            DestroySingleObject(o);
        // The renderer goes with its node hierarchy before the mesh it draws is destroyed.
        DestroyObject(m_Root);
        DestroySingleObject(m_Mesh);
        CleanupRendererAnimationBindings();
        UnregisterBlendshapePropertyBinding();
        // Cleared last, after both kinds of binding have been unregistered.
        SetAnimationInterface(nullptr);
    }
    // CRC-32 over the characters without the terminating zero; used both for channel name hashes
    // and for the expected property name hashes.
    static uint32_t ComputeHash(const char* s)
    {
        return Crc32End(Crc32Feed(Crc32Begin(), s, std::strlen(s)));
    }
    // Does only the first step, from attribute text to binding. A refused attribute shows as a
    // customType other than the expected one, not as an error.
    GenericBinding Make(const char* attribute, bool pptr, const RuntimeTypeRecord* type = TypeOf<Renderer>())
    {
        return GetGenericAnimationBindingCache().MakeBinding("", type, 0, attribute, pptr);
    }
    // Binds through the cache; the kind is null when it refused.
    const RuntimeTypeRecord* Bind(const char* attribute, bool pptr, BoundCurve& bound, const RuntimeTypeRecord* type = TypeOf<Renderer>())
    {
        GenericBinding binding = Make(attribute, pptr, type);
        // The curve kind is set on the binding explicitly so that BindValue sees the same kind
        // that Make was asked for.
        binding.isPPtrCurve = pptr ? 1 : 0;
        return GetGenericAnimationBindingCache().BindValue(binding, *m_Transform, bound);
    }
    // Materials hang on no game object, so each is put in m_Loose for TearDown to destroy.
    Material* NewMaterial(const ColorRGBAf& color)
    {
        Material* m = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        m->Reset();
        m->SetColor(FastPropertyName("_Color"), color);
        m_Loose.push_back(m);
        return m;
    }

    RendererBindingTestAnimation m_Animation;
    Mesh* m_Mesh = nullptr;
    GameObject* m_Root = nullptr;
    SkinnedMeshRenderer* m_Renderer = nullptr;
    Transform* m_Transform = nullptr;
    std::vector<Object*> m_Loose;
};

// The suffix picks the component: ".a" gives 3 and ".x" gives 0. Colour letters give kind 1,
// vector letters kind 0, and a name without a suffix kind 2 with component 0. Two letters, an
// empty suffix or other letters such as "s" and "q" are refused.
TEST_F(RendererAnimationBindingTest, MaterialAttributesGiveKindComponentAndNameHash)
{
    struct Case
    {
        const char* attribute;
        bool binds;
        uint32_t kind, component;
        const char* name;
    } cases[] = {
        {"material._Color.a", true, 1, 3, "_Color"},
        {"material._MainTex_ST.x", true, 0, 0, "_MainTex_ST"},
        {"material._Glossiness", true, 2, 0, "_Glossiness"},
        {"material._Color.rg", false, 0, 0, ""},
        {"material._Color.s", false, 0, 0, ""},
        {"material._Color.", false, 0, 0, ""},
        {"material._Color.q", false, 0, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        const GenericBinding b = Make(c.attribute, false);
        if (!c.binds)
        {
            EXPECT_NE(b.customType, kRendererMaterialPropertyBindingType);
            continue;
        }
        ASSERT_EQ(b.customType, kRendererMaterialPropertyBindingType);
        EXPECT_EQ(RendererMaterialValueKindOf(b.attribute), c.kind);
        EXPECT_EQ(RendererMaterialComponentOf(b.attribute), c.component);
        // The low 28 bits carry the name's CRC, which leaves the top four for the kind and the
        // component. Both sides are masked because the CRC's own top bits are lost.
        EXPECT_EQ(b.attribute & 0x0FFFFFFFu, ComputeHash(c.name) & 0x0FFFFFFFu);
        EXPECT_NE(Make(c.attribute, true).customType, kRendererMaterialPropertyBindingType) << "object curves are refused";
    }
}

// The index is parsed leniently: "[x]" counts as slot 0, while "[-1]" is refused. "[5]" binds
// although the renderer has three slots, because the count is checked when a value is read or
// written.
TEST_F(RendererAnimationBindingTest, MaterialSlotsSwapThroughObjectCurvesWithinTheMaterialCount)
{
    m_Renderer->SetMaterialCount(3);
    struct Case
    {
        const char* attribute;
        bool pptr;
        bool binds;
        int slot;
    } cases[] = {
        {"m_Materials.Array.data[2]", true, true, 2},
        {"m_Materials.Array.data[2]", false, false, 0},
        {"m_Materials.Array.data[x]", true, true, 0},
        {"m_Materials.Array.data[-1]", true, false, 0},
        {"m_Materials.Array.data[5]", true, true, 5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        const GenericBinding b = Make(c.attribute, c.pptr);
        if (!c.binds)
        {
            EXPECT_NE(b.customType, kRendererMaterialSlotBindingType);
            continue;
        }
        ASSERT_EQ(b.customType, kRendererMaterialSlotBindingType);
        EXPECT_EQ(b.attribute, uint32_t(c.slot));
        BoundCurve bound;
        ASSERT_EQ(Bind(c.attribute, true, bound), TypeOf<Material>());
        // The ids differ by slot, 4244 for slot 2 for example, so a value landing in the wrong
        // slot would be noticed. No material with such an id is needed, since slots hold plain
        // ids.
        SetBoundCurveObjectValue(bound, 4242 + c.slot);
        if (c.slot < 3)
        {
            EXPECT_EQ(m_Renderer->GetMaterial(uint32_t(c.slot)), 4242 + c.slot);
            EXPECT_EQ(GetBoundCurveObjectValue(bound), 4242 + c.slot);
        }
        else
        {
            // Writing slot 5 neither grows the list nor fails, and reading it back gives 0.
            EXPECT_EQ(m_Renderer->GetMaterialCount(), 3u);
            EXPECT_EQ(GetBoundCurveObjectValue(bound), 0);
        }
    }
}

TEST_F(RendererAnimationBindingTest, ReceiveShadowsAndSortingOrderConvertTheirValues)
{
    BoundCurve shadows;
    ASSERT_NE(Bind("m_ReceiveShadows", false, shadows), nullptr);
    struct ShadowCase
    {
        float value;
        // The test is on magnitude with a small tolerance: -0.5 and 0.002 switch shadows on, while
        // 0.0005 counts as zero. Reading gives exactly 1 or 0, not the written float.
        bool set;
    } shadowCases[] = {{0.002f, true}, {0.0005f, false}, {-0.5f, true}, {0.0f, false}};
    for (const ShadowCase& c : shadowCases)
    {
        SetBoundCurveFloatValue(shadows, c.value);
        EXPECT_EQ(m_Renderer->GetReceiveShadows(), c.set) << c.value;
        EXPECT_EQ(GetBoundCurveFloatValue(shadows), c.set ? 1.0f : 0.0f);
    }

    EXPECT_EQ(Make("m_SortingOrder", false).isEnum, 1) << "whole-numbered";
    EXPECT_EQ(Make("m_ReceiveShadows", false).isEnum, 0);
    EXPECT_NE(Make("m_SortingOrder", true).customType, kRendererFieldBindingType);
    BoundCurve order;
    ASSERT_NE(Bind("m_SortingOrder", false, order), nullptr);
    struct OrderCase
    {
        float value;
        // Halves round upwards, so 2.5 gives 3 and -2.5 gives -2. The result is then cut to 16
        // bits without clamping: 40000 - 65536 = -25536. A value far beyond the integer range ends
        // as 0.
        int16_t stored;
    } orderCases[] = {{2.5f, 3}, {-2.5f, -2}, {40000.0f, -25536}, {1e20f, 0}};
    for (const OrderCase& c : orderCases)
    {
        SetBoundCurveFloatValue(order, c.value);
        EXPECT_EQ(m_Renderer->GetSortingOrder(), c.stored) << c.value;
        EXPECT_EQ(GetBoundCurveFloatValue(order), float(c.stored));
    }
}

TEST_F(RendererAnimationBindingTest, MaterialValuesReadFromTheBlockThenTheFirstMaterialHavingThem)
{
    m_Renderer->SetMaterialCount(3);
    Material* red = NewMaterial(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    Material* other = NewMaterial(ColorRGBAf(0.9f, 0.9f, 0.9f, 1.0f));
    m_Renderer->SetMaterialIDAt(1, red->GetInstanceID());
    m_Renderer->SetMaterialIDAt(2, other->GetInstanceID());
    BoundCurve r;
    ASSERT_NE(Bind("material._Color.r", false, r), nullptr);
    // Binding alone must not create a property block; the read below therefore has to come from
    // the materials.
    ASSERT_EQ(m_Renderer->GetCustomProperties(), nullptr);
    // Slot 2 also has the colour, with 0.9 in red, so 0.25 shows that the search stops at the
    // first material having it.
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(r), 0.25f) << "slot 0 is empty, slot 1 has the colour";

    SetBoundCurveFloatValue(r, 0.125f);
    const ShaderPropertySheet* block = m_Renderer->GetCustomProperties();
    ASSERT_NE(block, nullptr);
    // Taken after the first write, so the difference checked at the end can come only from the
    // _Glossiness write into this same block.
    const uint32_t hash = block->GetHash();
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(r), 0.125f);
    EXPECT_FLOAT_EQ(block->GetVectorByName(FastPropertyName("_Color")).x, 0.125f);

    BoundCurve gloss;
    ASSERT_NE(Bind("material._Glossiness", false, gloss), nullptr);
    SetBoundCurveFloatValue(gloss, 0.7f);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(gloss), 0.7f);
    EXPECT_NE(block->GetHash(), hash) << "the block's hash follows its values";
}

// Stands for the persistent manager: the material of one instance id is
// read "from its file" the first time that id is dereferenced.
constexpr int32_t kUnreadMaterialID = 0x3FFFFF00;
// Counts loads across calls of the plain function below, which can hold no state of its own; the
// test resets it before use.
int g_MaterialReads = 0;
Object* ReadUnreadMaterial(int32_t id)
{
    if (id != kUnreadMaterialID)
        return nullptr;
    ++g_MaterialReads;
    // The object is produced under the requested id, so later lookups of that id find it in memory
    // and do not call the loader again.
    Material* m = static_cast<Material*>(Object::Produce(TypeOf<Material>(), TypeOf<Material>(), id, kMemBaseObject, kCreateObjectDefault));
    m->Reset();
    m->SetColor(FastPropertyName("_Color"), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    return m;
}

// The slot holds an id with no object behind it, so reading green must trigger the load and then
// answer 0.5 from the loaded colour. The second read leaves the count at 1.
TEST_F(RendererAnimationBindingTest, AMaterialNotReadYetIsReadForItsValuesInsteadOfAnsweringZero)
{
    g_MaterialReads = 0;
    SetLoadObjectForInstanceIDFunction(&ReadUnreadMaterial);
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterialIDAt(0, kUnreadMaterialID);
    BoundCurve g;
    ASSERT_NE(Bind("material._Color.g", false, g), nullptr);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(g), 0.5f);
    EXPECT_EQ(g_MaterialReads, 1);
    EXPECT_FLOAT_EQ(GetBoundCurveFloatValue(g), 0.5f) << "read once, then found in memory";
    EXPECT_EQ(g_MaterialReads, 1);
    SetLoadObjectForInstanceIDFunction(nullptr);
    // The loaded material has no other owner in the test, so it is handed to TearDown.
    if (Object* m = Object::IDToPointer(kUnreadMaterialID))
        m_Loose.push_back(m);
}

// Writing red or green updates the property block without telling the GI manager; writing blue
// sends the whole colour. Curves written in r, g, b order thus cause one update with all three new
// values instead of three partial ones.
TEST_F(RendererAnimationBindingTest, EmissionBlueReachesTheRealtimeGIManager)
{
    RendererBindingTestGI gi;
    SetIEnlighten(&gi);
    BoundCurve channel[3];
    const char* names[] = {"material._EmissionColor.r", "material._EmissionColor.g", "material._EmissionColor.b"};
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(Bind(names[i], false, channel[i]), nullptr);

    // Index 0xFFFF means no realtime lightmap, so even the blue write must stay silent here.
    m_Renderer->SetLightmapIndexDynamic(0xFFFF);
    SetBoundCurveFloatValue(channel[2], 0.5f);
    EXPECT_TRUE(gi.updates.empty()) << "no realtime lightmap";

    m_Renderer->SetLightmapIndexDynamic(3);
    SetBoundCurveFloatValue(channel[0], 0.25f);
    SetBoundCurveFloatValue(channel[1], 0.5f);
    EXPECT_TRUE(gi.updates.empty());
    SetBoundCurveFloatValue(channel[2], 0.75f);
    ASSERT_EQ(gi.updates.size(), 1u);
    EXPECT_EQ(gi.updates[0].first, m_Renderer);
    // Compared with values read back through the curves, so the update has to match what the
    // renderer now holds, red included.
    EXPECT_FLOAT_EQ(gi.updates[0].second.b, GetBoundCurveFloatValue(channel[2]));
    EXPECT_FLOAT_EQ(gi.updates[0].second.r, GetBoundCurveFloatValue(channel[0]));
}

// Both the "blendShape." prefix and the channel name are case-sensitive, and the name is looked up
// in the renderer's current mesh.
TEST_F(RendererAnimationBindingTest, BlendShapeCurvesBindChannelsByExactName)
{
    struct Case
    {
        const char* attribute;
        bool binds;
        int index;
    } cases[] = {{"blendShape.Smile", true, 0}, {"blendShape.Wide", true, 3}, {"BlendShape.Smile", false, 0}, {"blendShape.smile", false, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        const RuntimeTypeRecord* kind = Bind(c.attribute, false, bound, TypeOf<SkinnedMeshRenderer>());
        EXPECT_EQ(kind != nullptr, c.binds);
        if (kind != nullptr)
        {
            // The bound channel is checked through its property path, "data[3]" for Wide. The
            // digit is built from one character, so case indices must stay below 10.
            EXPECT_EQ(BlendshapePropertyBinding().PropertyPathFromBinding(bound),
                core::string("m_BlendShapeWeights.Array.data[") + char('0' + c.index) + "]");
        }
    }
    EXPECT_NE(Make("blendShape.Smile", true, TypeOf<SkinnedMeshRenderer>()).customType, kBlendshapeCustomBindingType);

    // Channel 3 with two stored weights reads 0; writing grows the list.
    m_Renderer->GetBlendShapeWeights().assign(2, 0.5f);
    BoundCurve wide;
    ASSERT_NE(Bind("blendShape.Wide", false, wide, TypeOf<SkinnedMeshRenderer>()), nullptr);
    EXPECT_EQ(GetBoundCurveFloatValue(wide), 0.0f);
    SetBoundCurveFloatValue(wide, 40.0f);
    // The list grows to the mesh's five channels, not merely to the four that index 3 needs, and
    // the weights already stored keep their values.
    ASSERT_EQ(m_Renderer->GetBlendShapeWeights().size(), 5u);
    EXPECT_EQ(m_Renderer->GetBlendShapeWeights()[3], 40.0f);
    EXPECT_EQ(m_Renderer->GetBlendShapeWeights()[1], 0.5f);
    EXPECT_EQ(GetBoundCurveFloatValue(wide), 40.0f);

    BlendshapePropertyBinding paths;
    // The reverse direction: index 2 is turned back into the channel name. An index past the five
    // channels, or a path into another array, gives an empty string.
    EXPECT_EQ(paths.AttributeFromPropertyPath(*m_Renderer, "m_BlendShapeWeights.Array.data[2]"), "blendShape.Blink");
    EXPECT_EQ(paths.AttributeFromPropertyPath(*m_Renderer, "m_BlendShapeWeights.Array.data[7]"), "");
    EXPECT_EQ(paths.AttributeFromPropertyPath(*m_Renderer, "m_Materials.Array.data[0]"), "");

    // A mesh without the channel: the next bind fails.
    Mesh* plain = MakeTwoBoneStrip("Plain");
    AddBlendShapeChannels(*plain, 2);
    m_Renderer->SetMesh(plain);
    BoundCurve again;
    EXPECT_EQ(Bind("blendShape.Wide", false, again, TypeOf<SkinnedMeshRenderer>()), nullptr);
    // The fixture's mesh is put back before the plain one is destroyed, so the renderer is not
    // left referring to a dead mesh.
    m_Renderer->SetMesh(m_Mesh);
    DestroySingleObject(plain);
}
}  // namespace
