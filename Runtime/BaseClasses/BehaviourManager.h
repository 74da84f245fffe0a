// Per-frame calls of behaviours: each behaviour links a node into a manager,
// which calls the listed behaviours once per pass in ascending execution
// order and in registration order within one order value.  Registration and
// removal are list splices; nothing here owns a behaviour.
// Main thread only; no locks.
#pragma once
#include <cstdint>
#include <map>

class Behaviour;

struct BehaviourListNode
{
    BehaviourListNode* previous = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* behaviour = nullptr;

    explicit BehaviourListNode(Behaviour* owner = nullptr) : behaviour(owner) {}
    ~BehaviourListNode() { RemoveFromList(); }
    BehaviourListNode(const BehaviourListNode&) = delete;
    BehaviourListNode& operator=(const BehaviourListNode&) = delete;

    bool IsInList() const { return previous != nullptr; }
    // Joins the neighbours; a node leaving during a pass is simply not reached.
    void RemoveFromList();
};

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Takes the node out of any list and appends it to the order's pending
    // list; it is first called in the next pass.
    void AddBehaviour(BehaviourListNode& node, int32_t executionOrder);
    void IntegrateLists();

protected:
    // One pass calling operation on every listed behaviour.
    void CommonUpdate(void (*operation)(Behaviour&));

private:
    struct Bucket
    {
        BehaviourListNode* active;
        BehaviourListNode* pending;
    };
    static BehaviourListNode* NewHead();
    static void Append(BehaviourListNode* head, BehaviourListNode* node);
    static void SpliceAllToEnd(BehaviourListNode* from, BehaviourListNode* to);

    std::map<int32_t, Bucket> m_Buckets;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
    static BehaviourManager& Instance();
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
    static FixedBehaviourManager& Instance();
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
    static LateBehaviourManager& Instance();
};

// The render manager's list of behaviours that receive "OnRenderObject"
// after each camera's opaque and transparent geometry, in joining order.
// Kept here so that script behaviours can join it without the camera code;
// the behaviour's own call is given when it joins.
class RenderObjectBehaviourManager : public BaseBehaviourManager
{
public:
    // One walk: a behaviour that leaves the list meanwhile is not reached,
    // one that joins is first called in the next walk.
    void Update() override;
    void Add(BehaviourListNode& node, void (*call)(Behaviour&));
    static RenderObjectBehaviourManager& Instance();

private:
    void (*m_Call)(Behaviour&) = nullptr;
};

// Run by the Behaviour class's init and cleanup callbacks.
void CreateBehaviourManagers();
void DestroyBehaviourManagers();
bool BehaviourManagersExist();
