/*
 * Counts shared owners of an object in a side table whose entries exist only while a count is two
 * or more, each paired with one event callback on its object.
 */
#include "Runtime/BaseClasses/ObjectReferenceCount.h"

#include <unordered_map>

#include "Runtime/BaseClasses/BaseObject.h"

namespace
{
std::unordered_map<int32_t, int32_t>& ExtraObjectReferences()
{
    static std::unordered_map<int32_t, int32_t> table;
    return table;
}

// An object destroyed while retained must not leave its count behind for
// a later object loaded under the same id.
void ForgetObjectReferences(void*, Object* sender, int eventKind)
{
    if (eventKind == kDidDestroyObjectEvent)
        ExtraObjectReferences().erase(sender->GetInstanceID());
}
} // namespace

void RetainObject(Object* object)
{
    if (object == nullptr)
        return;
    // The first retain stores 2, the creator's reference plus this one; the next makes it 3. The
    // callback is added only with a new entry, so there is one per object.
    auto [it, inserted] = ExtraObjectReferences().try_emplace(object->GetInstanceID(), 2);
    if (inserted)
        Object::AddEventCallback(object, ForgetObjectReferences, nullptr);
    else
        ++it->second;
}

void ReleaseObject(Object* object)
{
    if (object == nullptr)
        return;
    auto& table = ExtraObjectReferences();
    auto it = table.find(object->GetInstanceID());
    // No entry means a count of 1, so this release is the last.
    if (it == table.end())
    {
        DestroySingleObject(object);
        return;
    }
    if (--it->second == 1)
    {
        table.erase(it);
        Object::RemoveEventCallback(object, ForgetObjectReferences, nullptr);
    }
}

void SetObjectReference(Object*& slot, Object* object)
{
    // Retaining first keeps an object alive when it is assigned to the slot that already holds it:
    // 1, 2, then 1 again. The slot is updated before the release, so code run by a destruction
    // sees the new value.
    RetainObject(object);
    Object* previous = slot;
    slot = object;
    ReleaseObject(previous);
}

int32_t GetObjectReferenceCount(const Object* object)
{
    if (object == nullptr)
        return 0;
    auto& table = ExtraObjectReferences();
    auto it = table.find(object->GetInstanceID());
    return it == table.end() ? 1 : it->second;
}
