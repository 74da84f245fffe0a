// Renderers through the managed API over the real engine renderer classes,
// materials and property sheets, with the scripting host up.
#include <gtest/gtest.h>

#include <set>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// Gets the managed wrapper for an engine object. The cast to M is unchecked, so the caller must
// name the wrapper's real class or one of its bases. Tests compare the results by address, relying
// on one object keeping one wrapper.
template<class M>
Ref<M> RendererApiWrap(Object* native)
{
    return static_cast<M*>(static_cast<System::Object*>(BindingObjectResult(native)));
}

// Reaches the engine's property sheet behind a block, so that tests can write and read values
// without the managed setters. It is null for a disposed block.
ShaderPropertySheet* RendererApiSheet(const Ref<Z::MaterialPropertyBlock>& block)
{
    return static_cast<ShaderPropertySheet*>(block->m_Ptr);
}

// The parameter a call's ArgumentNullException names, "" when it raised none.
template<class F>
std::string RendererApiNullParameter(F&& f)
{
    try
    {
        f();
    }
    catch (System::ArgumentNullException* e)
    {
        // "(none)" means the exception named no parameter, which keeps it apart from the empty
        // string for no exception. Exceptions of other types are not caught here and reach the
        // test.
        return e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : std::string("(none)");
    }
    return std::string();
}

// The float a sheet holds under the name, or -1 when it has none.
float RendererApiFloat(const ShaderPropertySheet* sheet, const char* name)
{
    // A renderer without custom properties has no sheet, which reads as -1 too. The tests store
    // 0.5 and 0.75, so -1 cannot be mistaken for a stored value.
    if (sheet == nullptr)
        return -1.0f;
    const int index = sheet->FindPropertyOfKind(FastPropertyName(name), kShaderPropFloat);
    return index >= 0 ? sheet->GetFloat(index) : -1.0f;
}

