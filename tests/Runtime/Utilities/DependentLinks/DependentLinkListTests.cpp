/*
 * Links small groups of engine objects and checks that both halves of each link still agree after
 * linking, unlinking, clearing, destruction and sending. Each LinkOwner carries a list, which can
 * hold many links, and a single link, which sits in at most one list. A send ends in Receive,
 * which logs the owner's name in s_Received and then runs its onMessage, so a test can alter the
 * links in the middle of a walk. The global environment has to register the type and its message
 * callback before the fixture can produce owners, which it destroys after each test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Utilities/DependentLinks/DependentLinkList.h"

namespace
{
MessageIdentifier kLinkedChanged("OnLinkedTargetChanged", MessageIdentifier::kNoOptions);
// LinkOwnerInit registers no callback for this one, so sending it to LinkOwners must record
// nothing.
MessageIdentifier kNobodyHandles("OnNobodyHandlesThis", MessageIdentifier::kNoOptions);

// An engine object that embeds both kinds of endpoint and records the
// messages it receives; a test may give it something to do on receipt.
class LinkOwner : public NamedObject
{
    ZERUZ_OBJECT_TYPE(LinkOwner)
public:
    // Both endpoints are given this object as their owner; it is what Receive gets back as the
    // receiver.
    explicit LinkOwner(MemLabelId label) : NamedObject(label), list(this, kMemDynamicArray), link(this) {}
    DependentLinkList list;
    DependentLink link;
    std::function<void()> onMessage;
};
RuntimeTypeRecord LinkOwner::s_TypeRecord;

std::vector<std::string> s_Received;

void Receive(void* receiver, int, MessageData&)
{
    LinkOwner* owner = static_cast<LinkOwner*>(receiver);
    // The name is recorded before onMessage runs, so the receipt counts even if the handler
    // unlinks this owner or clears the whole list.
    s_Received.push_back(owner->GetName());
    if (owner->onMessage)
        owner->onMessage();
}

void LinkOwnerInit()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<LinkOwner>(), kLinkedChanged, &Receive, nullptr);
}

class LinkEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // LinkOwner names NamedObject as its base type, so it is registered after the core types,
        // and before the object model is initialised.
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterObjectClass(&LinkOwner::s_TypeRecord, {"LinkOwner", "", 920001, TypeOf<NamedObject>(), false, false},
            &ProduceObjectOfClass<LinkOwner>, sizeof(LinkOwner), "Test", &LinkOwnerInit);
        InitializeObjectModel();
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// The variable exists for its initialiser, which adds the environment before the tests start.
// GoogleTest takes ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new LinkEnvironment);

class DependentLinks : public testing::Test
{
protected:
    // Produces an owner and remembers it for TearDown, so the tests must not destroy it
    // themselves.
    LinkOwner* Owner(const char* name)
    {
        LinkOwner* o = static_cast<LinkOwner*>(Object::Produce(TypeOf<LinkOwner>(), TypeOf<LinkOwner>(), 0, kMemBaseObject, kCreateObjectDefault));
        o->SetName(name);
        m_Owners.push_back(o);
        return o;
    }
    void SetUp() override { s_Received.clear(); }
    void TearDown() override
    {
        // The handlers capture locals of the test body by reference, and those are gone by now.
        // All handlers are dropped before the first owner is destroyed, so that nothing set off by
        // the destruction can call one.
        for (LinkOwner* o : m_Owners)
            o->onMessage = nullptr;
        for (LinkOwner* o : m_Owners)
            DestroySingleObject(o);
    }
    std::vector<LinkOwner*> m_Owners;
};

// Checks the invariant of every entry of the list.
void ExpectConsistent(const DependentLinkList& list)
{
    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const DependentLinkEntry& e = list.entries[i];
        // A backIndex of -1 marks the target as a single link, which stores its list and position
        // itself. Otherwise the target is another list and backIndex is the position of the
        // partner entry there. If entry 1 here has backIndex 0, entry 0 of the other list must
        // point to this list with backIndex 1.
        if (e.backIndex == -1)
        {
            const DependentLink* link = static_cast<const DependentLink*>(e.target);
            EXPECT_EQ(link->list, &list) << "entry " << i;
            EXPECT_EQ(link->index, static_cast<int32_t>(i)) << "entry " << i;
        }
        else
        {
            const DependentLinkList* other = static_cast<const DependentLinkList*>(e.target);
            // The cast turns a negative index other than -1 into a huge one, so this stops the
            // check before the entries are read out of bounds.
            ASSERT_LT(static_cast<size_t>(e.backIndex), other->entries.size()) << "entry " << i;
            EXPECT_EQ(other->entries[e.backIndex].target, &list) << "entry " << i;
            EXPECT_EQ(other->entries[e.backIndex].backIndex, static_cast<int32_t>(i)) << "entry " << i;
        }
    }
}

// Gives the targets in entry order, so a comparison also pins down which entry moved where.
std::vector<const void*> Targets(const DependentLinkList& list)
{
    std::vector<const void*> out;
    for (const DependentLinkEntry& e : list.entries)
        out.push_back(e.target);
    return out;
}
}

TEST_F(DependentLinks, LinkingALinkedSingleLinkMovesIt)
{
    LinkOwner* a = Owner("a");
    LinkOwner* b = Owner("b");
    LinkOwner* d = Owner("d");
    LinkSingle(a->list, d->link);
    // A single link has room for one list and one index, so linking it to b must first take its
    // entry out of a's list.
    LinkSingle(b->list, d->link);
    EXPECT_TRUE(a->list.entries.empty());
    ASSERT_EQ(b->list.entries.size(), 1u);
    EXPECT_EQ(d->link.list, &b->list);
    EXPECT_EQ(d->link.index, 0);
    ExpectConsistent(b->list);

    Unlink(d->link);
    EXPECT_FALSE(d->link.IsLinked());
    EXPECT_EQ(d->link.index, -1);
    EXPECT_TRUE(b->list.entries.empty());
    Unlink(d->link);  // unlinked already: nothing happens
}

TEST_F(DependentLinks, RemovingTheMiddleEntryMovesTheLastAndRepairsBothKinds)
{
    LinkOwner* target = Owner("target");
    LinkOwner* first = Owner("first");
    LinkOwner* middle = Owner("middle");
    LinkOwner* both = Owner("both");
    LinkSingle(target->list, first->link);
    LinkSingle(target->list, middle->link);
    LinkBoth(target->list, both->list);
    ExpectConsistent(target->list);
    ExpectConsistent(both->list);

    // The entries are first, middle, both. Removing index 1 moves "both" from index 2 to 1, so the
    // partner entry in both->list must change its backIndex from 2 to 1; checking that list as
    // well catches a stale value.
    Unlink(middle->link);
    EXPECT_EQ(Targets(target->list), (std::vector<const void*>{&first->link, &both->list}));
    ExpectConsistent(target->list);
    ExpectConsistent(both->list);

    // A single link moved into the hole gets its new index.
    LinkSingle(target->list, middle->link);
    // The entries are now first, both, middle, so this time the last entry is a single link and it
    // moves from index 2 to 0.
    Unlink(first->link);
    EXPECT_EQ(middle->link.index, 0);
    ExpectConsistent(target->list);
    ExpectConsistent(both->list);
}

TEST_F(DependentLinks, ClearLinksRemovesThePartnersHalvesAndFreesTheEntries)
{
    LinkOwner* a = Owner("a");
    LinkOwner* b = Owner("b");
    LinkOwner* c = Owner("c");
    LinkOwner* single = Owner("single");
    LinkBoth(b->list, c->list);
    LinkBoth(a->list, b->list);
    LinkSingle(a->list, single->link);
    LinkBoth(c->list, a->list);
    LinkBoth(a->list, b->list);  // two links between the same lists
    ExpectConsistent(a->list);

    // a's entries are b, single, c, b, and b's are c, a, a. Clearing a must remove both of its
    // entries from b and the one from c, but leave the link between b and c with correct indices,
    // although entries around it were removed.
    ClearLinks(a->list);
    EXPECT_TRUE(a->list.entries.empty());
    EXPECT_EQ(a->list.entries.capacity(), 0u);
    EXPECT_FALSE(single->link.IsLinked());
    EXPECT_EQ(Targets(b->list), (std::vector<const void*>{&c->list}));
    EXPECT_EQ(Targets(c->list), (std::vector<const void*>{&b->list}));
    ExpectConsistent(b->list);
    ExpectConsistent(c->list);
}

TEST_F(DependentLinks, AListLinkedToItselfClearsCleanly)
{
    LinkOwner* a = Owner("a");
    LinkOwner* other = Owner("other");
    LinkBoth(a->list, other->list);
    // Both halves of this link land in the same array: a's entries become other, a, a, and entries
    // 1 and 2 name each other as partner. Clearing therefore removes partners from the very array
    // it is emptying.
    LinkBoth(a->list, a->list);
    LinkBoth(other->list, a->list);
    ExpectConsistent(a->list);
    ClearLinks(a->list);
    EXPECT_TRUE(a->list.entries.empty());
    EXPECT_TRUE(other->list.entries.empty());
}

TEST_F(DependentLinks, DestroyingAnEndpointUnlinksItFromItsPartners)
{
    LinkOwner* target = Owner("target");
    {
        // Both endpoints die at the end of the block while target lives on, so their destructors
        // have to take their entries out of its list.
        DependentLink temporary(nullptr);
        DependentLinkList partner(nullptr, kMemDynamicArray);
        LinkSingle(target->list, temporary);
        LinkBoth(target->list, partner);
        EXPECT_EQ(target->list.entries.size(), 2u);
    }
    EXPECT_TRUE(target->list.entries.empty());
}

TEST_F(DependentLinks, SendVisitsEveryLinkedOwnerLastFirstOnlyWhenItsTypeHandlesTheMessage)
{
    LinkOwner* target = Owner("target");
    LinkOwner* x = Owner("x");
    LinkOwner* y = Owner("y");
    LinkOwner* z = Owner("z");
    LinkSingle(target->list, x->link);
    LinkBoth(target->list, y->list);
    LinkSingle(target->list, z->link);
    // With no owner there is nobody to receive the message. As the last entry it comes up first in
    // the walk, which must pass over it and go on to z, y and x.
    DependentLink ownerless(nullptr);
    LinkSingle(target->list, ownerless);
    MessageData data;
    SendMessageToLinked(target->list, kLinkedChanged, data);
    EXPECT_EQ(s_Received, (std::vector<std::string>{"z", "y", "x"}));

    s_Received.clear();
    SendMessageToLinked(target->list, kNobodyHandles, data);
    EXPECT_TRUE(s_Received.empty());
    Unlink(ownerless);
}

TEST_F(DependentLinks, ReceiversThatUnlinkThemselvesDuringTheSendAreNeitherRepeatedNorSkipped)
{
    LinkOwner* target = Owner("target");
    std::vector<LinkOwner*> owners;
    for (const char* name : {"r0", "r1", "r2", "r3", "r4"})
    {
        owners.push_back(Owner(name));
        LinkSingle(target->list, owners.back()->link);
    }
    // The walk runs from the last entry to the first, and a removal fills the hole with the last
    // entry. When r3 leaves, r4 moves into slot 3, and when r1 leaves, r4 moves into slot 1. In
    // both cases r4 has already had its message and the walk continues below the hole, so nobody
    // is visited twice or missed. The list ends as r0, r4, r2.
    owners[3]->onMessage = [&] { Unlink(owners[3]->link); };
    owners[1]->onMessage = [&] { Unlink(owners[1]->link); };
    MessageData data;
    SendMessageToLinked(target->list, kLinkedChanged, data);
    EXPECT_EQ(s_Received, (std::vector<std::string>{"r4", "r3", "r2", "r1", "r0"}));
    EXPECT_EQ(target->list.entries.size(), 3u);
    ExpectConsistent(target->list);

    // The list empties itself from inside the send: the walk stops there.
    s_Received.clear();
    owners[2]->onMessage = [&] { ClearLinks(target->list); };  // r2 is last now
    SendMessageToLinked(target->list, kLinkedChanged, data);
    // r2 sits in slot 2 and is served first; its handler empties the list, so slots 1 and 0 no
    // longer exist when the walk would reach them.
    EXPECT_EQ(s_Received.size(), 1u);
    EXPECT_TRUE(target->list.entries.empty());
}
