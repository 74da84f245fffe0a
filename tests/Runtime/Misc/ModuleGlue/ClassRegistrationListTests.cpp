// The engine class list: after it runs, every class it names is registered
// under its persistent ID, and every concrete one can be made by that ID.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/BaseClasses/RuntimeTypeRegistry.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Misc/ModuleGlue/ClassRegistrationList.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace
{
// Sets up the class registry and object model once for the whole program. The tests rely on it and
// do no setup of their own.
class Environment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The classes are registered before the object model starts. TearDown goes the other way
        // and shuts the object model down before the static cleanups run.
        ExecuteStaticInitializers();
        RegisterAllClasses();
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Runs during static initialization, so the environment is known before the tests start.
// GoogleTest takes ownership and deletes it; the pointer itself is not needed.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new Environment);

// One expected row of the registry. Rows that give three values get the module Core from the
// default below.
struct ListedClass
{
    const char* name;
    int32_t id;
    bool isAbstract;
    const char* module = "Core";
};

// The classes of the list that this program contains.
const ListedClass kClasses[] = {
    {"Behaviour", 8, true},
    {"Component", 2, false},
    {"EditorExtension", 18, true},
    {"NamedObject", 130, true},
    {"PreloadData", 150, false},
    {"GameObject", 1, false},
    {"QualitySettings", 47, false},
    {"GlobalGameManager", 6, true},
    {"GameManager", 9, true},
    {"MonoBehaviour", 114, false},
    {"TextAsset", 49, false},
    {"RectTransform", 224, false},
    {"Transform", 4, false},
    {"TagManager", 78, false},
    {"GraphicsSettings", 30, false},
    {"DelayedCallManager", 98, false},
    {"InputManager", 13, false},
    {"TimeManager", 5, false},
    {"BuildSettings", 141, false},
    {"PlayerSettings", 129, false},
    {"ResourceManager", 147, false},
    {"RuntimeInitializeOnLoadManager", 300, false},
    {"ZeruzConnectSettings", 310, false},
    {"MonoManager", 116, false},
    {"MonoScript", 115, false},
    {"LevelGameManager", 3, true},
    {"Texture", 27, true},
    {"LowerResBlitTexture", 1480428607, false},
    {"LightmapSettings", 157, false},
    {"LightProbes", 258, false},
    {"Texture2D", 28, false},
    {"Mesh", 43, false},
    {"Renderer", 25, true},
    {"MeshRenderer", 23, false},
    {"MeshFilter", 33, false},
    {"SkinnedMeshRenderer", 137, false},
    {"Sprite", 213, false},
    {"SpriteAtlas", 687078895, false},
    {"Motion", 207, true, "Animation"},
    {"AnimationClip", 74, false, "Animation"},
    {"RuntimeAnimatorController", 93, true, "Animation"},
    {"AnimatorController", 91, false, "Animation"},
    {"AnimatorOverrideController", 221, false, "Animation"},
    {"Animator", 95, false, "Animation"},
    {"ConstraintComponent", 1001, true, "Animation"},
    {"PositionConstraint", 1002, false, "Animation"},
    {"RotationConstraint", 1003, false, "Animation"},
    {"ScaleConstraint", 1004, false, "Animation"},
    {"ParentConstraint", 1005, false, "Animation"},
    {"AimConstraint", 1006, false, "Animation"},
    {"LookAtConstraint", 1007, false, "Animation"},
    {"Animation", 111, false, "Animation"},
    {"Font", 128, false, "TextRendering"},
    {"TextMesh", 102, false, "TextRendering"},
    {"Canvas", 223, false, "UI"},
    {"CanvasRenderer", 222, false, "UI"},
    {"CanvasGroup", 225, false, "UI"},
};

// Looks each class up by ID alone, then compares the record found with the row, so a swapped ID
// shows up as a wrong name. Making the object tests the record's abstract flag in practice.
TEST(ClassRegistrationList, EveryListedClassIsMadeByItsPersistentID)
{
    for (const ListedClass& c : kClasses)
    {
        // Adds the class name to any failure in this round, since the checks below carry no
        // message.
        SCOPED_TRACE(c.name);
        const RuntimeTypeRecord* type = FindTypeByPersistentTypeID(c.id);
        // Ends the whole test, not just this round, because the record is read through the pointer
        // next.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->className, c.name);
        EXPECT_STREQ(type->moduleName, c.module);
        EXPECT_NE(type->runtimeTypeIndex, kRuntimeTypeIndexUnset);
        EXPECT_EQ(type->isAbstract != 0, c.isAbstract);
        Object* made = Object::Produce(type, type, 0, kMemBaseObject, kCreateObjectDefault);
        // Behaviour (ID 8) is abstract and must yield null, which leaves nothing to destroy.
        // Component (ID 2) is not, and must yield an object of exactly the type asked for.
        if (c.isAbstract)
        {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetType(), type);
        DestroySingleObject(made);
    }
}

// Compares only the names found under the IDs, from int at 100000 to void at 100011. No object is
// made from these types.
TEST(ClassRegistrationList, NonObjectTypesComeFirstWithTheirIDs)
{
    const struct
    {
        const char* name;
        int32_t id;
    } plain[] = {{"int", 100000}, {"bool", 100001}, {"float", 100002}, {"MonoObject", 100003}, {"Collision", 100004}, {"Vector3f", 100005},
                 {"RootMotionData", 100006}, {"Collision2D", 100007}, {"AudioMixerLiveUpdateFloat", 100008},
                 {"AudioMixerLiveUpdateBool", 100009}, {"Polygon2D", 100010}, {"void", 100011}};
    for (const auto& p : plain)
    {
        const RuntimeTypeRecord* type = FindTypeByPersistentTypeID(p.id);
        ASSERT_NE(type, nullptr) << p.name;
        EXPECT_STREQ(type->className, p.name);
    }
}
// A light destroyed with command buffers still attached to its events
// drops its lists and the references they held.
TEST(ClassRegistrationList, ADestroyedLightReleasesTheCommandBuffersAttachedToIt)
{
    Object* made = Object::Produce(TypeOf<Light>(), TypeOf<Light>(), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    // Taken now because the lists are looked up by this ID after the light is gone.
    const int32_t id = made->GetInstanceID();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    // Both calls attach the same buffer, to events 0 and 5, with every bit of the last argument
    // set.
    AddLightCommandBuffer(id, 0, buffer, ~0u);
    AddLightCommandBuffer(id, 5, buffer, ~0u);
    // One reference from Create and one for each of the two events.
    EXPECT_EQ(buffer->GetReferenceCount(), 3);
    DestroySingleObject(made);
    // Null means that the light's whole entry is gone, not merely emptied.
    EXPECT_EQ(PeekLightCommandBuffers(id), nullptr);
    // The reference from Create keeps the buffer alive, so its count can still be read after the
    // light's two are dropped. The Release below gives up that last one.
    EXPECT_EQ(buffer->GetReferenceCount(), 1);
    buffer->Release();
}

}  // namespace
