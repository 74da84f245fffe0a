/*
 * Bodies of the test scripts that report what the engine calls on them. Each message handler of
 * Receiver turns its arguments into a text such as "TakeTwo(1,2)", keeps it as the last message
 * and reports it through Reached with the script's native pointer. The coroutine methods report a
 * name at every step and another at the end, so a test can follow how far a routine got. The
 * script types are registered at the end of the file.
 */
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

#include <cstdio>

namespace behaviourtest
{
Ref<System::Object> (*Yielder::s_Yield)() = nullptr;
int Yielder::s_ChildSteps = 0;
std::string Receiver::s_Last;

namespace
{
// Stores the text before reporting it, so s_Last is already up to date when Reached runs.
void Took(void* self, const std::string& what)
{
    Receiver::s_Last = what;
    Reached(self, what.c_str());
}

// Nine significant digits tell any two floats apart, and %g drops trailing zeros: 2.5 gives "2.5".
std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", v);
    return text;
}
}  // namespace

// The frame keeps the native pointer of the step's owner, read again at
// each step: a destroyed owner reports itself as such.
Ref<System::Collections::IEnumerator> Yielder::Counted(int32_t steps)
{
    // A static member function takes self and n as parameters, so the coroutine has its own copies
    // after Counted has returned.
    struct Frame
    {
        static rt::Coroutine Run(Yielder* self, int32_t n)
        {
            // Counted(2) reports "counted", yields, reports "counted", yields, then reports
            // "countedEnd". With 0 or a negative count only the end is reported.
            for (int32_t i = 0; i < n; ++i)
            {
                Reached(self->m_CachedPtr, "counted");
                co_yield nullptr;
            }
            Reached(self->m_CachedPtr, "countedEnd");
        }
    };
    return Frame::Run(this, steps);
}

// The float is widened to double before printing, so 0.1f reads "TakeFloat(0.100000001)", while
// TakeDouble prints 0.1 as "TakeDouble(0.1)".
void Receiver::TakeFloat(float v) { Took(m_CachedPtr, "TakeFloat(" + Number(v) + ")"); }
void Receiver::TakeDouble(double v) { Took(m_CachedPtr, "TakeDouble(" + Number(v) + ")"); }
void Receiver::TakeInt(int32_t v) { Took(m_CachedPtr, "TakeInt(" + std::to_string(v) + ")"); }
// A null reference is written as "null", which keeps it apart from an empty string, shown as
// "TakeString()".
void Receiver::TakeString(Ref<System::String> v) { Took(m_CachedPtr, "TakeString(" + (v.Get() ? rt::ToUtf8(v.Get()) : std::string("null")) + ")"); }
// Names the runtime class of the object passed, not the declared parameter type.
void Receiver::TakeObject(Ref<System::Object> v) { Took(m_CachedPtr, std::string("TakeObject(") + (v.Get() ? v.Get()->rt_class->name : "null") + ")"); }
void Receiver::TakeTransform(Ref<ZeruzEngine::Transform> v) { Took(m_CachedPtr, std::string("TakeTransform(") + (v.Get() ? "transform" : "null") + ")"); }
void Receiver::TakeComponent(Ref<ZeruzEngine::Component> v) { Took(m_CachedPtr, std::string("TakeComponent(") + (v.Get() ? v.Get()->rt_class->name : "null") + ")"); }
void Receiver::TakeTwo(int32_t a, int32_t b) { Took(m_CachedPtr, "TakeTwo(" + std::to_string(a) + "," + std::to_string(b) + ")"); }
void Receiver::NoArguments() { Took(m_CachedPtr, "NoArguments()"); }

// Same pattern as Yielder::Counted under other names, so reports from the two can be told apart.
Ref<System::Collections::IEnumerator> Receiver::Routine(int32_t steps)
{
    struct Frame
    {
        static rt::Coroutine Run(Receiver* self, int32_t n)
        {
            for (int32_t i = 0; i < n; ++i)
            {
                Reached(self->m_CachedPtr, "routine");
                co_yield nullptr;
            }
            Reached(self->m_CachedPtr, "routineEnd");
        }
    };
    return Frame::Run(this, steps);
}

void Receiver::OnApplicationPause(bool paused) { Took(m_CachedPtr, std::string("OnApplicationPause(") + (paused ? "true" : "false") + ")"); }
void Receiver::OnLevelWasLoaded(int32_t level) { Took(m_CachedPtr, "OnLevelWasLoaded(" + std::to_string(level) + ")"); }
void Receiver::OnJointBreak(float force) { Took(m_CachedPtr, "OnJointBreak(" + Number(force) + ")"); }
void Receiver::OnCollisionEnter(Ref<System::Object> collision)
{
    // The cast gives null for a null reference as well as for an object of another type; both are
    // reported as "null".
    auto* c = dynamic_cast<TestCollision*>(collision.Get());
    Took(m_CachedPtr, "OnCollisionEnter(" + (c != nullptr ? std::to_string(c->id) : std::string("null")) + ")");
}
void Receiver::OnPreCull() { Took(m_CachedPtr, "OnPreCull()"); }
void Receiver::OnParticleCollision(Ref<ZeruzEngine::GameObject> other)
{
    // Goes from the managed object to its native counterpart. A null reference and a wrapper
    // without a native object both end up as "null".
    auto* go = other.Get() != nullptr ? static_cast<GameObject*>(other.Get()->m_CachedPtr) : nullptr;
    Took(m_CachedPtr, std::string("OnParticleCollision(") + (go != nullptr ? go->GetName() : "null") + ")");
}
void Receiver::OnBecameVisible() { Took(m_CachedPtr, "OnBecameVisible()"); }
// A message handler that is itself a coroutine: it reports the message, then returns a routine of
// one step, which reports "routine" and "routineEnd" as it is advanced.
Ref<System::Collections::IEnumerator> Receiver::OnTransformParentChanged()
{
    Took(m_CachedPtr, "OnTransformParentChanged()");
    return Routine(1);
}
}  // namespace behaviourtest

// These lines stand outside the namespace, so each type is named in full.
ZERUZ_REGISTER(behaviourtest::Recorder)
ZERUZ_REGISTER(behaviourtest::OtherRecorder)
ZERUZ_REGISTER(behaviourtest::OrderedEarly)
ZERUZ_REGISTER(behaviourtest::OrderedLate)
ZERUZ_REGISTER(behaviourtest::InternalHooks)
ZERUZ_REGISTER(behaviourtest::SettingsAsset)
ZERUZ_REGISTER(behaviourtest::GuiOnly)
ZERUZ_REGISTER(behaviourtest::Yielder)
ZERUZ_REGISTER(behaviourtest::WaitFrames)
ZERUZ_REGISTER(behaviourtest::Stats)
ZERUZ_REGISTER(behaviourtest::CoroutineStart)
ZERUZ_REGISTER(behaviourtest::Receiver)
ZERUZ_REGISTER(behaviourtest::BareReceiver)
ZERUZ_REGISTER(behaviourtest::TestCollision)
