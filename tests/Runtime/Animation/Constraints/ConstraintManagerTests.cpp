/*
 * Runs constraints through ConstraintManager on small transform trees and checks where the objects
 * end up and how they are turned. The update tests build objects with Root or MakeActive, attach
 * constraints with AddConstraint, pass them on with Enlist, then call Update and read the
 * transforms back. BuildConstraintJob is also called directly, to see which sources, weights, axes
 * and offsets reach a job record.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/Constraints/ConstraintComponents.h"
#include "Runtime/Animation/Constraints/ConstraintManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
void RegisterConstraintClassesForTests(void*) { RegisterConstraintClasses(); }
ZERUZ_STATIC_INITIALIZER(s_ConstraintClasses, &RegisterConstraintClassesForTests, nullptr, 5, nullptr);

template<class T>
T* AddConstraint(Transform* owner, std::initializer_list<Transform*> sources)
{
    // Appending does not awake the component, so joining the manager is a separate step, Enlist,
    // whose list order the tests choose.
    T* c = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    for (Transform* s : sources)
    {
        ConstraintSource cs;
        // A null entry still becomes a source, with an id expected to match no object, so a test
        // can ask for one that does not resolve.
        cs.source.m_InstanceID = s ? s->GetInstanceID() : 987654321;
        cs.weight = 1.0f;
        c->m_Sources.push_back(cs);
    }
    owner->GetGameObjectPtr()->AppendComponentNoAwake(c);
    return c;
}

Transform* MakeActive(const char* name, const Vector3f& position)
{
    Transform* t = transformtest::MakeTransform(name);
    t->SetLocalPosition(position);
    t->GetGameObjectPtr()->SetActive(true);
    return t;
}

void Enlist(std::initializer_list<ConstraintComponent*> list)
{
    for (ConstraintComponent* c : list)
        c->AddToManager();
}

// Turns (0, 0, 1) by q, which must have unit length. With q = (-0.7071, 0, 0, 0.7071), y is 2 *
// 0.5 = 1 and z is 1 - 2 * 0.5 = 0: straight up.
Vector3f Forward(const Quaternionf& q)
{
    return Vector3f(2.0f * (q.x * q.z + q.w * q.y), 2.0f * (q.y * q.z - q.w * q.x), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
}

// Only top-level transforms belong in roots, since a child goes with its parent's tree. The trees
// are destroyed first, so the job queue exists as long as they do.
class ConstraintManagerTest : public testing::Test
{
protected:
    void SetUp() override { CreateJobQueue("Job", "Worker", 3); }
    void TearDown() override
    {
        for (Transform* t : roots)
            transformtest::DestroyTree(t);
        DestroyJobQueue();
    }
    Transform* Root(const char* name, const Vector3f& p)
    {
        roots.push_back(MakeActive(name, p));
        return roots.back();
    }
    std::vector<Transform*> roots;
};

// The result depends on the order. Self is moved from the origin to z = 10, from where Looked at
// (0, 5, 10) lies straight up and forward y is 1. Aiming before the move would give 5 / sqrt(125),
// about 0.447.
TEST_F(ConstraintManagerTest, ConstraintsRunAfterThoseMovingTheirObjectOrParent)
{
    EXPECT_EQ(PlayerLoopSlot(kPlayerLoop_PreLateUpdate_ConstraintManagerUpdate), &ConstraintManagerUpdate);
    Transform* mover = Root("Mover", Vector3f(0.0f, 0.0f, 10.0f));
    Transform* looked = Root("Looked", Vector3f(0.0f, 5.0f, 10.0f));
    Transform* self = Root("Self", Vector3f(0.0f, 0.0f, 0.0f));
    // On one object the first listed constraint runs first: the aim sees
    // the move.
    PositionConstraint* move = AddConstraint<PositionConstraint>(self, {mover});
    AimConstraint* aim = AddConstraint<AimConstraint>(self, {looked});
    // A parent's constraint runs before its child's.
    Transform* parent = Root("Parent", Vector3f(0.0f, 0.0f, 0.0f));
    Transform* child = MakeActive("Child", Vector3f(0.0f, 0.0f, 0.0f));
    // Both sit at the origin, so the child's final world z of 10 can come only from its parent's
    // move.
    child->SetParent(parent, 0);
    AimConstraint* childAim = AddConstraint<AimConstraint>(child, {looked});
    PositionConstraint* parentMove = AddConstraint<PositionConstraint>(parent, {mover});
    // The child's aim is listed before its parent's move, so only the
    // hierarchy key can put the move first.
    Enlist({childAim, move, aim, parentMove});
    ConstraintManager::Instance().Update();

    for (Transform* t : {self, child})
    {
        const Vector3f p = t->GetPosition();
        EXPECT_NEAR(p.z, 10.0f, 1e-4f) << t->GetGameObjectPtr()->GetName();
        const Vector3f f = Forward(t->GetRotation());
        EXPECT_NEAR(f.y, 1.0f, 1e-3f) << "aims straight up from the moved place: " << t->GetGameObjectPtr()->GetName();
    }
}

TEST_F(ConstraintManagerTest, CyclesEndAndUnresolvedSourcesAreDropped)
{
    Transform* a = Root("A", Vector3f(1.0f, 0.0f, 0.0f));
    Transform* b = Root("B", Vector3f(0.0f, 2.0f, 0.0f));
    PositionConstraint* pa = AddConstraint<PositionConstraint>(a, {b});
    PositionConstraint* pb = AddConstraint<PositionConstraint>(b, {a});
    Enlist({pa, pb});
    ConstraintManager::Instance().Update();
    // Both keys were raised once to the same value: one group, each reading
    // the other's position from before the update.
    EXPECT_EQ(a->GetPosition(), Vector3f(0.0f, 2.0f, 0.0f));
    // Solved after a, b would have read a's new place and stayed at (0, 2, 0).
    EXPECT_EQ(b->GetPosition(), Vector3f(1.0f, 0.0f, 0.0f));
    pa->m_Active = false;
    pb->m_Active = false;

    Transform* source = Root("Source", Vector3f(4.0f, 0.0f, 0.0f));
    Transform* driven = Root("Driven", Vector3f(0.0f, 0.0f, 0.0f));
    driven->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    PositionConstraint* p = AddConstraint<PositionConstraint>(driven, {source, nullptr});
    ConstraintJobData record;
    BuildConstraintJob(record, *p);
    // An unresolved source takes its weight with it, so one index keeps serving both arrays.
    EXPECT_EQ(record.sources.size(), 1u);
    EXPECT_EQ(record.sourceWeights.size(), 1u);
    // A rotation-only constraint leaves translation and scale as they were.
    Transform* turned = Root("Turned", Vector3f(0.5f, 0.25f, 0.125f));
    turned->SetLocalScale(Vector3f(3.0f, 1.0f, 0.5f));
    RotationConstraint* r = AddConstraint<RotationConstraint>(turned, {source});
    // A quarter turn about y, so y and w are both 0.7071. The check below takes the absolute value
    // because q and -q are the same rotation.
    source->SetLocalRotation(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    Enlist({p, r});
    ConstraintManager::Instance().Update();
    EXPECT_NEAR(driven->GetPosition().x, 4.0f, 1e-5f) << "weight 1 of the one source that resolves";
    EXPECT_EQ(turned->GetLocalPosition(), Vector3f(0.5f, 0.25f, 0.125f));
    EXPECT_EQ(turned->GetLocalScale(), Vector3f(3.0f, 1.0f, 0.5f));
    EXPECT_GT(std::fabs(turned->GetLocalRotation().y), 0.7f);

    // Weight and mode rules of the builders.
    p->m_Weight = 3.0f;
    p->m_Locked = true;
    p->m_AffectAxes = 2;
    p->m_TranslationOffset = Vector3f(1.0f, 1.0f, 1.0f);
    ConstraintJobData locked;
    BuildConstraintJob(locked, *p);
    EXPECT_EQ(locked.weight, 1.0f);
    EXPECT_EQ(locked.translationAxes, 2);
    EXPECT_EQ(locked.offsetTranslation, Vector3f(1.0f, 1.0f, 1.0f));
    // Unlocked in mode 3, the record gets all three axis bits, 7, although m_AffectAxes still
    // holds 2. The offset is kept either way.
    p->m_Locked = false;
    p->m_EvaluationMode = 3;
    ConstraintJobData mode3;
    BuildConstraintJob(mode3, *p);
    EXPECT_EQ(mode3.translationAxes, 7);
    EXPECT_EQ(mode3.offsetTranslation, Vector3f(1.0f, 1.0f, 1.0f));
}
TEST_F(ConstraintManagerTest, PackedAxisFieldsGiveEachKindItsAxes)
{
    Transform* source = Root("AxisSource", Vector3f(1.0f, 2.0f, 3.0f));
    ParentConstraint* parent = AddConstraint<ParentConstraint>(Root("AxisParent", Vector3f(0, 0, 0)), {source});
    AimConstraint* aim = AddConstraint<AimConstraint>(Root("AxisAim", Vector3f(0, 0, 0)), {source});
    ScaleConstraint* scale = AddConstraint<ScaleConstraint>(Root("AxisScale", Vector3f(0, 0, 0)), {source});
    // Locked in mode 0, so the stored axes apply; bits above the kind's are
    // ignored.
    for (ConstraintComponent* c : {static_cast<ConstraintComponent*>(parent), static_cast<ConstraintComponent*>(aim),
                                   static_cast<ConstraintComponent*>(scale)})
        c->m_Locked = true;
    // Each axis set takes three bits. This is 64 + 48 + 5 = 117: the low three bits give
    // translation 5, the next three rotation 6, and 64 lies above both. Likewise 8 + 3 keeps 3 for
    // the aim and 16 + 4 keeps 4 for the scale.
    parent->m_AffectAxes = 64 | (6 << 3) | 5;
    aim->m_AffectAxes = 8 | 3;
    scale->m_AffectAxes = 16 | 4;
    ConstraintJobData p, a, s;
    BuildConstraintJob(p, *parent);
    BuildConstraintJob(a, *aim);
    BuildConstraintJob(s, *scale);
    EXPECT_EQ(p.translationAxes, 5);
    EXPECT_EQ(p.rotationAxes, 6);
    EXPECT_EQ(a.rotationAxes, 3);
    EXPECT_EQ(s.scaleAxes, 4);
}
}  // namespace