// Gives each test a game object with a mesh renderer and its managed wrapper. Materials and
// property blocks made by a test are recorded in the lists below, because they are not components
// of that object and TearDown has to dispose of them itself.
class RendererApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        m_Object = CreateGameObjectWithHideFlags("ApiRenderer", true, 0, {"Transform", "MeshRenderer"});
        m_Native = m_Object->QueryComponent<MeshRenderer>();
        // The ID is kept beside the pointer so that TearDown can ask whether the renderer still
        // exists without touching memory that may be gone.
        m_NativeID = m_Native->GetInstanceID();
        m_Managed = RendererApiWrap<Z::Renderer>(m_Native);
    }
    void TearDown() override
    {
        // Whatever the renderer instantiated goes with the materials made here.
        std::set<Object*> materials(m_Materials.begin(), m_Materials.end());
        // Reading the slots finds copies that get_material or get_materials put there, even when a
        // test stopped before recording them. It has to happen before the world is reset, while
        // the renderer can still be asked. A test that destroyed the renderer has set m_Native to
        // null and skips this.
        if (m_Native != nullptr && Object::IDToPointer(m_NativeID) != nullptr)
            for (uint32_t i = 0; i < m_Native->GetMaterialCount(); ++i)
                if (Object* m = Object::IDToPointer(m_Native->GetMaterial(i)))
                    materials.insert(m);
        // A copy is often both in a slot and in this list; the set keeps it once, so it is
        // destroyed once.
        for (Object* m : m_Instances)
            materials.insert(m);
        behaviourtest::ResetWorld();
        // The collector need not finalise before the program ends.
        for (Ref<Z::MaterialPropertyBlock>& block : m_Blocks)
            DisposeBlock(block);
        // The handles are freed only after the blocks have been disposed of, since until then they
        // are what keeps the blocks alive.
        for (RuntimeGCHandle hold : m_BlockHolds)
            RuntimeGCHandleFree(hold);
        for (Object* m : materials)
            if (Object::IDToPointer(m->GetInstanceID()) == m)
                DestroySingleObject(m);
    }

    ::Material* NewMaterial(const char* name)
    {
        ::Material* m = static_cast<::Material*>(
            Object::Produce(TypeOf<::Material>(), TypeOf<::Material>(), 0, kMemBaseObject, kCreateObjectDefault));
        m->Reset();
        m->SetName(name);
        // Recorded here so that TearDown destroys it; callers must not do so themselves.
        m_Materials.push_back(m);
        return m;
    }

    // Makes an empty block that TearDown disposes of. The returned reference and the one in
    // m_Blocks name the same object, so disposing of it through either shows in both.
    Ref<Z::MaterialPropertyBlock> NewBlock()
    {
        m_Blocks.push_back(rt::New<Z::MaterialPropertyBlock>());
        // The vector is memory the collector does not scan: a handle keeps
        // the block alive until the fixture disposes of it.
        m_BlockHolds.push_back(RuntimeGCHandleNew(m_Blocks.back().GetObject(), false));
        return m_Blocks.back();
    }
    // Destroys the engine sheet and nulls the pointer, which marks the block as disposed. A block
    // that a test has disposed of comes here again in TearDown, so DestroyImpl is then called with
    // null and has to accept it.
    static void DisposeBlock(Ref<Z::MaterialPropertyBlock>& block)
    {
        Z::MaterialPropertyBlock::DestroyImpl(block->m_Ptr);
        block->m_Ptr = nullptr;
    }

    // Set to null, together with m_Native, by a test that destroys the object.
    GameObject* m_Object = nullptr;
    MeshRenderer* m_Native = nullptr;
    int32_t m_NativeID = 0;
    Ref<Z::Renderer> m_Managed;
    std::vector<Object*> m_Materials;
    // Copies the renderer made for a test, as opposed to m_Materials, which the test made.
    std::vector<Object*> m_Instances;
    std::vector<Ref<Z::MaterialPropertyBlock>> m_Blocks;
    // One strong handle for each entry of m_Blocks, added in the same call.
    std::vector<RuntimeGCHandle> m_BlockHolds;
};

TEST_F(RendererApi, SharedMaterialIsSetAndReadWithoutACopy)
{
    ASSERT_TRUE(m_Managed);
    // A mesh renderer's wrapper is a renderer to scripts.
    EXPECT_EQ(m_Managed->rt_class->name, "MeshRenderer");
    EXPECT_EQ(m_Managed->rt_class->parent, rt::ClassOf<Z::Renderer>());
    m_Native->SetMaterialCount(0);
    EXPECT_FALSE(m_Managed->get_sharedMaterial()) << "no slot, no material";

    ::Material* shared = NewMaterial("Api");
    Ref<Z::Material> managed = RendererApiWrap<Z::Material>(shared);
    // Setting a material on an empty list makes the first slot: the count goes from 0 to 1.
    m_Managed->set_sharedMaterial(managed);
    ASSERT_EQ(m_Native->GetMaterialCount(), 1u);
    EXPECT_EQ(m_Native->GetMaterial(0), shared->GetInstanceID());
    // Reading back gives the very same wrapper, so no copy was made on the way in or out.
    EXPECT_EQ(m_Managed->get_sharedMaterial().Get(), managed.Get());

    // The material setter is the same call: no copy, the same state.
    m_Managed->set_material(managed);
    EXPECT_EQ(m_Native->GetMaterialCount(), 1u);
    EXPECT_EQ(m_Native->GetMaterial(0), shared->GetInstanceID());

    // A longer list keeps its other slots.
    m_Native->SetMaterialCount(2);
    m_Native->SetMaterialIDAt(1, shared->GetInstanceID());
    // Null empties slot 0, which then holds ID 0, but does not shorten the list: the count stays 2
    // and slot 1 keeps its material.
    m_Managed->set_sharedMaterial(nullptr);
    ASSERT_EQ(m_Native->GetMaterialCount(), 2u);
    EXPECT_EQ(m_Native->GetMaterial(0), 0);
    EXPECT_EQ(m_Native->GetMaterial(1), shared->GetInstanceID());
    EXPECT_FALSE(m_Managed->get_sharedMaterial());
}

