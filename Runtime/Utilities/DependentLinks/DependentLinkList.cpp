#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"

#include <algorithm>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

namespace
{
DependentLinkList* AsList(const DependentLinkEntry& e)
{
    return static_cast<DependentLinkList*>(e.target);
}

DependentLink* AsLink(const DependentLinkEntry& e)
{
    return static_cast<DependentLink*>(e.target);
}

int32_t SizeOf(const DependentLinkList& list)
{
    return static_cast<int32_t>(list.entries.size());
}

Object* OwnerOf(const DependentLinkEntry& e)
{
    return e.backIndex == -1 ? AsLink(e)->owner : AsList(e)->owner;
}

void ReleaseEntries(DependentLinkList& list)
{
    dynamic_array<DependentLinkEntry> released(list.entries.get_memory_label());
    released.swap(list.entries);
}
}

DependentLinkList::~DependentLinkList()
{
    ClearLinks(*this);
}

DependentLink::~DependentLink()
{
    Unlink(*this);
}

void LinkSingle(DependentLinkList& list, DependentLink& link)
{
    if (link.IsLinked())
        Unlink(link);
    link.list = &list;
    link.index = SizeOf(list);
    list.entries.push_back(DependentLinkEntry{&link, -1});
}

void LinkBoth(DependentLinkList& a, DependentLinkList& b)
{
    const int32_t sizeOfA = SizeOf(a);
    // A list linked to itself gets both entries: the partner of the first
    // lands one slot further.
    const int32_t partnerIndex = &a == &b ? sizeOfA + 1 : SizeOf(b);
    a.entries.push_back(DependentLinkEntry{&b, partnerIndex});
    b.entries.push_back(DependentLinkEntry{&a, sizeOfA});
}

void RemoveEntry(DependentLinkList& list, int32_t index)
{
    const int32_t last = SizeOf(list) - 1;
    if (index < 0 || index > last)
        return;
    if (index != last)
    {
        const DependentLinkEntry moved = list.entries[last];
        list.entries[index] = moved;
        if (moved.backIndex == -1)
            AsLink(moved)->index = index;
        else
            AsList(moved)->entries[moved.backIndex].backIndex = index;
    }
    list.entries.pop_back();
}

void Unlink(DependentLink& link)
{
    if (link.list != nullptr)
        RemoveEntry(*link.list, link.index);
    link.list = nullptr;
    link.index = -1;
}

void ClearLinks(DependentLinkList& list)
{
    // Taken from the end so that the partner removals below, which move
    // entries around (also in this list when it is linked to itself), never
    // touch an entry still to be visited at a stale position.
    while (!list.entries.empty())
    {
        const DependentLinkEntry e = list.entries.back();
        list.entries.pop_back();
        if (e.backIndex == -1)
        {
            DependentLink* link = AsLink(e);
            link->list = nullptr;
            link->index = -1;
        }
        else
        {
            RemoveEntry(*AsList(e), e.backIndex);
        }
    }
    ReleaseEntries(list);
}

void Reserve(DependentLinkList& list, size_t count)
{
    list.entries.reserve(count);
}

void SendMessageToLinked(DependentLinkList& list, const MessageIdentifier& message, MessageData& data)
{
    const MessageHandler& handler = MessageHandler::Get();
    int32_t k = SizeOf(list);
    while (k > 0)
    {
        const int32_t i = k - 1;
        if (Object* owner = OwnerOf(list.entries[i]))
        {
            const uint32_t type = owner->GetRuntimeTypeIndex();
            if (handler.HasMessageCallback(type, message))
                handler.HandleMessage(type, owner, message.messageIndex, data);
        }
        k = std::min(SizeOf(list), i);
    }
}
