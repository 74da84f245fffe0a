/*
 * Checks how messages are numbered, matched to callbacks and delivered. The first tests build a
 * small private type registry and their own message list, so that sorting, inheritance and
 * conflict reports can be checked apart from the engine's types. The later ones use the engine's
 * message list and real game objects, whose test receivers write each delivery to an event log. A
 * handler is set up in a fixed order: Initialize with the list, register callbacks, set the script
 * dispatch, then ResolveCallbacks before any query.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "tests/Runtime/BaseClasses/ObjectTestSupport.h"

using namespace objtest;

namespace
{
// A private registry: Object <- Base <- Derived <- Leaf, Object <- Script.
struct LocalWorld
{
    // The registry is given pointers to the records beside it, so both live and die together as
    // members of one object.
    RuntimeTypeRegistry registry;
    RuntimeTypeRecord object, base, derived, leaf, script, argA, argB;

    LocalWorld()
    {
        // Each call names its base record, so the calls below run from the root downwards.
        auto add = [&](RuntimeTypeRecord* r, const char* name, int id, RuntimeTypeRecord* b) {
            TypeRegistrationDescriptor d;
            d.init.className = name;
            d.init.persistentTypeID = id;
            d.init.base = b;
            d.type = r;
            registry.RegisterType(d);
        };
        add(&object, "Object", 0, nullptr);
        add(&base, "Base", 1, &object);
        add(&derived, "Derived", 2, &base);
        add(&leaf, "Leaf", 3, &derived);
        add(&script, "Script", 4, &object);
        // Plain types stand outside the Object tree and serve only as message parameter types.
        registry.RegisterPlainType(100, &argA, "ArgA", nullptr);
        registry.RegisterPlainType(101, &argB, "ArgB", nullptr);
        registry.FinishRegistration();
    }
};

// Each callback adds its own label and the message index, for example "derived:2". The log is
// shared, so it must be cleared before a call is checked.
std::vector<std::string> s_Calls;
void BaseCallback(void*, int index, MessageData&)
{
    s_Calls.push_back("base:" + std::to_string(index));
}
void DerivedCallback(void*, int index, MessageData&)
{
    s_Calls.push_back("derived:" + std::to_string(index));
}
void ScriptDispatch(void*, int index, MessageData&)
{
    s_Calls.push_back("script:" + std::to_string(index));
}
// Lets the script side turn down a message at run time: a null receiver or data that carries a
// type is refused.
bool ScriptCanHandle(void* receiver, int, MessageData& data)
{
    return receiver != nullptr && data.type == nullptr;
}
}

TEST(Messages, ListIsSortedTrackedFirstThenByNameAndConflictsAreReported)
{
    LocalWorld w;
    // The second argument holds the option bits. Two messages of the same name conflict if these,
    // the parameter type or the script parameter name differ.
    MessageIdentifier m1("Zeta", 1, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier m2("Alpha", 0, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier m3("Tracked", 9, &w.argA, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier m4("Beta", 13, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier dupOptions("Alpha", 1, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier dupParam("Zeta", 1, &w.argB, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier dupScriptName("Zeta", 1, nullptr, "ScriptType", MessageIdentifier::Unlisted());
    MessageList list = {&m1, &m2, &m3, &m4, &dupOptions, &dupParam, &dupScriptName};
    MessageHandler handler;
    LogCapture log;
    // Sorts the caller's list in place and writes each position into messageIndex, which is why
    // the list is read back afterwards.
    handler.Initialize(&w.object, &list, &w.registry);

    std::vector<std::string> names;
    for (MessageIdentifier* m : list)
        names.push_back(m->name);
    // Beta and Tracked, with options 13 and 9, come first and in name order between themselves.
    // The others follow by name, and duplicates stay in the list.
    EXPECT_EQ(names, (std::vector<std::string>{"Beta", "Tracked", "Alpha", "Alpha", "Zeta", "Zeta", "Zeta"}));
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list[i]->messageIndex, static_cast<int>(i));
    // Even a conflicting duplicate gets an index of its own, so the two Alpha identifiers are not
    // interchangeable.
    EXPECT_NE(dupOptions.messageIndex, m2.messageIndex);
    EXPECT_EQ(handler.GetImplementedMessageCount(), 2);
    EXPECT_EQ(log.Count("There are conflicting options of the message: Alpha"), 1u);
    // Zeta is defined three times. One duplicate differs in parameter type and the other in script
    // parameter name, which gives two reports; with the one for Alpha that makes three.
    EXPECT_EQ(log.Count("There are conflicting definitions of the message: Zeta. The parameter of one message has to be the same across all definitions of that message."), 2u);
    EXPECT_EQ(log.Entries().size(), 3u);
}

TEST(Messages, CallbacksInheritScriptsGetOnlyScriptMessagesAndWrongParametersAreRefused)
{
    LocalWorld w;
    MessageIdentifier native("Native", 0, &w.argA, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier scripted("Scripted", 1, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier overridden("Overridden", 0, nullptr, nullptr, MessageIdentifier::Unlisted());
    MessageIdentifier mismatched("Mismatched", 0, &w.argA, nullptr, MessageIdentifier::Unlisted());
    MessageList list = {&native, &scripted, &overridden, &mismatched};
    MessageHandler handler;
    handler.Initialize(&w.object, &list, &w.registry);
    // The last argument is the parameter type the callback expects. It equals the message's own
    // type here, whereas the registration for mismatched passes argB against argA.
    handler.RegisterMessageCallback(&w.base, native, &BaseCallback, &w.argA);
    handler.RegisterMessageCallback(&w.base, overridden, &BaseCallback, nullptr);
    handler.RegisterMessageCallback(&w.derived, overridden, &DerivedCallback, nullptr);
    handler.RegisterMessageCallback(&w.base, mismatched, &BaseCallback, &w.argB);
    handler.SetScriptDispatch(&w.script, &ScriptDispatch, &ScriptCanHandle);
    // Capturing starts after the registrations, so the mismatch reports counted below were not
    // logged by RegisterMessageCallback.
    LogCapture log;
    handler.ResolveCallbacks();

    struct Case
    {
        RuntimeTypeRecord* type;
        const MessageIdentifier* message;
        bool handled;
        const char* call;  // what HandleMessage runs, when handled
    };
    const std::string nativeCall = "base:" + std::to_string(native.messageIndex);
    // A class without its own callback uses that of its nearest base: leaf takes the derived
    // callback for overridden and the base one for native. The script class handles scripted,
    // whose options are 1, but not native, whose options are 0.
    const Case cases[] = {
        {&w.object, &native, false, nullptr},
        {&w.base, &native, true, "base"},
        {&w.leaf, &native, true, "base"},
        {&w.base, &overridden, true, "base"},
        {&w.derived, &overridden, true, "derived"},
        {&w.leaf, &overridden, true, "derived"},
        {&w.script, &scripted, true, "script"},
        {&w.script, &native, false, nullptr},
        {&w.base, &scripted, false, nullptr},
        {&w.base, &mismatched, false, nullptr},
        {&w.leaf, &mismatched, false, nullptr},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handler.HasMessageCallback(c.type->runtimeTypeIndex, *c.message), c.handled) << c.type->className << " " << c.message->name;
        // HandleMessage is called only for pairs that HasMessageCallback accepted.
        if (!c.handled)
            continue;
        s_Calls.clear();
        MessageData data;
        handler.HandleMessage(c.type->runtimeTypeIndex, &w, c.message->messageIndex, data);
        ASSERT_EQ(s_Calls.size(), 1u);
        EXPECT_EQ(s_Calls[0], std::string(c.call) + ":" + std::to_string(c.message->messageIndex));
    }
    // The mismatch is reported for the class and each class inheriting it.
    for (RuntimeTypeRecord* t : {&w.base, &w.derived, &w.leaf})
        EXPECT_EQ(log.Count("The message: Mismatched in the class with type index: " + std::to_string(t->runtimeTypeIndex) +
                      " uses a parameter type that is different from the message's parameter type: ArgB != ArgA."),
            1u);
    // One report each for base, derived and leaf, and nothing else.
    EXPECT_EQ(log.Entries().size(), 3u);

    EXPECT_TRUE(handler.CanHandleMessage(&w, w.base.runtimeTypeIndex, native));
    EXPECT_TRUE(handler.CanHandleMessage(&w, w.script.runtimeTypeIndex, scripted));
    // The class does handle this message, so the refusal comes from ScriptCanHandle and its null
    // check. In the next line the receiver is fine, but the message is not one for scripts.
    EXPECT_FALSE(handler.CanHandleMessage(nullptr, w.script.runtimeTypeIndex, scripted));
    EXPECT_FALSE(handler.CanHandleMessage(&w, w.script.runtimeTypeIndex, native));
    // Indices outside the table answer no instead of reading past it.
    EXPECT_FALSE(handler.HasMessageCallback(5000, native));
}

TEST(Messages, EngineMessagesAreNumberedWithTheTrackedOnesFirst)
{
    const MessageList* list = GetMessageList();
    ASSERT_NE(list, nullptr);
    // Listed in sorted order, so the position in this array is the index expected of each message.
    // A newly tracked message belongs here in its sorted place, and both counts of 11 change with
    // it.
    const char* const tracked[] = {"OnAnimatorIK", "OnAnimatorMove", "OnCollisionEnter", "OnCollisionEnter2D", "OnCollisionExit", "OnCollisionExit2D",
        "OnCollisionStay", "OnCollisionStay2D", "OnDidVelocityChange", "OnTriggerStay", "OnWillRenderObject"};
    for (int i = 0; i < 11; ++i)
    {
        MessageIdentifier* m = FindEngineMessageByName(tracked[i]);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->messageIndex, i) << tracked[i];
        EXPECT_EQ(GetMessageByIndex(i), m);
    }
    EXPECT_EQ(GetImplementedMessageCount(), 11);
    // The untracked ones follow in name order (the test messages among them).
    for (size_t i = 12; i < list->size(); ++i)
        EXPECT_LT(std::string((*list)[i - 1]->name), std::string((*list)[i]->name));
    // The total includes the messages defined for the tests, so adding one of either kind changes
    // it.
    EXPECT_EQ(list->size(), 64u);
    EXPECT_STREQ(kOnTerrainChanged.scriptParameterTypeName, "TerrainChangedFlags");
    EXPECT_EQ(kOnApplicationPause.parameterType, &GetMessageParameterTypes().boolType);
}

TEST(Messages, GameObjectsDispatchThroughTheirComponentsTables)
{
    GameObject* go = MakeGameObject("dispatch");
    TestReceiver* a = Make<TestReceiver>();
    TestDerivedReceiver* b = Make<TestDerivedReceiver>();
    // Has no callback for the test message. Placed between the two receivers, it shows that the
    // send passes over it and goes on.
    Zeruz::Component* plain = Make<Zeruz::Component>();
    a->label = "a";
    b->label = "b";
    go->AppendComponent(a);
    go->AppendComponent(plain);
    go->AppendComponent(b);
    ClearEvents();
    MessageData data;
    data.SetData<int>(42, &GetMessageParameterTypes().intType);
    go->SendMessageAny(kTestPing, data);
    // Delivery follows the order in which the components were appended.
    EXPECT_EQ(Events(), (std::vector<std::string>{"msg:a:OnTestPing", "msg:b:OnTestPing"}));
    EXPECT_EQ(a->received.back().GetData<int>(), 42);
    EXPECT_TRUE(go->AnyComponentHandles(kTestPing));
    EXPECT_FALSE(go->AnyComponentHandles(kTestScriptOnly));

    // A single component receives it alone; a class without the callback
    // receives nothing.
    ClearEvents();
    b->HandleMessage(kTestPing, data);
    plain->HandleMessage(kTestPing, data);
    EXPECT_EQ(Events(), (std::vector<std::string>{"msg:b:OnTestPing"}));

    // The guard warns, and the message is still delivered.
    ClearEvents();
    {
        LogCapture log;
        // The guard flags outlive this block, so the previous value is put back before anything
        // else is sent.
        const uint32_t previous = SetObjectCallbackGuardFlags(kGuardNoSendMessage);
        a->SendMessage(kTestPing, data);
        SetObjectCallbackGuardFlags(previous);
        EXPECT_EQ(log.Count("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate"), 1u);
    }
    // Although a was the one asked to send, both receivers on the game object got the message.
    EXPECT_EQ(Events().size(), 2u);
    DestroyGameObject(go);
}

TEST(Messages, ReceiverDestroyingItsGameObjectStopsTheSend)
{
    // The send has to notice the loss of the game object both with a scripting wrapper connected
    // and without one. The wrapper pass runs first, and its hooks are removed at the end of the
    // loop body.
    for (bool withWrapper : {true, false})
    {
        if (withWrapper)
            InstallFakeScriptingHooks();
        FakeWrapper wrapper;
        GameObject* go = MakeGameObject("doomed");
        if (withWrapper)
            ConnectScriptingWrapperToObject(go, &wrapper);
        TestReceiver* first = Make<TestReceiver>();
        TestReceiver* second = Make<TestReceiver>();
        first->label = "first";
        second->label = "second";
        first->destroyOwnerOnMessage = true;
        go->AppendComponent(first);
        go->AppendComponent(second);
        // Collected before the send, because the game object can no longer be asked for its
        // components afterwards. The components outlive it and are destroyed one by one below.
        std::vector<Object*> components = {go->ComponentAt(0), first, second};
        ClearEvents();
        MessageData data;
        data.SetData<int>(1, &GetMessageParameterTypes().intType);
        go->SendMessageAny(kTestPing, data);
        // first destroys the owner from inside its callback, so second must not be reached.
        EXPECT_EQ(Events(), (std::vector<std::string>{"msg:first:OnTestPing"})) << withWrapper;
        if (withWrapper)
        {
            // Destroying the game object also cleared the wrapper's pointer to it.
            EXPECT_EQ(wrapper.cachedPtr, nullptr);
        }
        for (Object* c : components)
            DestroySingleObject(c);
        RemoveFakeScriptingHooks();
    }
}

TEST(Messages, BroadcastReachesActiveGameObjectsOnly)
{
    TestTransform* parentTransform = nullptr;
    TestTransform* childTransform = nullptr;
    GameObject* active = MakeGameObject("active");
    GameObject* inactive = MakeGameObject("inactive", nullptr, false);
    // Parent and child both start inactive. Only the child is switched on later, so its own flag
    // and its effective state differ.
    GameObject* parent = MakeGameObject("parent", &parentTransform, false);
    GameObject* child = MakeGameObject("child", &childTransform, false);
    childTransform->SetParent(parentTransform);
    child->SetActive(true);  // self-active, but below an inactive parent
    std::vector<GameObject*> all = {active, inactive, parent, child};
    const char* labels[] = {"active", "inactive", "parent", "child"};
    for (size_t i = 0; i < all.size(); ++i)
    {
        TestReceiver* r = Make<TestReceiver>();
        r->label = labels[i];
        all[i]->AppendComponent(r);
    }
    ClearEvents();
    MessageData data;
    // The data has to carry the bool type, which is the parameter type kOnApplicationPause
    // declares.
    data.SetData<bool>(true, &GetMessageParameterTypes().boolType);
    SendMessageToAllActiveGameObjects(kOnApplicationPause, data);
    // Three of the four receivers stay silent: two sit on game objects that are switched off, and
    // the child is held back by its parent.
    EXPECT_EQ(Events(), (std::vector<std::string>{"msg:active:OnApplicationPause"}));
    for (GameObject* go : all)
        DestroyGameObject(go);
}
