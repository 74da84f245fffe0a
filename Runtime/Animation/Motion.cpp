/*
 * Ties a motion to the code that depends on it, through linked users that get messages and
 * registered listeners that get callbacks. A ChangeCallback and its list point at each other, so
 * whichever goes first detaches from the other. Destroying a motion runs through
 * CleanupBeforeDestroy, which empties both sides.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/BaseClasses/MessageHandler.h"

RuntimeTypeRecord Motion::s_TypeRecord;

ChangeCallbackList::~ChangeCallbackList()
{
    // Listeners outliving the list must not unregister from freed memory.
    for (ChangeCallback* listener : m_Listeners)
        listener->source = nullptr;
}

void ChangeCallbackList::Unregister(ChangeCallback* callback)
{
    for (size_t i = 0; i < m_Listeners.size(); ++i)
    {
        if (m_Listeners[i] == callback)
        {
            m_Listeners.erase(m_Listeners.begin() + i);
            return;
        }
    }
}

void ChangeCallbackList::Notify(int event)
{
    dynamic_array<ChangeCallback*> copy(m_Listeners);
    for (ChangeCallback* listener : copy)
        listener->Invoke(event);
}

void ChangeCallbackList::NotifyDeleted()
{
    dynamic_array<ChangeCallback*> copy(m_Listeners);
    // The list is emptied before the first call, so a callback that unregisters itself changes
    // nothing in the walk.
    m_Listeners = dynamic_array<ChangeCallback*>(kMemAnimation);
    const ChangeCallback cleared;
    for (ChangeCallback* listener : copy)
    {
        listener->Invoke(kChangeCallbackOwnerDeleted);
        // The list no longer holds it, so its later unregistration is a no-op.
        *listener = cleared;
    }
}

ChangeCallback::~ChangeCallback()
{
    if (source != nullptr)
        source->Unregister(this);
}

ChangeCallback& ChangeCallback::operator=(const ChangeCallback& other)
{
    // An equal list and userData leave the record as it is, callback included, and keep its place
    // in the list.
    if (this == &other || (source == other.source && userData == other.userData))
        return *this;
    // Must come before source is overwritten, as that is the record's one pointer to its old list.
    if (source != nullptr)
        source->Unregister(this);
    source = other.source;
    userData = other.userData;
    callback = other.callback;
    if (source != nullptr)
        source->Register(this);
    return *this;
}

void RegisterMotionClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&Motion::s_TypeRecord, {"Motion", "", 207, TypeOf<NamedObject>(), true, false}, nullptr, sizeof(Motion), "Animation");
}

Motion::Motion(MemLabelId label) : NamedObject(label), m_Users(this, kMemDynamicArray) {}

Motion::~Motion() = default;

void Motion::CleanupBeforeDestroy()
{
    // The base cleanup comes last, so links and listeners are dealt with while the motion is still
    // whole.
    ClearLinks(m_Users);
    m_Listeners.NotifyDeleted();
    NamedObject::CleanupBeforeDestroy();
}

void Motion::NotifyUsers(const MessageIdentifier& message)
{
    MessageData data;
    SendMessageToLinked(m_Users, message, data);
}