// Reading get_material is not a plain read: the first access copies the shared material, names the
// copy with " (Instance)" and puts it in the slot. Later reads find that copy and return it.
TEST_F(RendererApi, OwnMaterialReplacesTheSharedOneInItsSlot)
{
    ::Material* shared = NewMaterial("Api");
    m_Managed->set_sharedMaterial(RendererApiWrap<Z::Material>(shared));
    Ref<Z::Material> own = m_Managed->get_material();
    ASSERT_TRUE(own);
    ::Material* native = static_cast<::Material*>(own->m_CachedPtr);
    ASSERT_NE(native, shared);
    // Recorded before the remaining checks.
    m_Instances.push_back(native);
    EXPECT_STREQ(native->GetName(), "Api (Instance)");
    EXPECT_EQ(m_Managed->get_material().Get(), own.Get()) << "the second access returns the same copy";
    // The shared getter reports what the slot holds, which is now the copy and no longer the
    // original.
    EXPECT_EQ(m_Managed->get_sharedMaterial().Get(), own.Get());
    EXPECT_EQ(m_Native->GetMaterialCount(), 1u);
}

// get_materials turns every slot into the renderer's own copy, as get_material does for one slot.
// Each call builds a new array, but a second call finds the copies already in place and fills the
// array with the same wrappers.
TEST_F(RendererApi, MaterialArrayIsANewArrayOfTheRenderersOwnCopies)
{
    ::Material* first = NewMaterial("First");
    ::Material* second = NewMaterial("Second");
    m_Native->SetMaterialCount(2);
    m_Native->SetMaterialIDAt(0, first->GetInstanceID());
    m_Native->SetMaterialIDAt(1, second->GetInstanceID());

    Ref<rt::Array<Ref<Z::Material>>> materials = m_Managed->get_materials();
    ASSERT_TRUE(materials);
    ASSERT_EQ(materials->get_Length(), 2);
    // The array must be typed as Material for scripts, not as a general object array.
    EXPECT_EQ(materials->rt_class->elementClass, rt::ClassOf<Z::Material>());
    for (int32_t i = 0; i < 2; ++i)
    {
        ASSERT_TRUE((*materials)[i]);
        Object* copy = static_cast<Object*>((*materials)[i]->m_CachedPtr);
        m_Instances.push_back(copy);
        EXPECT_EQ(m_Native->GetMaterial(i), copy->GetInstanceID()) << "slot " << i << " holds the copy";
    }
    EXPECT_STREQ(static_cast<Object*>((*materials)[1]->m_CachedPtr)->GetName(), "Second (Instance)");

    Ref<rt::Array<Ref<Z::Material>>> again = m_Managed->get_materials();
    ASSERT_TRUE(again);
    // Different arrays, same elements: changing one array leaves the other alone, while both lead
    // to the same two materials.
    EXPECT_NE(again.Get(), materials.Get());
    ASSERT_EQ(again->get_Length(), 2);
    EXPECT_EQ((*again)[0].Get(), (*materials)[0].Get());
    EXPECT_EQ((*again)[1].Get(), (*materials)[1].Get());

    m_Native->SetMaterialCount(0);
    Ref<rt::Array<Ref<Z::Material>>> none = m_Managed->get_materials();
    ASSERT_TRUE(none);
    // With no slots the result is an empty array and not null.
    EXPECT_EQ(none->get_Length(), 0);
}

