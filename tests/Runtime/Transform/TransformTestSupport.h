// Shared set-up of the transform tests: the object model with the transform
// classes registered, game objects with transforms, a log capture and a
// component that records the messages it receives.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace transformtest
{
// Messages received by MessageRecorder components, as "<object>:<message>".
std::vector<std::string>& Messages();

class MessageRecorder : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(MessageRecorder)
public:
    explicit MessageRecorder(MemLabelId label) : Zeruz::Component(label) {}
};

// A plain component class that change systems can register for.
class MarkerComponent : public Zeruz::Component
{
    ZERUZ_OBJECT_TYPE(MarkerComponent)
public:
    explicit MarkerComponent(MemLabelId label) : Zeruz::Component(label) {}
};

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    size_t Count(const std::string& message) const;
    size_t Total() const;
    const std::vector<std::string>& Lines() const;
};

// A game object holding a transform (or rect transform) that is awake and a
// root of its own hierarchy; with record, a MessageRecorder too.
Transform* MakeTransform(const char* name, bool rect = false, bool record = false);
UI::RectTransform* MakeRect(const char* name, bool record = false);
// Destroys the game objects of the transform's whole subtree.
void DestroyTree(Transform* root);

// Checks the hierarchy block against the transform tree: depth-first order
// in child order, subtree counts, parent indices, slot ownership.
void ExpectHierarchyConsistent(Transform* root);
}
