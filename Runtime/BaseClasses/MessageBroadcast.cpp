#include "Runtime/BaseClasses/MessageBroadcast.h"

namespace
{
MessageBroadcastListener g_Listener = nullptr;
}

void SendMessageToEveryone(const char* message, bool argument)
{
    if (g_Listener != nullptr)
        g_Listener(message, argument);
}

void SetMessageBroadcastListener(MessageBroadcastListener listener)
{
    g_Listener = listener;
}