// Setting a block copies its values into a sheet owned by the renderer, and getting copies them
// out again. Neither side shares memory with the other, so each change needs a new call to be
// seen.
TEST_F(RendererApi, PropertyBlockIsCopiedInAndOut)
{
    Ref<Z::MaterialPropertyBlock> block = NewBlock();
    RendererApiSheet(block)->SetFloat(FastPropertyName("_Glow"), 0, 0.5f);
    m_Managed->SetPropertyBlock(block);
    ASSERT_NE(m_Native->GetCustomProperties(), nullptr);
    EXPECT_NE(m_Native->GetCustomProperties(), RendererApiSheet(block)) << "the renderer keeps its own sheet";
    EXPECT_FLOAT_EQ(RendererApiFloat(m_Native->GetCustomProperties(), "_Glow"), 0.5f);
    // Equal hashes show that the two sheets hold the same properties although they are separate
    // objects.
    EXPECT_EQ(m_Native->GetCustomProperties()->GetHash(), RendererApiSheet(block)->GetHash());
    EXPECT_NE(RendererApiSheet(block)->GetHash(), 0u) << "the block's hash is brought up to date";

    // Later changes to the block do not reach the renderer until set again.
    RendererApiSheet(block)->SetFloat(FastPropertyName("_Glow"), 0, 0.75f);
    EXPECT_FLOAT_EQ(RendererApiFloat(m_Native->GetCustomProperties(), "_Glow"), 0.5f);

    Ref<Z::MaterialPropertyBlock> dest = NewBlock();
    // The block now holds 0.75, but the renderer still answers with the 0.5 it was given.
    m_Managed->GetPropertyBlock(dest);
    EXPECT_FLOAT_EQ(RendererApiFloat(RendererApiSheet(dest), "_Glow"), 0.5f);

    // Without a block of its own the renderer clears the caller's.
    m_Managed->SetPropertyBlock(nullptr);
    EXPECT_EQ(m_Native->GetCustomProperties(), nullptr);
    m_Managed->GetPropertyBlock(dest);
    // dest held _Glow from the earlier call, so a count of 0 shows that it was really cleared and
    // not merely left alone.
    EXPECT_EQ(RendererApiSheet(dest)->GetPropertyCount(), 0);

    // A disposed block clears too.
    m_Managed->SetPropertyBlock(block);
    // The renderer needs a sheet again first; otherwise the null after the disposed block would
    // prove nothing.
    ASSERT_NE(m_Native->GetCustomProperties(), nullptr);
    Ref<Z::MaterialPropertyBlock> disposed = NewBlock();
    DisposeBlock(disposed);
    m_Managed->SetPropertyBlock(disposed);
    EXPECT_EQ(m_Native->GetCustomProperties(), nullptr);
}

// Reading into a missing block names the parameter dest, whether the block is null or has been
// disposed of. Once the engine renderer is gone, every call tried here raises
// NullReferenceException instead.
TEST_F(RendererApi, MissingBlocksAndDestroyedRenderersRaise)
{
    EXPECT_EQ(RendererApiNullParameter([&] { m_Managed->GetPropertyBlock(nullptr); }), "dest");
    Ref<Z::MaterialPropertyBlock> disposed = NewBlock();
    DisposeBlock(disposed);
    EXPECT_EQ(RendererApiNullParameter([&] { m_Managed->GetPropertyBlock(disposed); }), "dest");

    // Destroying the object takes the renderer with it. Both pointers are cleared at once because
    // TearDown would otherwise use m_Native; the managed wrapper stays and is what the checks
    // call.
    DestroyObject(m_Object);
    m_Object = nullptr;
    m_Native = nullptr;
    // The renderer is checked before the block.
    EXPECT_EQ(Thrown([&] { m_Managed->GetPropertyBlock(nullptr); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { m_Managed->SetPropertyBlock(nullptr); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { m_Managed->get_sharedMaterial(); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { m_Managed->set_sharedMaterial(nullptr); }), "NullReferenceException");
    EXPECT_EQ(Thrown([&] { m_Managed->get_materials(); }), "NullReferenceException");
}
}  // namespace
