// A clip's event: the script method to call when playback passes its time,
// with the argument values the method may take.
#pragma once
#include <cstdint>

#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Strings/String.h"

class Object;

struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;  // the string parameter
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(time, "time");
        transfer.Transfer(functionName, "functionName");
        transfer.Transfer(data, "data");
        transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
        transfer.Transfer(floatParameter, "floatParameter");
        transfer.Transfer(intParameter, "intParameter");
        transfer.Transfer(messageOptions, "messageOptions");
    }
};
