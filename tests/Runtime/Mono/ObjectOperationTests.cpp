// Object operations for scripts: message arguments, delayed calls by name
// and delayed destruction, over real engine objects and managed instances.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Mono/ScriptFixtures.h"

using namespace monotest;

namespace ops
{
std::vector<std::string> g_Calls;

struct Invoked : ZeruzEngine::MonoBehaviour
{
    void Tick() { g_Calls.push_back("Tick"); }
    void Tock() { g_Calls.push_back("Tock"); }
    void OnInt(int32_t value) { g_Calls.push_back("OnInt:" + std::to_string(value)); }
    void OnText(rt::Ref<System::String> text) { g_Calls.push_back("OnText:" + rt::ToUtf8(text.Get())); }
    void Tick2(int32_t) { g_Calls.push_back("Tick2"); }
    ZERUZ_CLASS(Invoked, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Invoked")
    {
        b.Method<&Invoked::Tick>("Tick")
            .Method<&Invoked::Tock>("Tock")
            .Method<&Invoked::OnInt>("OnInt")
            .Method<&Invoked::OnText>("OnText")
            .Method<&Invoked::Tick2>("Tick2");
    }
};
}  // namespace ops

ZERUZ_REGISTER(ops::Invoked)

namespace
{
using ops::g_Calls;

double s_Time = 0.0;
int64_t s_Frame = 0;
DelayedCallClock s_Clock{[] { return s_Time; }, [] { return s_Time; }, [] { return s_Time; }, [] { return s_Frame; }};

class ObjectOperations : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        s_Time = 0.0;
        s_Frame = 0;
        SetDelayedCallClock(&s_Clock);
        m_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<GlobalGameManager>(), TypeOf<DelayedCallManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(kDelayedCallManager, m_Manager);
    }
    void TearDown() override
    {
        m_Manager->RemoveAllCalls();
        SetManagerPtrInContext(kDelayedCallManager, nullptr);
        DestroySingleObject(m_Manager);
        SetDelayedCallClock(nullptr);
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (Object::IDToPointer(m_IDs[i]) != nullptr)
                DestroyGameObject(m_Objects[i]);
    }

    // A game object holding one script whose managed instance is Invoked.
    TestMonoBehaviour* MakeScript(const char* name, GameObject** owner = nullptr, TestTransform** transform = nullptr)
    {
        GameObject* go = MakeGameObject(name, transform);
        TestMonoBehaviour* script = Make<TestMonoBehaviour>();
        go->AppendComponentNoAwake(script);
        script->SetEnabled(true);
        ConnectScriptingWrapperToObject(script, rt::New<ops::Invoked>());
        m_Objects.push_back(go);
        m_IDs.push_back(go->GetInstanceID());
        if (owner)
            *owner = go;
        return script;
    }

    void Advance(double to)
    {
        s_Time = to;
        ++s_Frame;
        m_Manager->Update(kRunDynamicFrameRate);
    }

    DelayedCallManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
    std::vector<int32_t> m_IDs;
};

TEST_F(ObjectOperations, MessageArgumentReachesOnlyAParameterItFits)
{
    GameObject* go = nullptr;
    MakeScript("Target", &go);
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);
    const int32_t seven = -7;
    ScriptingObjectPtr boxed = RuntimeValueBox(common.int32, &seven);
    ScriptingObjectPtr text = ScriptingStringNewFromCString("hi");

    EXPECT_TRUE(GameObjectSendMessage(*go, "OnInt", boxed));
    EXPECT_TRUE(GameObjectSendMessage(*go, "OnText", text));
    EXPECT_TRUE(GameObjectSendMessage(*go, "Tick", text)) << "a method without parameters ignores the argument";
    EXPECT_FALSE(GameObjectSendMessage(*go, "OnInt", text));
    EXPECT_FALSE(GameObjectSendMessage(*go, "OnText", boxed));
    EXPECT_FALSE(GameObjectSendMessage(*go, "OnText", nullptr));
    EXPECT_FALSE(GameObjectSendMessage(*go, "Missing", nullptr));
    const std::vector<std::string> expected = {"OnInt:-7", "OnText:hi", "Tick"};
    EXPECT_EQ(g_Calls, expected);
}

