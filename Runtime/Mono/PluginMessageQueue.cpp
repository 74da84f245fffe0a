/*
 * Stores messages for script objects as owned copies and later delivers them in one pass.
 * Producers append under the queue's mutex; the delivery pass holds the same mutex from its first
 * message until the queue is empty. For each message it looks up the game object through a
 * replaceable finder, turns the argument into a managed value and hands both to
 * GameObjectSendMessage. A message with no target or no receiver is logged and dropped, not kept
 * for the next pass.
 */
#include "Runtime/Mono/PluginMessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingObjectOperations.h"
#include "Runtime/Scripting/ScriptingAPI.h"

ScriptMessageText::ScriptMessageText(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return;
    m_Length = static_cast<int32_t>(length);
    m_Data.reset(new char[length + 1]);
    std::memcpy(m_Data.get(), text, length);
    // The terminator lets CStr() serve as a C string; m_Length leaves it out, so "abc" takes 4
    // bytes and reports 3.
    m_Data[length] = '\0';
}

ScriptMessageText& ScriptMessageText::operator=(const ScriptMessageText& other)
{
    if (this != &other)
    {
        // The copy is complete before either field changes, so a failed allocation leaves this
        // text as it was.
        ScriptMessageText copy(other);
        m_Length = copy.m_Length;
        m_Data = std::move(copy.m_Data);
    }
    return *this;
}

namespace
{
struct QueuedMessage
{
    ScriptMessageText objectName;
    ScriptMessageText methodName;
    ScriptMessageArgument argument;
};

struct MessageQueue
{
    // Recursive because a receiver that queues another message during delivery locks it again on
    // the same thread; a plain mutex would deadlock there.
    std::recursive_mutex mutex;
    std::vector<QueuedMessage> messages;
};

// Made on first use by whichever thread comes first; a function-local
// static is built exactly once however the first producer and the first
// delivery pass meet.
MessageQueue& Queue()
{
    // The queue is never deleted, so threads that still post while statics are being destroyed at
    // exit find it intact.
    static MessageQueue* s_Queue = new MessageQueue;
    return *s_Queue;
}

ScriptMessageText CopyText(const char* text)
{
    return ScriptMessageText(text, text ? std::strlen(text) : 0);
}

std::atomic<ScriptMessageObjectFinder> s_Finder{&FindActiveGameObjectByPath};
std::atomic<int> s_ConversionDepth{0};

// Counts one open conversion level for as long as it lives; the destructor takes the level back on
// every return path.
struct DepthScope
{
    int depth;
    DepthScope() : depth(s_ConversionDepth.fetch_add(1) + 1) {}
    ~DepthScope() { s_ConversionDepth.fetch_sub(1); }
};

// The result has at least one part, so the caller may read parts[0]. Empty parts are kept: "A//B"
// gives "A", "", "B", and the middle one matches only an object with an empty name.
std::vector<std::string> SplitPath(const char* path)
{
    std::vector<std::string> parts;
    std::string current;
    for (const char* p = path; *p; ++p)
    {
        if (*p == '/')
        {
            parts.push_back(current);
            current.clear();
        }
        else
            current += *p;
    }
    parts.push_back(current);
    return parts;
}

Zeruz::Component* TransformOf(const GameObject* go, const TransformHierarchyInterface* h)
{
    return h && h->transformType ? go->QueryComponentByType(h->transformType) : nullptr;
}
}  // namespace

GameObject* FindActiveGameObjectByPath(const char* path)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    const bool anchored = path[0] == '/';
    std::vector<std::string> parts = SplitPath(anchored ? path + 1 : path);
    const TransformHierarchyInterface* h = GetTransformHierarchyInterface();

    std::vector<Object*> all;
    Object::FindObjectsOfType(TypeOf<GameObject>(), all, true);
    std::vector<GameObject*> level;
    for (Object* o : all)
    {
        GameObject* go = static_cast<GameObject*>(o);
        if (!go->IsActive() || parts[0] != go->GetName())
            continue;
        if (anchored)
        {
            // An object without a transform has no parent to ask for and therefore counts as a
            // root.
            Zeruz::Component* t = TransformOf(go, h);
            if (t != nullptr && h->getParentGameObject && h->getParentGameObject(t) != nullptr)
                continue;
        }
        level.push_back(go);
    }
    // Each round replaces the level with those active children that carry the next name. All
    // candidates are carried along, so "A/B" still finds B under a second A when the first A has
    // no such child.
    for (size_t i = 1; i < parts.size() && !level.empty(); ++i)
    {
        std::vector<GameObject*> next;
        for (GameObject* go : level)
        {
            Zeruz::Component* t = TransformOf(go, h);
            // A transform is found only through a non-null interface, so this test covers h as
            // well.
            if (t == nullptr || h->getChildGameObjects == nullptr)
                continue;
            std::vector<GameObject*> children;
            h->getChildGameObjects(t, children);
            for (GameObject* child : children)
                if (child != nullptr && child->IsActive() && parts[i] == child->GetName())
                    next.push_back(child);
        }
        level.swap(next);
    }
    return level.empty() ? nullptr : level.front();
}

