// Dependent link lists: an object that others depend on (a controller its
// animators use, a base controller its overrides use) keeps the set of its
// links inside itself, so it can tell every linked object when it changes or
// goes away.  Either side of a link can be removed in constant time: every
// entry knows where its partner keeps the matching back-reference.
//
// Two kinds of endpoint: a list (any number of links; links between two lists
// go both ways) and a single link (one link, owned by the dependent side).
//
// Invariant, for entry E at index i of list L: when E.backIndex is -1,
// E.target is a DependentLink whose list is L and whose index is i;
// otherwise E.target is a list M whose entry at E.backIndex points back to L
// with back index i.
//
// Main thread only, like the objects that embed them.
#pragma once
#include <cstdint>

#include "Runtime/Memory/MemLabel.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;

struct DependentLinkEntry
{
    void* target;        // a DependentLinkList, or a DependentLink when backIndex is -1
    int32_t backIndex;
};
static_assert(sizeof(DependentLinkEntry) == 16, "16-byte entries");

struct DependentLinkList
{
    Object* owner;
    dynamic_array<DependentLinkEntry> entries;

    DependentLinkList(Object* ownerObject, MemLabelId label) : owner(ownerObject), entries(label) {}
    // A list that goes away takes its links with it, so no partner keeps a
    // back-reference into freed memory.
    ~DependentLinkList();
    DependentLinkList(const DependentLinkList&) = delete;
    DependentLinkList& operator=(const DependentLinkList&) = delete;
};

struct DependentLink
{
    Object* owner;
    DependentLinkList* list = nullptr;
    int32_t index = -1;

    explicit DependentLink(Object* ownerObject) : owner(ownerObject) {}
    ~DependentLink();
    DependentLink(const DependentLink&) = delete;
    DependentLink& operator=(const DependentLink&) = delete;

    bool IsLinked() const { return list != nullptr; }
};

// Links the single link into the list, moving it out of any list it was in.
void LinkSingle(DependentLinkList& list, DependentLink& link);
// Links two lists both ways.
void LinkBoth(DependentLinkList& a, DependentLinkList& b);
// Removes the entry at index i of the list by moving the last entry into its
// place and repairing that entry's partner.  Only this side changes: a list
// partner of the removed entry keeps its half (see ClearLinks).
void RemoveEntry(DependentLinkList& list, int32_t index);
void Unlink(DependentLink& link);
// Removes every link of the list, on both sides, and frees its entries
// (unless their memory is borrowed).
void ClearLinks(DependentLinkList& list);
void Reserve(DependentLinkList& list, size_t count);

// Sends the message to the owner of every linked endpoint, last entry first;
// an owner gets it only when its type handles the message.  Receivers may
// remove their own or other links while it runs: no entry is visited twice.
void SendMessageToLinked(DependentLinkList& list, const MessageIdentifier& message, MessageData& data);