TEST_F(ObjectOperations, DelayedInvokesByExactName)
{
    TestMonoBehaviour* script = MakeScript("Target");
    InvokeDelayed(*script, "Tick", 1.0f, 0.0f);
    InvokeDelayed(*script, "Tock", 0.5f, 1.0f);
    InvokeDelayed(*script, "Tick2", 0.1f, 0.0f);  // has a parameter: never called
    EXPECT_TRUE(IsInvokingAny(*script));
    EXPECT_TRUE(IsInvoking(*script, "Tick"));
    EXPECT_FALSE(IsInvoking(*script, "tick"));
    CancelInvoke(*script, "tick");
    EXPECT_TRUE(IsInvoking(*script, "Tick")) << "a name differing in case cancels nothing";

    Advance(0.6);
    Advance(1.1);
    Advance(1.6);
    const std::vector<std::string> expected = {"Tock", "Tick", "Tock"};
    EXPECT_EQ(g_Calls, expected);
    EXPECT_FALSE(IsInvoking(*script, "Tick"));
    EXPECT_FALSE(IsInvoking(*script, "Tick2"));
    EXPECT_TRUE(IsInvoking(*script, "Tock")) << "repeating";

    CancelInvoke(*script, "Tock");
    EXPECT_FALSE(IsInvokingAny(*script));
    InvokeDelayed(*script, "Tick", 5.0f, 0.0f);
    InvokeDelayed(*script, "Tock", 5.0f, 0.0f);
    CancelAllInvokes(*script);
    EXPECT_FALSE(IsInvokingAny(*script));
    Advance(10.0);
    EXPECT_EQ(g_Calls.size(), 3u);
}

TEST_F(ObjectOperations, DestroyWithoutDelayDisablesBehavioursOneLevelDown)
{
    GameObject* root = nullptr;
    GameObject* child = nullptr;
    GameObject* grandchild = nullptr;
    TestTransform* rootTransform = nullptr;
    TestTransform* childTransform = nullptr;
    TestTransform* grandchildTransform = nullptr;
    TestMonoBehaviour* rootScript = MakeScript("Root", &root, &rootTransform);
    TestMonoBehaviour* childScript = MakeScript("Child", &child, &childTransform);
    TestMonoBehaviour* grandchildScript = MakeScript("Grandchild", &grandchild, &grandchildTransform);
    childTransform->SetParent(rootTransform);
    grandchildTransform->SetParent(childTransform);
    // Destruction refused at this time: the behaviours are still disabled
    // and nothing is scheduled.
    root->SetHideFlags(root->GetHideFlags() | 64u);
    {
        LogCapture log;
        ScriptingDestroyDelayed(root->GetInstanceID(), 0.0f);
        EXPECT_EQ(log.CountContaining("Destroying object \"Root\" is not allowed at this time."), 1u);
    }
    EXPECT_FALSE(rootScript->GetEnabled());
    EXPECT_FALSE(childScript->GetEnabled());
    EXPECT_TRUE(grandchildScript->GetEnabled());
    EXPECT_EQ(m_Manager->GetRecordCount(), 0u);
    root->SetHideFlags(root->GetHideFlags() & ~64u);
    grandchildTransform->SetParent(nullptr);
    childTransform->SetParent(nullptr);

    // A behaviour alone is disabled and destroyed after the delay.
    ScriptingDestroyDelayed(grandchildScript->GetInstanceID(), 0.0f);
    EXPECT_FALSE(grandchildScript->GetEnabled());
    EXPECT_EQ(m_Manager->GetRecordCount(), 1u);
    ScriptingDestroyDelayed(987654321, 0.0f);  // gone: nothing
    EXPECT_EQ(m_Manager->GetRecordCount(), 1u);

    ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(&exception);
    ScriptingDestroyImmediate(nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
}
}  // namespace
