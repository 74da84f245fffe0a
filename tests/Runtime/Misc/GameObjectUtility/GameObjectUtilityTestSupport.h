// Shared set-up of the add/destroy and query tests: the object model with the
// transform classes and a few component classes with requirement and
// conflict rules, a log capture and an event record.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace goutest
{
// "<class>:reset", "<class>:afterReset", "<class>:awake<mode>", "<go>:didAdd:<class>".
std::vector<std::string>& Events();
// Run by every test component's awake call, when set.
extern std::function<void(Zeruz::Component&, int)> g_OnAwake;
// Run by every test component's deactivation, when set.
extern std::function<void(Zeruz::Component&)> g_OnDeactivate;

#define GOU_TEST_COMPONENT(Name)                                            \
    class Name : public Zeruz::Component                                    \
    {                                                                       \
        ZERUZ_OBJECT_TYPE(Name)                                             \
    public:                                                                 \
        explicit Name(MemLabelId label) : Zeruz::Component(label) {}        \
        void Reset() override { Zeruz::Component::Reset(); Events().push_back(#Name ":reset"); }       \
        void AfterReset() override { Events().push_back(#Name ":afterReset"); } \
        void AwakeFromLoad(int mode) override                               \
        {                                                                   \
            Zeruz::Component::AwakeFromLoad(mode);                          \
            Events().push_back(#Name ":awake" + std::to_string(mode));     \
            if (g_OnAwake)                                                  \
                g_OnAwake(*this, mode);                                     \
        }                                                                   \
        void Deactivate(int) override                                       \
        {                                                                   \
            if (g_OnDeactivate)                                             \
                g_OnDeactivate(*this);                                      \
        } \
    };

// NeedsTwo requires NeedA then NeedB; CycleX and CycleY require each other;
// NeedsCollider requires the abstract Collider; NeedsBox requires BoxCollider
// (which a game object may hold several of); MeshFilter and TextMesh conflict.
GOU_TEST_COMPONENT(NeedA)
GOU_TEST_COMPONENT(NeedB)
GOU_TEST_COMPONENT(NeedsTwo)
GOU_TEST_COMPONENT(CycleX)
GOU_TEST_COMPONENT(CycleY)
GOU_TEST_COMPONENT(Collider)
GOU_TEST_COMPONENT(BoxCollider)
GOU_TEST_COMPONENT(NeedsCollider)
GOU_TEST_COMPONENT(NeedsBox)
GOU_TEST_COMPONENT(MeshFilter)
GOU_TEST_COMPONENT(TextMesh)
GOU_TEST_COMPONENT(Plain)

class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    size_t Count(const std::string& message) const;
    const std::vector<std::string>& Lines() const;
};

// A game object with a Transform, awake and active, under parent when given.
GameObject* MakeGameObject(const char* name, GameObject* parent = nullptr);
}
