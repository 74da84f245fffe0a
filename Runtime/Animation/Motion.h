// The base of everything a state or a playable can play.  A motion keeps the
// objects that use it (told through engine messages when it changes) and the
// listeners that hold a raw pointer to it (told through callbacks, so they can
// drop the pointer before the motion goes away).
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"
#include "Runtime/Utilities/dynamic_array.h"

class MessageIdentifier;
struct ChangeCallback;

// Event number sent when the owner of the list is being destroyed; other
// numbers are the owner's own.
const int kChangeCallbackOwnerDeleted = 1;

class ChangeCallbackList
{
public:
    // The list's storage is counted under the animation module.
    ChangeCallbackList() : m_Listeners(kMemAnimation) {}
    ~ChangeCallbackList();
    ChangeCallbackList(const ChangeCallbackList&) = delete;
    ChangeCallbackList& operator=(const ChangeCallbackList&) = delete;

    void Register(ChangeCallback* callback) { m_Listeners.push_back(callback); }
    // Removes the first matching entry; later entries move up.
    void Unregister(ChangeCallback* callback);
    // Walks a copy, so a callback may unregister itself or others.
    void Notify(int event);
    // Each former listener is told event 1 and then detached.
    void NotifyDeleted();
    size_t size() const { return m_Listeners.size(); }
    ChangeCallback* operator[](size_t i) const { return m_Listeners[i]; }
    MemLabelId GetMemoryLabel() const { return m_Listeners.get_memory_label(); }

private:
    dynamic_array<ChangeCallback*> m_Listeners;
};

// Embedded in the listening object.
struct ChangeCallback
{
    typedef void (*Function)(uint64_t userData, int event);

    ChangeCallbackList* source = nullptr;
    uint64_t userData = 0;
    Function callback = nullptr;

    ChangeCallback() = default;
    ChangeCallback(ChangeCallbackList* list, uint64_t data, Function function) : source(list), userData(data), callback(function)
    {
        if (source != nullptr)
            source->Register(this);
    }
    ~ChangeCallback();
    ChangeCallback(const ChangeCallback&) = delete;
    // Moves this record from its old list into the other's list.
    ChangeCallback& operator=(const ChangeCallback& other);

    void Clear()
    {
        source = nullptr;
        userData = 0;
        callback = nullptr;
    }
    void Invoke(int event) const
    {
        if (callback != nullptr)
            callback(userData, event);
    }
};

class Motion : public NamedObject
{
    ZERUZ_OBJECT_TYPE(Motion)
public:
    explicit Motion(MemLabelId label);
    ~Motion() override;

    // Unlinks every user, then tells the listeners the motion is deleted.
    void CleanupBeforeDestroy() override;
    void NotifyUsers(const MessageIdentifier& message);

    ChangeCallbackList& GetListeners() { return m_Listeners; }
    DependentLinkList& GetUserList() { return m_Users; }

private:
    ChangeCallbackList m_Listeners;
    DependentLinkList m_Users;
};

void RegisterMotionClass();
