/*
 * Checks the TransformGetChild, TransformSetParent and TransformIsChildOf functions against real
 * hierarchies built with MakeTransform. A failed child lookup comes back through an exception
 * out-parameter rather than a C++ throw, so the tests hand in a pointer and reset it to null
 * before reuse. The fixture starts the managed runtime if it is not yet running, and the exception
 * checks read class names and message text through it. Each test destroys the roots it leaves
 * behind.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Transform/ScriptBindingChecks/TransformBindingChecks.h"
#include "platform/managed/Corlib.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

// The core module's exception class, as the scripting API declares it.
namespace ZeruzEngine
{
struct ZeruzException : System::Exception
{
    ZERUZ_CLASS(ZeruzException, System::Exception, "ZeruzEngine.CoreModule.dll", "ZeruzEngine", "ZeruzException") {}
};
}
ZERUZ_REGISTER(ZeruzEngine::ZeruzException)

using namespace transformtest;

namespace
{
class TransformBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // SetUp runs before every test of the fixture, but the runtime outlives a single test, so
        // later ones skip the init.
        if (!RuntimeIsInitialized())
            RuntimeInit("Transform Bindings Test Domain");
    }
};

std::string MessageOf(ScriptingExceptionPtr e)
{
    // The cast is unchecked and the pointer is dereferenced, so a caller has to assert that the
    // exception is non-null first.
    return rt::ToUtf8(static_cast<System::Exception*>(e)->_message.Get());
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
}

TEST_F(TransformBindings, GetChildInRangeOrTheOutOfBoundsException)
{
    Transform* root = MakeTransform("root");
    Transform* first = MakeTransform("first");
    Transform* second = MakeTransform("second");
    first->SetParent(root);
    second->SetParent(root);

    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(TransformGetChild(*root, 0, &exception), first);
    EXPECT_EQ(TransformGetChild(*root, 1, &exception), second);
    EXPECT_EQ(exception, nullptr);
    // With two children the valid range is 0 to 1: -1 lies below it and 2 equals the child count.
    // The pointer is cleared each round, or an exception left by an earlier index would satisfy
    // the non-null check.
    for (int index : {-1, 2, 1000})
    {
        exception = nullptr;
        EXPECT_EQ(TransformGetChild(*root, index, &exception), nullptr) << index;
        ASSERT_NE(exception, nullptr) << index;
        EXPECT_STREQ(RuntimeClassGetName(RuntimeObjectGetClass(exception)), "ZeruzException");
        EXPECT_STREQ(RuntimeClassGetNamespace(RuntimeObjectGetClass(exception)), "ZeruzEngine");
        EXPECT_EQ(MessageOf(exception), "Transform child out of bounds");
    }
    exception = nullptr;
    EXPECT_EQ(TransformGetChild(*first, 0, &exception), nullptr);  // no children at all
    EXPECT_NE(exception, nullptr);
    DestroyTree(root);
}

TEST_F(TransformBindings, SetParentMapsTheWorldPositionFlagToTheHierarchyMode)
{
    Transform* parent = MakeTransform("parent");
    parent->SetPosition(Vector3f(10, 0, 0));

    Transform* keepsLocal = MakeTransform("keepsLocal");
    keepsLocal->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(TransformSetParent(*keepsLocal, parent, false));
    ExpectNear(keepsLocal->GetLocalPosition(), Vector3f(1, 2, 3));
    ExpectNear(keepsLocal->GetPosition(), Vector3f(11, 2, 3));

    Transform* keepsWorld = MakeTransform("keepsWorld");
    keepsWorld->SetLocalPosition(Vector3f(1, 2, 3));
    EXPECT_TRUE(TransformSetParent(*keepsWorld, parent, true));
    ExpectNear(keepsWorld->GetPosition(), Vector3f(1, 2, 3));
    // Keeping world x = 1 under a parent at x = 10 needs local x = 1 - 10 = -9.
    ExpectNear(keepsWorld->GetLocalPosition(), Vector3f(-9, 2, 3));

    EXPECT_TRUE(TransformIsChildOf(*keepsLocal, *parent));
    // A transform counts as a child of itself.
    EXPECT_TRUE(TransformIsChildOf(*keepsLocal, *keepsLocal));
    EXPECT_FALSE(TransformIsChildOf(*parent, *keepsLocal));
    EXPECT_FALSE(TransformIsChildOf(*keepsWorld, *keepsLocal));

    EXPECT_TRUE(TransformSetParent(*keepsWorld, nullptr, true));
    EXPECT_EQ(keepsWorld->GetParent(), nullptr);
    ExpectNear(keepsWorld->GetPosition(), Vector3f(1, 2, 3));
    DestroyTree(keepsWorld);
    DestroyTree(parent);
}
