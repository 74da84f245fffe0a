// The constraint components: behaviours that drive their own Transform from
// weighted source Transforms, evaluated once per frame by the constraint
// manager after every constraint that moves their sources or ancestors.
#pragma once
#include <cstdint>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class Transform;

// One reference with its weight. The weights need not sum to 1: with several sources
// EvaluateConstraint divides each by their total.
struct ConstraintSource
{
    PPtr<Transform> source;
    float weight = 1.0f;
};

// State shared by the constraints. It holds settings only, while the maths is in
// EvaluateConstraint; the getters are virtual, so a subclass can answer differently.
class ConstraintComponent : public Behaviour
{
    ZERUZ_OBJECT_TYPE(ConstraintComponent)
public:
    explicit ConstraintComponent(MemLabelId label);
    ~ConstraintComponent() override;

    virtual float GetWeight() const { return m_Weight; }
    virtual bool IsConstraintActive() const { return m_Active; }
    virtual bool IsLocked() const { return m_Locked; }
    virtual const dynamic_array<ConstraintSource>& GetSources() const { return m_Sources; }
    // 0 normal; 2 full weight; 3 offsets taken even when unlocked.
    virtual int GetEvaluationMode() const { return m_EvaluationMode; }

    void AddToManager() override;
    void RemoveFromManager() override;

    float m_Weight = 1.0f;
    bool m_Active = true;
    bool m_Locked = false;
    int m_EvaluationMode = 0;
    dynamic_array<ConstraintSource> m_Sources;
    // The list entry of this component: AddToManager hands it to the manager, RemoveFromManager
    // unlinks it.
    BehaviourListNode m_ManagerNode;
};

class PositionConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(PositionConstraint)
public:
    explicit PositionConstraint(MemLabelId label) : ConstraintComponent(label) {}
    Vector3f m_TranslationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f m_TranslationOffset{0.0f, 0.0f, 0.0f};
    // Binary 111, so all three axes; 5 would affect x and z and leave y alone.
    int m_AffectAxes = 7;
};

class RotationConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(RotationConstraint)
public:
    explicit RotationConstraint(MemLabelId label) : ConstraintComponent(label) {}
    Vector3f m_RotationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f m_RotationOffset{0.0f, 0.0f, 0.0f};
    int m_AffectAxes = 7;
};

class ScaleConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(ScaleConstraint)
public:
    explicit ScaleConstraint(MemLabelId label) : ConstraintComponent(label) {}
    // Rest and offset start at 1 instead of 0, because a scale of 1 changes nothing.
    Vector3f m_ScaleAtRest{1.0f, 1.0f, 1.0f};
    Vector3f m_ScaleOffset{1.0f, 1.0f, 1.0f};
    int m_AffectAxes = 7;
};

class ParentConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(ParentConstraint)
public:
    explicit ParentConstraint(MemLabelId label) : ConstraintComponent(label) {}
    Vector3f m_TranslationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f m_RotationAtRest{0.0f, 0.0f, 0.0f};
    // Both offset lists go by source index. They may be shorter than the source list: evaluation
    // takes a missing entry as zero.
    dynamic_array<Vector3f> m_TranslationOffsets;
    dynamic_array<Vector3f> m_RotationOffsets;
    int m_AffectAxes = 63;  // bits 0-2 translation, 3-5 rotation
};

class AimConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(AimConstraint)
public:
    explicit AimConstraint(MemLabelId label) : ConstraintComponent(label) {}
    Vector3f m_RotationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f m_RotationOffset{0.0f, 0.0f, 0.0f};
    // By default the local z axis is aimed, and the local y axis is rolled towards the world up
    // direction.
    Vector3f m_AimVector{0.0f, 0.0f, 1.0f};
    Vector3f m_UpVector{0.0f, 1.0f, 0.0f};
    Vector3f m_WorldUpVector{0.0f, 1.0f, 0.0f};
    // May be unset: evaluation then uses the world origin for the object position type, and the
    // unrotated up vector for the object rotation type.
    PPtr<Transform> m_WorldUpObject;
    int m_WorldUpType = 0;
    int m_AffectAxes = 7;
};

// Unlike AimConstraint it has no axis field, so there is no GetAffectedAxes overload for it.
class LookAtConstraint : public ConstraintComponent
{
    ZERUZ_OBJECT_TYPE(LookAtConstraint)
public:
    explicit LookAtConstraint(MemLabelId label) : ConstraintComponent(label) {}
    Vector3f m_RotationAtRest{0.0f, 0.0f, 0.0f};
    Vector3f m_RotationOffset{0.0f, 0.0f, 0.0f};
    Vector3f m_UpVector{0.0f, 1.0f, 0.0f};
    PPtr<Transform> m_WorldUpObject;
    bool m_UseUpObject = false;
};

// The affected axes of a constraint as bits x, y, z (bit 0 = x), read from
// its packed axis field; a parent constraint packs translation in bits 0 to
// 2 and rotation in bits 3 to 5.
inline uint32_t GetAffectedAxes(const PositionConstraint& c) { return uint32_t(c.m_AffectAxes) & 7u; }
// The mask drops whatever is stored above the three axis bits.
inline uint32_t GetAffectedAxes(const RotationConstraint& c) { return uint32_t(c.m_AffectAxes) & 7u; }
inline uint32_t GetAffectedAxes(const ScaleConstraint& c) { return uint32_t(c.m_AffectAxes) & 7u; }
inline uint32_t GetAffectedAxes(const AimConstraint& c) { return uint32_t(c.m_AffectAxes) & 7u; }
inline uint32_t GetAffectedTranslationAxes(const ParentConstraint& c) { return uint32_t(c.m_AffectAxes) & 7u; }
// The field is made unsigned before the shift, so a negative value brings in no sign bits. A field
// of 8 gives translation 0 and rotation 1, which is x only; the default 63 gives 7 for both.
inline uint32_t GetAffectedRotationAxes(const ParentConstraint& c) { return (uint32_t(c.m_AffectAxes) >> 3) & 7u; }

void RegisterConstraintClasses();
