/*
 * Checks how animation bindings made from a path, a type and an attribute name resolve to fields
 * of a live component, and how floats are converted when written through them. A global
 * environment registers the needed types before the object model starts, and the fixture builds a
 * game object with a transform and a test component. The tests pass MakeBinding's result to
 * BindValue together with the transform, then inspect or write through the BoundCurve it fills in.
 * The attribute names come from the component's Transfer method, so the two must match.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/GenericAnimationBindingCache.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/Crc32.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Nested in the component as "outer", so its field is reached by the dotted name "outer.inner";
// plain "inner" must not bind.
struct BindingTestInner
{
    float inner = 0.0f;
    static const char* GetTypeString() { return "BindingTestInner"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(inner, "inner"); }
};

class BindingTestComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(BindingTestComponent)
    ZERUZ_DECLARE_TRANSFER(BindingTestComponent)
public:
    explicit BindingTestComponent(MemLabelId label) : Zeruz::Component(label) {}
    void AwakeFromLoad(int awakeMode) override { lastAwakeMode = awakeMode; }
    // -1 differs from the 16 that a test expects after a notify, so an awake that does not happen
    // cannot pass.
    int lastAwakeMode = -1;
    float speed = 0.0f;
    bool on = false;
    int32_t count = 0;
    BindingTestInner outer;
    float hidden = 0.0f;
};
}  // namespace

RuntimeTypeRecord BindingTestComponent::s_TypeRecord;

template<class TransferFunction>
void BindingTestComponent::Transfer(TransferFunction& transfer)
{
    Zeruz::Component::Transfer(transfer);
    transfer.Transfer(speed, "m_Speed");
    transfer.Transfer(on, "m_On");
    transfer.Align();
    transfer.Transfer(count, "m_Count");
    transfer.Transfer(outer, "outer");
    // The extra flag is what sets this float apart from m_Speed: m_Speed binds, m_Hidden is
    // expected to fail.
    transfer.Transfer(hidden, "m_Hidden", 1u << 23);
}
ZERUZ_IMPLEMENT_TRANSFER(BindingTestComponent)

namespace
{
class BindingCacheEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The component type names Component as its base, so it is registered after the core
        // types, and like them before InitializeObjectModel.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        RegisterObjectClass(&BindingTestComponent::s_TypeRecord, {"BindingTestComponent", "", 910481, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<BindingTestComponent>, sizeof(BindingTestComponent), "Test");
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here frees it.
[[maybe_unused]] testing::Environment* const s_BindingCacheEnvironment = testing::AddGlobalTestEnvironment(new BindingCacheEnvironment);

template<class T>
T* BindingTestProduce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

class BindingCache : public testing::Test
{
protected:
    void SetUp() override
    {
        go = BindingTestProduce<GameObject>();
        transform = BindingTestProduce<Transform>();
        go->AppendComponentNoAwake(transform);
        component = BindingTestProduce<BindingTestComponent>();
        go->AppendComponentNoAwake(component);
    }
    void TearDown() override
    {
        DestroySingleObject(component);
        DestroySingleObject(transform);
        DestroySingleObject(go);
    }

    GameObject* go = nullptr;
    Transform* transform = nullptr;
    BindingTestComponent* component = nullptr;
};
}  // namespace

TEST_F(BindingCache, BindingsResolveToTheirFieldsAndKinds)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    struct Case
    {
        const char* path;
        const RuntimeTypeRecord* type;
        const char* attribute;
        bool pptr;
        uint32_t bindType;  // kUnbound: the bind fails
        int field;          // which field of the component it binds, when bound there
    } cases[] = {
        {"", TypeOf<GameObject>(), "m_IsActive", false, kUnbound, 0},
        {"Child", TypeOf<GameObject>(), "m_IsActive", false, kBindGameObjectActive, 0},
        {"", TypeOf<BindingTestComponent>(), "m_Speed", false, kBindFloat, 1},
        {"", TypeOf<BindingTestComponent>(), "m_On", false, kBindFloatToBool, 2},
        {"", TypeOf<BindingTestComponent>(), "m_Count", false, kBindFloatToInt, 3},
        {"", TypeOf<BindingTestComponent>(), "outer.inner", false, kBindFloat, 4},
        {"", TypeOf<BindingTestComponent>(), "inner", false, kUnbound, 0},
        {"", TypeOf<BindingTestComponent>(), "m_Hidden", false, kUnbound, 0},
        {"", TypeOf<BindingTestComponent>(), "m_Speed", true, kUnbound, 0},
    };
    // Index 0 serves the failed binds and also the game object's active state, which binds without
    // a component field and so with a null targetAddress.
    void* const fields[] = {nullptr, &component->speed, &component->on, &component->count, &component->outer.inner};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        const GenericBinding binding = cache.MakeBinding(c.path, c.type, 0, c.attribute, c.pptr);
        BoundCurve bound;
        // The transform is passed in directly, so the path does not select the object here. It
        // still matters for m_IsActive: an empty path is refused, while "Child" binds on this same
        // transform.
        const RuntimeTypeRecord* kind = cache.BindValue(binding, *transform, bound);
        EXPECT_EQ(kind != nullptr, c.bindType != kUnbound);
        EXPECT_EQ(bound.bindType, c.bindType);
        EXPECT_EQ(bound.targetAddress, fields[c.field]);
    }
}

TEST_F(BindingCache, SetValuesRoundAndThreshold)
{
    GenericAnimationBindingCache& cache = GetGenericAnimationBindingCache();
    BoundCurve onBound, countBound;
    ASSERT_NE(cache.BindValue(cache.MakeBinding("", TypeOf<BindingTestComponent>(), 0, "m_On", false), *transform, onBound), nullptr);
    ASSERT_NE(cache.BindValue(cache.MakeBinding("", TypeOf<BindingTestComponent>(), 0, "m_Count", false), *transform, countBound), nullptr);
    // Bools go by magnitude: 0.0005 is stored as false, -0.002 as true. Ints round halves upward,
    // so 2.5 gives 3 and -2.5 gives -2, and 1e20 is held at the largest int.
    struct Case
    {
        const BoundCurve* bound;
        float value;
        int stored;
    } cases[] = {{&onBound, 0.0005f, 0}, {&onBound, -0.002f, 1}, {&onBound, 0.0f, 0}, {&countBound, 2.5f, 3}, {&countBound, -2.5f, -2},
        {&countBound, 1e20f, 2147483647}};
    for (const Case& c : cases)
    {
        SetBoundCurveFloatValue(*c.bound, c.value);
        const int stored = c.bound == &onBound ? int(component->on) : component->count;
        EXPECT_EQ(stored, c.stored) << c.value;
        EXPECT_EQ(GetBoundCurveFloatValue(*c.bound), float(c.stored));
    }
    // As a float 2147483647 becomes 2147483648, which is stored as the largest int. The loop's
    // last case left that value there, so nothing changes and the call returns false; 4 does
    // change it.
    EXPECT_FALSE(SetBoundCurveFloatValue(countBound, 2147483647.0f));
    EXPECT_TRUE(SetBoundCurveFloatValue(countBound, 4.0f));

    // Written values are announced as an animation awake.
    NotifyAnimatedObject(*component);
    EXPECT_EQ(component->lastAwakeMode, 16);

    GenericBinding transformBinding = cache.MakeTransformBinding("A/B", 2);
    // The path hash covers the three characters of "A/B", without the terminating zero.
    EXPECT_EQ(transformBinding.path, Crc32End(Crc32Feed(Crc32Begin(), "A/B", 3)));
    EXPECT_EQ(transformBinding.typeID, TypeOf<Transform>()->persistentTypeID);
}
