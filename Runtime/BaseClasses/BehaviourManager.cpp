#include "Runtime/BaseClasses/BehaviourManager.h"

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/ManagedTempMem.h"

namespace
{
BehaviourManager* s_Update = nullptr;
FixedBehaviourManager* s_Fixed = nullptr;
LateBehaviourManager* s_Late = nullptr;
RenderObjectBehaviourManager* s_RenderObject = nullptr;

void CallUpdate(Behaviour& b)
{
    b.Update();
}
void CallFixedUpdate(Behaviour& b)
{
    b.FixedUpdate();
}
void CallLateUpdate(Behaviour& b)
{
    b.LateUpdate();
}

void LinkBefore(BehaviourListNode* position, BehaviourListNode* node)
{
    node->next = position;
    node->previous = position->previous;
    position->previous->next = node;
    position->previous = node;
}
}

void BehaviourListNode::RemoveFromList()
{
    if (previous == nullptr)
        return;
    previous->next = next;
    next->previous = previous;
    previous = nullptr;
    next = nullptr;
}

BaseBehaviourManager::~BaseBehaviourManager()
{
    // Nodes still listed are their owners' to unlink; only the heads go.
    for (auto& entry : m_Buckets)
    {
        for (BehaviourListNode* head : {entry.second.active, entry.second.pending})
        {
            // Detach the ring from the head so a later unlink cannot reach freed memory.
            if (head->next != head)
            {
                head->previous->next = head->next;
                head->next->previous = head->previous;
            }
            delete head;
        }
    }
}

BehaviourListNode* BaseBehaviourManager::NewHead()
{
    BehaviourListNode* head = new BehaviourListNode();
    head->previous = head;
    head->next = head;
    return head;
}

void BaseBehaviourManager::Append(BehaviourListNode* head, BehaviourListNode* node)
{
    LinkBefore(head, node);
}

void BaseBehaviourManager::SpliceAllToEnd(BehaviourListNode* from, BehaviourListNode* to)
{
    if (from->next == from)
        return;
    BehaviourListNode* first = from->next;
    BehaviourListNode* last = from->previous;
    from->next = from;
    from->previous = from;
    first->previous = to->previous;
    to->previous->next = first;
    last->next = to;
    to->previous = last;
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int32_t executionOrder)
{
    auto it = m_Buckets.find(executionOrder);
    if (it == m_Buckets.end())
        it = m_Buckets.emplace(executionOrder, Bucket{NewHead(), NewHead()}).first;
    node.RemoveFromList();
    Append(it->second.pending, &node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Buckets)
        SpliceAllToEnd(entry.second.pending, entry.second.active);
}

void BaseBehaviourManager::CommonUpdate(void (*operation)(Behaviour&))
{
    // Scratch memory of the managed calls the pass makes lasts for the pass.
    ManagedTempMemScope scratch;
    IntegrateLists();
    for (auto& entry : m_Buckets)
    {
        BehaviourListNode temporary;
        temporary.previous = &temporary;
        temporary.next = &temporary;
        SpliceAllToEnd(entry.second.active, &temporary);
        while (temporary.next != &temporary)
        {
            BehaviourListNode* node = temporary.next;
            node->RemoveFromList();
            Append(entry.second.active, node);
            operation(*node->behaviour);
        }
        // The head lives on the stack: its destructor must find it unlinked.
        temporary.previous = nullptr;
        temporary.next = nullptr;
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&CallUpdate);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&CallFixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&CallLateUpdate);
}

void RenderObjectBehaviourManager::Update()
{
    if (m_Call != nullptr)
        CommonUpdate(m_Call);
}

void RenderObjectBehaviourManager::Add(BehaviourListNode& node, void (*call)(Behaviour&))
{
    m_Call = call;
    AddBehaviour(node, 0);
}

RenderObjectBehaviourManager& RenderObjectBehaviourManager::Instance()
{
    if (s_RenderObject == nullptr)
    {
        // Reached before the Behaviour class's init callback: say so, and still hand out a manager.
        AssertMsg(false, "%s", "The behaviour managers are used before they are created");
        CreateBehaviourManagers();
    }
    return *s_RenderObject;
}

BehaviourManager& BehaviourManager::Instance()
{
    if (s_Update == nullptr)
    {
        // Reached before the Behaviour class's init callback: say so, and still hand out a manager.
        AssertMsg(false, "%s", "The behaviour managers are used before they are created");
        CreateBehaviourManagers();
    }
    return *s_Update;
}

FixedBehaviourManager& FixedBehaviourManager::Instance()
{
    if (s_Fixed == nullptr)
    {
        // Reached before the Behaviour class's init callback: say so, and still hand out a manager.
        AssertMsg(false, "%s", "The behaviour managers are used before they are created");
        CreateBehaviourManagers();
    }
    return *s_Fixed;
}

LateBehaviourManager& LateBehaviourManager::Instance()
{
    if (s_Late == nullptr)
    {
        // Reached before the Behaviour class's init callback: say so, and still hand out a manager.
        AssertMsg(false, "%s", "The behaviour managers are used before they are created");
        CreateBehaviourManagers();
    }
    return *s_Late;
}

void CreateBehaviourManagers()
{
    if (s_Update != nullptr)
        return;
    s_Update = new BehaviourManager();
    s_Fixed = new FixedBehaviourManager();
    s_Late = new LateBehaviourManager();
    s_RenderObject = new RenderObjectBehaviourManager();
}

void DestroyBehaviourManagers()
{
    delete s_Update;
    s_Update = nullptr;
    delete s_Fixed;
    s_Fixed = nullptr;
    delete s_Late;
    s_Late = nullptr;
    delete s_RenderObject;
    s_RenderObject = nullptr;
}

bool BehaviourManagersExist()
{
    return s_Update != nullptr;
}
