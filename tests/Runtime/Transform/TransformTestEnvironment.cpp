/*
 * Sets up the object model once for the whole test program and implements the helpers that the
 * transform tests share. A global test environment registers the engine's types and two test
 * components, and tears the model down at the end. Received messages and captured log lines go
 * into file-level storage, because the callbacks that fill it are plain functions. Trees are built
 * from single awake transforms, checked against their hierarchy block, and destroyed as a whole.
 */
#include "tests/Runtime/Transform/TransformTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"

namespace transformtest
{
RuntimeTypeRecord MessageRecorder::s_TypeRecord;
RuntimeTypeRecord MarkerComponent::s_TypeRecord;

namespace
{
// Grows for the whole test run, as nothing here empties it; a test can clear it through the
// reference from Messages() before the step it observes.
std::vector<std::string> s_Messages;
// Non-null only while a LogCapture is alive.
std::vector<std::string>* s_Lines = nullptr;

bool CaptureLog(const LogEntry& entry)
{
    if (s_Lines == nullptr)
        return true;
    s_Lines->push_back(entry.message);
    return false;
}

// The cast holds because this callback is registered only for the MessageRecorder type.
void Record(void* receiver, int messageIndex, MessageData&)
{
    MessageRecorder* r = static_cast<MessageRecorder*>(receiver);
    const MessageIdentifier* m = GetMessageByIndex(messageIndex);
    s_Messages.push_back(std::string(r->GetGameObjectPtr() != nullptr ? r->GetGameObjectPtr()->GetName() : "?") + ":" + (m != nullptr ? m->name : "?"));
}

void RecorderInit()
{
    MessageHandler& h = MessageHandler::Get();
    for (const MessageIdentifier* m : {&kOnBeforeTransformParentChanged, &kOnTransformParentChanged, &kOnTransformChildrenChanged,
             &kOnRectTransformDimensionsChange, &kOnRectTransformRemoved})
        h.RegisterMessageCallback(TypeOf<MessageRecorder>(), *m, &Record, nullptr);
}

class TransformEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTransformClasses();
        // The test components name Component as their base, so they are registered after the core
        // types and before the object model is initialised.
        RegisterObjectClass(&MessageRecorder::s_TypeRecord, {"MessageRecorder", "", 910001, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<MessageRecorder>, sizeof(MessageRecorder), "Test", &RecorderInit);
        RegisterObjectClass(&MarkerComponent::s_TypeRecord, {"MarkerComponent", "", 910002, TypeOf<Zeruz::Component>(), false, false},
            &ProduceObjectOfClass<MarkerComponent>, sizeof(MarkerComponent), "Test");
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};

// Runs during static initialisation, before the tests start. The test framework takes ownership of
// the environment, so it is not deleted here.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new TransformEnvironment);

template<class T>
T* Produce()
{
    T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}
}

std::vector<std::string>& Messages()
{
    return s_Messages;
}

// The line buffer and the log callback are global, so two captures must not be alive at the same
// time.
LogCapture::LogCapture()
{
    s_Lines = new std::vector<std::string>();
    SetLogEntryCallback(&CaptureLog);
}

LogCapture::~LogCapture()
{
    // The callback is removed before the buffer goes, so no log entry can reach freed memory.
    SetLogEntryCallback(nullptr);
    delete s_Lines;
    s_Lines = nullptr;
}

size_t LogCapture::Count(const std::string& message) const
{
    size_t n = 0;
    // Counts whole messages that are equal, not messages that contain the text.
    for (const std::string& l : *s_Lines)
        n += l == message ? 1 : 0;
    return n;
}

size_t LogCapture::Total() const
{
    return s_Lines->size();
}

const std::vector<std::string>& LogCapture::Lines() const
{
    return *s_Lines;
}

Transform* MakeTransform(const char* name, bool rect, bool record)
{
    GameObject* go = Produce<GameObject>();
    go->SetName(name);
    Transform* t = rect ? Produce<UI::RectTransform>() : Produce<Transform>();
    // The transform is appended first, which makes it component 0; the recorder follows before the
    // transform awakes.
    go->AppendComponentNoAwake(t);
    if (record)
        go->AppendComponentNoAwake(Produce<MessageRecorder>());
    t->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return t;
}

UI::RectTransform* MakeRect(const char* name, bool record)
{
    return static_cast<UI::RectTransform*>(MakeTransform(name, true, record));
}

void DestroyTree(Transform* root)
{
    std::vector<Transform*> all{root};
    // The loop goes by index because the vector grows while it is walked. For a root with children
    // a and b, it holds root, a, b, and then the children of a.
    for (size_t i = 0; i < all.size(); ++i)
        for (Transform* c : all[i]->GetChildren())
            all.push_back(c);
    std::vector<Zeruz::Component*> components;
    std::vector<GameObject*> objects;
    for (Transform* t : all)
    {
        GameObject* go = t->GetGameObjectPtr();
        objects.push_back(go);
        for (size_t i = 0; i < go->GetComponentCount(); ++i)
            components.push_back(go->ComponentAt(i));
    }
    // All pointers were gathered beforehand, so this does not depend on child or component lists
    // that destruction may change. Components go first, then the game objects that held them.
    for (Zeruz::Component* c : components)
        DestroySingleObject(c);
    for (GameObject* go : objects)
        DestroySingleObject(go);
}

// Accepts only a root. A failed ASSERT leaves just this function, so the calling test carries on.
void ExpectHierarchyConsistent(Transform* root)
{
    ASSERT_EQ(root->GetParent(), nullptr);
    TransformAccess ra = root->GetTransformAccess();
    const TransformHierarchy* h = ra.hierarchy;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(ra.index, 0u);
    // Pre-order of the child lists.
    std::vector<Transform*> order;
    std::vector<Transform*> pending{root};
    while (!pending.empty())
    {
        Transform* t = pending.back();
        pending.pop_back();
        order.push_back(t);
        // Children are pushed last to first, so the first child is popped next and the order
        // matches the block's slot chain.
        for (size_t i = t->GetChildCount(); i-- > 0;)
            pending.push_back(t->GetChild(i));
    }
    EXPECT_EQ(h->subtreeCount[0], order.size());
    size_t k = 0;
    for (int32_t slot = 0; slot >= 0; slot = h->next[slot], ++k)
    {
        // Stops the walk when the chain is longer than the tree or loops, before order is read
        // past its end.
        ASSERT_LT(k, order.size());
        Transform* t = order[k];
        EXPECT_EQ(h->transform[slot], t);
        EXPECT_EQ(t->GetTransformAccessUnchecked().hierarchy, h);
        EXPECT_EQ(t->GetTransformAccessUnchecked().index, static_cast<uint32_t>(slot));
        const int32_t expectedParent = t->GetParent() != nullptr ? static_cast<int32_t>(t->GetParent()->GetTransformAccessUnchecked().index) : -1;
        EXPECT_EQ(h->parentIndex[slot], expectedParent);
        EXPECT_EQ(h->subtreeCount[slot], static_cast<uint32_t>(t->CountTransformsInSubtree()));
        if (h->next[slot] >= 0)
        {
            EXPECT_EQ(h->prev[h->next[slot]], slot);
        }
    }
    EXPECT_EQ(k, order.size());
    // Free slots are exactly the rest.
    size_t freeSlots = 0;
    // The bound ends the walk if the free list loops: with a capacity of 8 it stops at 9, and the
    // sum below then fails.
    for (int32_t slot = h->firstFree; slot >= 0 && freeSlots <= h->capacity; slot = h->next[slot])
        ++freeSlots;
    EXPECT_EQ(freeSlots + order.size(), h->capacity);
}
}
