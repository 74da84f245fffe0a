/*
 * Hands a named message with a bool argument first to the optional listener, then to the game
 * objects active in the hierarchy.
 */
#include "Runtime/BaseClasses/MessageBroadcast.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
MessageBroadcastListener g_Listener = nullptr;
}

void SendMessageToEveryone(const char* message, bool argument)
{
    if (g_Listener != nullptr)
        g_Listener(message, argument);
    // Before the object model is up there are no game objects to reach.
    MessageIdentifier* identifier = FindEngineMessageByName(message);
    // A negative index means the message has not been numbered yet; the listener has been told by
    // now in either case.
    if (identifier == nullptr || identifier->messageIndex < 0 || !AreObjectModelStructuresCreated())
        return;
    MessageData data;
    data.SetData<bool>(argument, &GetMessageParameterTypes().boolType);
    SendMessageToAllActiveGameObjects(*identifier, data);
}

void SetMessageBroadcastListener(MessageBroadcastListener listener)
{
    g_Listener = listener;
}