void SetScriptMessageObjectFinder(ScriptMessageObjectFinder finder)
{
    // Null puts the built-in path search back, so the delivery pass can call the stored pointer
    // without a test.
    s_Finder.store(finder ? finder : &FindActiveGameObjectByPath);
}

void QueueScriptMessage(const char* objectName, const char* methodName, const char* text)
{
    ScriptMessageArgument argument;
    argument.kind = kScriptMessageText;
    argument.intValue = -1;
    argument.floatValue = -1.0f;
    argument.text = CopyText(text);
    QueueScriptMessageArgument(objectName, methodName, argument);
}

void QueueScriptMessageArgument(const char* objectName, const char* methodName, const ScriptMessageArgument& argument)
{
    // The texts are copied before the lock is taken, which keeps that work out of the locked
    // section. A null name becomes an empty text.
    QueuedMessage message{CopyText(objectName), CopyText(methodName), argument};
    MessageQueue& q = Queue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    q.messages.push_back(std::move(message));
}

size_t GetQueuedScriptMessageCount()
{
    MessageQueue& q = Queue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    return q.messages.size();
}

void ProcessScriptMessageQueue()
{
    MessageQueue& q = Queue();
    std::lock_guard<std::recursive_mutex> lock(q.mutex);
    // A receiver may queue more on this thread: the array can grow (and
    // move) during a call, so each message is read by index and its names
    // are copied before the call.
    for (size_t i = 0; i < q.messages.size(); ++i)
    {
        const std::string objectName = q.messages[i].objectName.CStr();
        const std::string methodName = q.messages[i].methodName.CStr();
        GameObject* go = s_Finder.load()(objectName.c_str());
        if (go == nullptr)
        {
            PrintConsole("SendMessage: object %s not found!\n", objectName.c_str());
            continue;
        }
        ScriptingObjectPtr argument = ScriptMessageArgumentToManaged(q.messages[i].argument);
        if (!GameObjectSendMessage(*go, methodName.c_str(), argument))
            PrintConsole("SendMessage: object %s does not have receiver for function %s!\n", objectName.c_str(), methodName.c_str());
    }
    // Popping keeps the vector's capacity for the next frame. The lock is still held, so no other
    // thread's message can slip in after the loop and be lost here.
    while (!q.messages.empty())
        q.messages.pop_back();
}

ScriptingObjectPtr ScriptMessageArgumentToManaged(const ScriptMessageArgument& argument)
{
    DepthScope scope;
    // The outermost argument is level 1, so levels 1 to 10 are converted and an element at level
    // 11 becomes null. The array around it keeps its length.
    if (scope.depth > 10)
        return nullptr;
    CommonScriptingClasses common;
    FillCommonScriptingClasses(common);
    switch (argument.kind)
    {
        case kScriptMessageInt:
            return RuntimeValueBox(common.int32, &argument.intValue);
        case kScriptMessageFloat:
            return RuntimeValueBox(common.floatClass, &argument.floatValue);
        case kScriptMessageText:
            return ScriptingStringNew(argument.text.CStr(), static_cast<size_t>(argument.text.Length()));
        case kScriptMessageArray:
        {
            ScriptingArrayPtr array = ScriptingArrayNew(common.system_Object, sizeof(void*), argument.elements.size());
            for (size_t i = 0; i < argument.elements.size(); ++i)
                ScriptingArraySetElement(array, i, ScriptMessageArgumentToManaged(argument.elements[i]));
            return array;
        }
        default:
            return nullptr;
    }
}
