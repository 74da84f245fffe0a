// Messages from native code (plugins, system callbacks) to named script
// objects: queued from any thread, delivered once per frame on the main
// thread by "PostLateUpdate/ProcessWebSendMessages" as script messages to
// the named game object, in queue order.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class GameObject;

// An owned copy of a text; an empty text holds no memory.
class ScriptMessageText
{
public:
    ScriptMessageText() {}
    ScriptMessageText(const char* text, size_t length);
    ScriptMessageText(const ScriptMessageText& other) : ScriptMessageText(other.m_Data.get(), static_cast<size_t>(other.m_Length)) {}
    ScriptMessageText& operator=(const ScriptMessageText& other);
    int32_t Length() const { return m_Length; }
    const char* Data() const { return m_Data.get(); }  // null when empty
    const char* CStr() const { return m_Data ? m_Data.get() : ""; }

private:
    int32_t m_Length = 0;
    std::unique_ptr<char[]> m_Data;
};

enum ScriptMessageArgumentKind : int32_t
{
    kScriptMessageNone = 1,
    kScriptMessageInt = 2,
    kScriptMessageFloat = 3,
    kScriptMessageText = 4,
    kScriptMessageArray = 5,
};

// A typed argument; copying copies its text and, recursively, its elements.
struct ScriptMessageArgument
{
    int32_t kind = kScriptMessageNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    ScriptMessageText text;
    std::vector<ScriptMessageArgument> elements;
};

// Any thread.
void QueueScriptMessage(const char* objectName, const char* methodName, const char* text);
void QueueScriptMessageArgument(const char* objectName, const char* methodName, const ScriptMessageArgument& argument);
size_t GetQueuedScriptMessageCount();

// Main thread: the delivery pass over the whole queue.
void ProcessScriptMessageQueue();

// Boxed Int32, boxed Single, string, object[] (recursively); null for any
// other kind and for levels nested deeper than 10.
ScriptingObjectPtr ScriptMessageArgumentToManaged(const ScriptMessageArgument& argument);

// How a message's object name finds its game object: a leading "/" anchors
// the path at a root; an empty name finds nothing.  Replaceable by the scene
// code's own search.
typedef GameObject* (*ScriptMessageObjectFinder)(const char* nameOrPath);
void SetScriptMessageObjectFinder(ScriptMessageObjectFinder finder);
GameObject* FindActiveGameObjectByPath(const char* nameOrPath);
