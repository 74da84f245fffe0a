// The event trigger's entries: every entry of a kind runs in list order, a
// null callback is passed over, and a trigger without entries still stops
// the walk up the hierarchy at its object; the entries are stored with the
// trigger.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Transform/Transform.h"
#include "tests/ui/UITestScripts.h"

namespace uitest
{
namespace
{
using behaviourtest::AddScript;
using behaviourtest::ClearEvents;
using behaviourtest::Joined;
using behaviourtest::MakeGameObject;

struct TriggerListener : System::Object
{
    Ref<System::String> m_Name;
    void Take(Ref<BaseEventInfo>) { behaviourtest::Record("listener." + rt::ToUtf8(m_Name.Get())); }
    ZERUZ_CLASS(TriggerListener, System::Object, "Game.dll", "UITest", "TriggerListener")
    {
        b.Field("m_Name", &TriggerListener::m_Name).Method<&TriggerListener::Take>("Take");
    }
};

Ref<TriggerEntry> Entry(EventKind kind, const char* listenerName)
{
    Ref<TriggerEntry> e = rt::New<TriggerEntry>();
    e->eventKind = static_cast<int32_t>(kind);
    Ref<TriggerListener> l = rt::New<TriggerListener>();
    l->m_Name = rt::NewString(listenerName);
    e->callback->AddListener(ZeruzEngine::Events::ZeruzAction<Ref<BaseEventInfo>>::Bind<&TriggerListener::Take>(l));
    return e;
}

class Triggers : public testing::Test
{
protected:
    void SetUp() override { behaviourtest::ResetWorld(); }
    void TearDown() override { behaviourtest::ResetWorld(); }
};

TEST_F(Triggers, EntriesOfTheKindRunInOrderAndNullCallbacksArePassedOver)
{
    GameObject* go = MakeGameObject("Triggered");
    Ref<EventTrigger> trigger = Managed<EventTrigger>(AddScript(*go, rt::ClassOf<EventTrigger>()));
    EXPECT_EQ(trigger->get_triggers()->get_Count(), 0) << "made when first asked for";
    Ref<TriggerEntry> silent = rt::New<TriggerEntry>();
    silent->callback = nullptr;
    EXPECT_EQ(rt::New<TriggerEntry>()->eventKind, static_cast<int32_t>(EventKind::PointerClick)) << "a new entry listens to clicks";
    for (Ref<TriggerEntry> e : {Entry(EventKind::PointerDown, "first"), Entry(EventKind::PointerUp, "other kind"), silent,
                                Entry(EventKind::PointerDown, "second")})
    {
        if (e.Get() == silent.Get())
            e->eventKind = static_cast<int32_t>(EventKind::PointerDown);
        trigger->get_triggers()->Add(e);
    }
    Ref<PointerEventInfo> record = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    ClearEvents();
    EXPECT_TRUE(EventDispatch::Execute<IPointerDownReceiver>(Wrap<ZeruzEngine::GameObject>(go), record.Get(), EventDispatch::get_pointerDownFunction()));
    EXPECT_EQ(Joined(), "listener.first listener.second");
}

TEST_F(Triggers, StoredEntriesComeBackWithTheirKinds)
{
    GameObject* a = MakeGameObject("Stored");
    Ref<EventTrigger> from = Managed<EventTrigger>(AddScript(*a, rt::ClassOf<EventTrigger>()));
    from->get_triggers()->Add(Entry(EventKind::PointerDown, "down"));
    from->get_triggers()->Add(Entry(EventKind::Submit, "submit"));
    GameObject* b = MakeGameObject("Loaded");
    Ref<EventTrigger> to = Managed<EventTrigger>(AddScript(*b, rt::ClassOf<EventTrigger>()));

    EXPECT_TRUE(CopyStoredFields(from.Get(), to.Get()));
    ASSERT_EQ(to->get_triggers()->get_Count(), 2);
    EXPECT_EQ(to->get_triggers()->get_Item(0)->eventKind, static_cast<int32_t>(EventKind::PointerDown));
    EXPECT_EQ(to->get_triggers()->get_Item(1)->eventKind, static_cast<int32_t>(EventKind::Submit));
    EXPECT_NE(to->get_triggers()->get_Item(1)->callback.Get(), nullptr);
}

TEST_F(Triggers, AnEmptyTriggerStillStopsTheHierarchyWalk)
{
    GameObject* parent = MakeGameObject("Parent");
    AddScript(*parent, rt::ClassOf<DownReceiver>());
    GameObject* child = MakeGameObject("Child");
    child->QueryComponent<::Transform>()->SetParent(parent->QueryComponent<::Transform>());
    AddScript(*child, rt::ClassOf<EventTrigger>());
    Ref<PointerEventInfo> record = rt::New<PointerEventInfo>(Ref<EventSystem>(nullptr));
    ClearEvents();
    Ref<ZeruzEngine::GameObject> handled = EventDispatch::ExecuteHierarchy<IPointerDownReceiver>(
        Wrap<ZeruzEngine::GameObject>(child), record.Get(), EventDispatch::get_pointerDownFunction());
    ASSERT_FALSE(handled.IsNull());
    EXPECT_EQ(rt::ToUtf8(handled->get_name().Get()), "Child");
    EXPECT_EQ(Joined(), "") << "the parent's receiver is not reached";
    // Every kind stops there.
    EXPECT_TRUE(EventDispatch::CanHandleEvent<ICancelReceiver>(Wrap<ZeruzEngine::GameObject>(child)));
    EXPECT_TRUE(EventDispatch::CanHandleEvent<IScrollReceiver>(Wrap<ZeruzEngine::GameObject>(child)));
}
}  // namespace
}  // namespace uitest

ZERUZ_REGISTER(uitest::TriggerListener)
