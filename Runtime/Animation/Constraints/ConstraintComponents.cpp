/*
 * Holds the type records of the constraint components, puts components into and out of the
 * constraint manager's list, and registers the classes. The list entry is the component's own
 * m_ManagerNode, which AddToManager hands over and RemoveFromManager unlinks.
 * RegisterConstraintClasses registers the shared base first and then the six concrete classes that
 * name it as their base type.
 */
#include "Runtime/Animation/Constraints/ConstraintComponents.h"

#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/BaseClasses/BaseObject.h"

RuntimeTypeRecord ConstraintComponent::s_TypeRecord;
RuntimeTypeRecord PositionConstraint::s_TypeRecord;
RuntimeTypeRecord RotationConstraint::s_TypeRecord;
RuntimeTypeRecord ScaleConstraint::s_TypeRecord;
RuntimeTypeRecord ParentConstraint::s_TypeRecord;
RuntimeTypeRecord AimConstraint::s_TypeRecord;
RuntimeTypeRecord LookAtConstraint::s_TypeRecord;

ConstraintComponent::ConstraintComponent(MemLabelId label) : Behaviour(label), m_Sources(kMemDynamicArray), m_ManagerNode(this) {}

ConstraintComponent::~ConstraintComponent() = default;

void ConstraintComponent::AddToManager() { ConstraintManager::Instance().AddBehaviour(m_ManagerNode, 0); }

void ConstraintComponent::RemoveFromManager() { m_ManagerNode.RemoveFromList(); }

void RegisterConstraintClasses()
{
    static uint32_t s_RegisteredIn = 0;
    // s_RegisteredIn keeps its value between calls, which lets BeginClassRegistration turn a
    // repeated call away.
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // Registered without a produce function, unlike the classes below. It comes first because they
    // take its type as their base.
    RegisterObjectClass(&ConstraintComponent::s_TypeRecord, {"ConstraintComponent", "", 1001, TypeOf<Behaviour>(), true, false}, nullptr,
        sizeof(ConstraintComponent), "Animation");
    const ObjectClassInfo base{"", "", 0, TypeOf<ConstraintComponent>(), false, true};
    // Copies the shared settings and changes only the name and the id. Each class needs its own
    // id; 1001 is taken by the base.
    auto info = [&](const char* name, int32_t id) {
        ObjectClassInfo i = base;
        i.className = name;
        i.persistentTypeID = id;
        return i;
    };
    RegisterObjectClass(&PositionConstraint::s_TypeRecord, info("PositionConstraint", 1002), &ProduceObjectOfClass<PositionConstraint>,
        sizeof(PositionConstraint), "Animation");
    RegisterObjectClass(&RotationConstraint::s_TypeRecord, info("RotationConstraint", 1003), &ProduceObjectOfClass<RotationConstraint>,
        sizeof(RotationConstraint), "Animation");
    RegisterObjectClass(&ScaleConstraint::s_TypeRecord, info("ScaleConstraint", 1004), &ProduceObjectOfClass<ScaleConstraint>,
        sizeof(ScaleConstraint), "Animation");
    RegisterObjectClass(&ParentConstraint::s_TypeRecord, info("ParentConstraint", 1005), &ProduceObjectOfClass<ParentConstraint>,
        sizeof(ParentConstraint), "Animation");
    RegisterObjectClass(&AimConstraint::s_TypeRecord, info("AimConstraint", 1006), &ProduceObjectOfClass<AimConstraint>, sizeof(AimConstraint),
        "Animation");
    RegisterObjectClass(&LookAtConstraint::s_TypeRecord, info("LookAtConstraint", 1007), &ProduceObjectOfClass<LookAtConstraint>,
        sizeof(LookAtConstraint), "Animation");
}
