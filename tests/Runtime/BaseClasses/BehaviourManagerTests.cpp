#include <functional>
#include <memory>
#include <utility>

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Threads/ManagedTempMem.h"

namespace
{
std::vector<std::string> s_ManagerCalls;

// A behaviour that records its calls and may run extra work in them; it is
// listed by the test, not by an owner.
class ListedBehaviour : public Behaviour
{
    ZERUZ_OBJECT_TYPE(ListedBehaviour)
public:
    explicit ListedBehaviour(std::string n) : Behaviour(kMemBaseObject), name(std::move(n)), node(this) {}
    void Update() override { Called("update"); }
    void FixedUpdate() override { Called("fixed"); }
    void LateUpdate() override { Called("late"); }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Called(const char* kind)
    {
        s_ManagerCalls.push_back(name + ":" + kind);
        if (during)
            during();
    }
    std::string name;
    BehaviourListNode node;
    std::function<void()> during;
};

class BehaviourListTest : public testing::Test
{
protected:
    void SetUp() override { s_ManagerCalls.clear(); }
    ListedBehaviour* Make(const char* name)
    {
        m_Behaviours.emplace_back(new ListedBehaviour(name));
        return m_Behaviours.back().get();
    }
    // The manager goes first: nodes outliving it must still unlink safely.
    std::vector<std::unique_ptr<ListedBehaviour>> m_Behaviours;
    BehaviourManager m_Manager;
};
}

RuntimeTypeRecord ListedBehaviour::s_TypeRecord;

TEST_F(BehaviourListTest, CallsByExecutionOrderThenRegistrationOrder)
{
    m_Manager.AddBehaviour(Make("a100")->node, 100);
    m_Manager.AddBehaviour(Make("b-5")->node, -5);
    m_Manager.AddBehaviour(Make("c0")->node, 0);
    m_Manager.AddBehaviour(Make("d0")->node, 0);
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"b-5:update", "c0:update", "d0:update", "a100:update"}));
    s_ManagerCalls.clear();
    m_Manager.AddBehaviour(Make("e0")->node, 0);
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"b-5:update", "c0:update", "d0:update", "e0:update", "a100:update"}));
}

TEST_F(BehaviourListTest, RegisteringDuringAPassWaitsForTheNextPass)
{
    ListedBehaviour* a = Make("a");
    ListedBehaviour* late = Make("late");
    ListedBehaviour* again = Make("again");
    m_Manager.AddBehaviour(a->node, 0);
    m_Manager.AddBehaviour(again->node, 0);
    a->during = [&] {
        m_Manager.AddBehaviour(late->node, 0);
        // Leaving and joining again also waits for the next pass.
        m_Manager.AddBehaviour(again->node, 0);
    };
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:update"}));
    a->during = nullptr;
    s_ManagerCalls.clear();
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:update", "late:update", "again:update"}));
}

TEST_F(BehaviourListTest, UnlinkingDuringAPassSkipsOnlyTheUnlinked)
{
    ListedBehaviour* a = Make("a");
    ListedBehaviour* b = Make("b");
    ListedBehaviour* c = Make("c");
    for (ListedBehaviour* x : {a, b, c})
        m_Manager.AddBehaviour(x->node, 0);
    a->during = [&] { b->node.RemoveFromList(); };
    // The current one leaving its own list does not disturb the pass.
    c->during = [&] { c->node.RemoveFromList(); };
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:update", "c:update"}));
    EXPECT_FALSE(b->node.IsInList());
    EXPECT_FALSE(c->node.IsInList());
    s_ManagerCalls.clear();
    m_Manager.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:update"}));
}

TEST_F(BehaviourListTest, EachManagerCallsItsOwnOperation)
{
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    ListedBehaviour* a = Make("a");
    ListedBehaviour* b = Make("b");
    fixed.AddBehaviour(a->node, 0);
    late.AddBehaviour(b->node, 0);
    fixed.Update();
    late.Update();
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:fixed", "b:late"}));
    a->node.RemoveFromList();
    b->node.RemoveFromList();
}

// Each of the three passes makes its calls with a scratch-memory scope of its
// own current, and leaves it when it ends.
TEST_F(BehaviourListTest, EveryPassCallsInsideAScratchMemoryScope)
{
    FixedBehaviourManager fixed;
    LateBehaviourManager late;
    ListedBehaviour* a = Make("a");
    std::vector<bool> scoped;
    a->during = [&] {
        ManagedTempMemScope* scope = ManagedTempMemScope::GetCurrent();
        scoped.push_back(scope != nullptr && scope->GetAllocator().Contains(scope->GetAllocator().Allocate(64, 16)));
    };
    ASSERT_EQ(ManagedTempMemScope::GetCurrent(), nullptr);
    const std::pair<BaseBehaviourManager*, std::function<void()>> passes[] = {
        {&m_Manager, [&] { m_Manager.Update(); }}, {&fixed, [&] { fixed.Update(); }}, {&late, [&] { late.Update(); }}};
    for (const auto& pass : passes)
    {
        pass.first->AddBehaviour(a->node, 0);
        pass.second();
        a->node.RemoveFromList();
        EXPECT_EQ(ManagedTempMemScope::GetCurrent(), nullptr) << "the pass leaves its scope";
    }
    EXPECT_EQ(s_ManagerCalls, (std::vector<std::string>{"a:update", "a:fixed", "a:late"}));
    EXPECT_EQ(scoped, (std::vector<bool>{true, true, true}));
}

TEST(BehaviourManagers, CreatedWithTheBehaviourClass)
{
    // The object-model start-up of this binary ran the Behaviour class's init callback.
    EXPECT_TRUE(BehaviourManagersExist());
    EXPECT_NE(&BehaviourManager::Instance(), static_cast<BaseBehaviourManager*>(&LateBehaviourManager::Instance()));
}
