// The animator's root motion and IK messages: the frame results of the root
// pass's motion, the main-thread step that lets scripts, behaviours or the
// built-in motion move the root, and "OnAnimatorIK" by layer.
#include <cmath>

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindingSet.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/kinema/avatarevaluation.h"
#include "Runtime/Animation/kinema/controller.h"
#include "Runtime/Animation/kinema/humanoid.h"
#include "Runtime/Animation/kinema/statemachine.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace
{
using kinema::animation::MotionRecord;

// Computes q * (v, 0) * conjugate(q). The quaternion must have unit length, otherwise the result
// is also scaled by its squared length.
Vector3f AnimatorRotateVector(const Quaternionf& q, const Vector3f& v)
{
    const Quaternionf p(v.x, v.y, v.z, 0.0f);
    const Quaternionf r = q * p * Conjugate(q);
    return Vector3f(r.x, r.y, r.z);
}

// The identity for a rotation too short to normalise.
Quaternionf AnimatorNormalizeOrIdentity(const Quaternionf& q)
{
    // The negated comparison also sends a NaN length to the identity, which a plain "less than"
    // test would let through.
    const float lengthSquared = Dot(q, q);
    if (!(lengthSquared > 1e-30f))
        return Quaternionf();
    return q * (1.0f / std::sqrt(lengthSquared));
}

// Sets guard bits for a main-thread callback section and puts them back.
struct AnimatorCallbackGuard
{
    // Holds the flags from before this section, so leaving a nested section brings back the outer
    // one's flags.
    uint32_t saved;
    AnimatorCallbackGuard() : saved(SetObjectCallbackGuardFlags(GetObjectCallbackGuardFlags() | kGuardNoImmediateDestroy)) {}
    ~AnimatorCallbackGuard() { SetObjectCallbackGuardFlags(saved); }
};

// Clears a phase bit when the section ends, whichever way it ends.
struct AnimatorPhaseScope
{
    // A reference to the animator's own flags. The bit is cleared at the end, not restored, so two
    // scopes of the same bit must not be nested.
    int& flags;
    int bit;
    AnimatorPhaseScope(int& f, int b) : flags(f), bit(b) { flags |= bit; }
    ~AnimatorPhaseScope() { flags &= ~bit; }
};
}  // namespace

// Takes the pose that ComputeRootMotion starts from, so it has to run before it. Without a
// transform the previous pose stays.
void Animator::StoreRootPose()
{
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (t == nullptr)
        return;
    m_RootMotion.rootPosition = t->GetPosition();
    m_RootMotion.rootRotation = t->GetRotation();
    m_RootMotion.rootScale = t->GetLocalScale();
}

void Animator::BlendOutputMotion(MotionRecord& motion, const MotionRecord& source, float weight)
{
    if (!source.m_PassOnePose)
        return;
    kinema::xform& d = motion.m_X[MotionRecord::kMotionDeltaFrame];
    const kinema::xform& s = source.m_X[MotionRecord::kMotionDeltaFrame];
    d.t = kinema::float3(d.t.x + (s.t.x - d.t.x) * weight, d.t.y + (s.t.y - d.t.y) * weight, d.t.z + (s.t.z - d.t.z) * weight);
    // The shorter way between the two rotations.
    const float sign = d.q.x * s.q.x + d.q.y * s.q.y + d.q.z * s.q.z + d.q.w * s.q.w < 0.0f ? -1.0f : 1.0f;
    // A component-wise blend that no longer has unit length, hence the normalisation after it.
    const Quaternionf q(d.q.x + (sign * s.q.x - d.q.x) * weight, d.q.y + (sign * s.q.y - d.q.y) * weight,
        d.q.z + (sign * s.q.z - d.q.z) * weight, d.q.w + (sign * s.q.w - d.q.w) * weight);
    const Quaternionf n = AnimatorNormalizeOrIdentity(q);
    d.q = kinema::float4(n.x, n.y, n.z, n.w);
    kinema::xform& terms = motion.m_X[MotionRecord::kMotionTermsFrame];
    const kinema::xform& sourceTerms = source.m_X[MotionRecord::kMotionTermsFrame];
    // The first contributing source hands over all its terms, including the time in x. Later ones
    // blend only the gravity weight in y, so the time of the first stays.
    if (!motion.m_PassOnePose)
        terms.t = sourceTerms.t;
    else
        terms.t.y += (sourceTerms.t.y - terms.t.y) * weight;
    motion.m_PassOnePose = true;
}

// Turns the root-relative motion into deltas, velocities and a target pose. Everything is reset
// first, so without a motion the target is the stored root pose and the velocities are zero.
void Animator::ComputeRootMotion(const MotionRecord* motion)
{
    AnimatorRootMotion& r = m_RootMotion;
    r.deltaPosition = Vector3f();
    r.velocity = Vector3f();
    r.angularVelocity = Vector3f();
    r.deltaRotation = Quaternionf();
    r.targetPosition = r.rootPosition;
    r.targetRotation = r.rootRotation;
    r.gravityWeight = 0.0f;
    if (motion == nullptr || !motion->m_PassOnePose)
        return;
    const kinema::xform& delta = motion->m_X[MotionRecord::kMotionDeltaFrame];
    const kinema::xform& terms = motion->m_X[MotionRecord::kMotionTermsFrame];
    // A motion of zero length still moves the root; just the velocities stay zero, which avoids a
    // division by zero.
    const float deltaTime = terms.t.x;
    r.gravityWeight = terms.t.y;
    float humanScale = 1.0f;
    if (m_AvatarConstant != nullptr && !m_AvatarConstant->m_Human.IsNull())
        humanScale = m_AvatarConstant->m_Human->m_Scale;
    // Scaling happens along the root's own axes, so it must come before the rotation. A delta of 1
    // on z with root scale 2 and human scale 0.9 becomes 1.8.
    const Vector3f scaled = Scale(Vector3f(delta.t.x, delta.t.y, delta.t.z), r.rootScale) * humanScale;
    r.deltaPosition = AnimatorRotateVector(r.rootRotation, scaled);
    if (deltaTime != 0.0f)
        r.velocity = r.deltaPosition / deltaTime;
    const Quaternionf q(delta.q.x, delta.q.y, delta.q.z, delta.q.w);
    r.deltaRotation = AnimatorNormalizeOrIdentity(q);
    if (deltaTime != 0.0f)
    {
        // Axis times angle, over the motion's time.
        const Quaternionf& d = r.deltaRotation;
        // Rounding can push w slightly above 1, where acos gives NaN. The absolute value picks the
        // shorter turn, and the sign below flips the axis to match: w = -0.7071 reads as 90
        // degrees about the negated axis.
        const float w = std::fmin(1.0f, std::fabs(d.w));
        const float angle = 2.0f * std::acos(w);
        const float s = std::sqrt(std::fmax(0.0f, 1.0f - w * w));
        // Near zero rotation the axis cannot be determined, so the angular velocity stays zero.
        if (s > 1e-8f)
        {
            const float sign = d.w < 0.0f ? -1.0f : 1.0f;
            const Vector3f axis(sign * d.x / s, sign * d.y / s, sign * d.z / s);
            // In radians per second, turned by the root's rotation: 90 degrees in 0.5 seconds
            // gives a length of about 3.14.
            r.angularVelocity = AnimatorRotateVector(r.rootRotation, axis * (angle / deltaTime));
        }
    }
    r.targetPosition = r.rootPosition + r.deltaPosition;
    // The delta is multiplied on the right because it is expressed in the root's own frame.
    r.targetRotation = AnimatorNormalizeOrIdentity(r.rootRotation * r.deltaRotation);
}

// Offers the move to scripts, then to state machine behaviours, and uses the built-in motion only
// when neither took it. A callback may unbind the animator, so m_Bound is tested again after each
// stage before the bindings are used.
void Animator::ApplyRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !m_Bound)
        return;
    // ApplyBuiltinRootMotion refuses to run without this bit, so it must be set before any
    // callback or the built-in step.
    AnimatorPhaseScope phase(m_PhaseFlags, kAnimatorPhaseRootMotion);
    if (IsInRecorderPlayback())
    {
        // The recorded root stands in for the motion.
        Transform* own = go->QueryComponent<Transform>();
        if (own != nullptr && m_ApplyRootMotion && m_AvatarMemory != nullptr)
        {
            const kinema::xform& x = m_AvatarMemory->m_AvatarX;
            own->SetPositionAndRotation(Vector3f(x.t.x, x.t.y, x.t.z), AnimatorNormalizeOrIdentity(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w)));
        }
        m_RootMotionApplied = m_ApplyRootMotion;
        Transform* root = m_BoundRoot != nullptr ? m_BoundRoot : own;
        if (root != nullptr && m_BindingSet != nullptr && m_Result != nullptr)
            animation::WriteRootTransform(*m_BindingSet, *m_Result->m_Values, root->GetTransformAccess(), m_RootMotionApplied,
                m_UpdateMode == 1 ? uint64_t(1) << 6 : 0);
        return;
    }
    bool byScript = false;
    // Having a handler is enough to count as moved by script, whether or not the handler changes
    // the transform.
    if (go->AnyComponentHandles(kOnAnimatorMove))
    {
        MessageData data;
        go->SendMessageAny(kOnAnimatorMove, data);
        byScript = true;
    }
    bool byBehaviour = false;
    if (m_Bound)
    {
        // Immediate destruction is barred while behaviours run; the guard ends with this block,
        // before the built-in motion.
        AnimatorCallbackGuard guard;
        byBehaviour = SendStateMachineMessages(kinema::kStateMessageMove, -1);
    }
    if (!m_Bound)
        return;
    if (!byScript && !byBehaviour && m_ApplyRootMotion)
    {
        ApplyBuiltinRootMotion();
        if (!m_Bound)
            return;
    }
    // Tells WriteRootTransform whether the root's position and rotation were already dealt with.
    m_RootMotionApplied = byScript || byBehaviour || m_ApplyRootMotion;
    // The root's animated values where nothing moved it (its scale always).
    Transform* root = m_BoundRoot != nullptr ? m_BoundRoot : go->QueryComponent<Transform>();
    if (root == nullptr || m_BindingSet == nullptr || m_Result == nullptr)
        return;
    animation::WriteRootTransform(*m_BindingSet, *m_Result->m_Values, root->GetTransformAccess(), m_RootMotionApplied,
        m_UpdateMode == 1 ? uint64_t(1) << 6 : 0);
}

// Does nothing outside the root motion phase. Another component may take over the move by setting
// handled; otherwise the target pose is written to the transform here.
void Animator::ApplyBuiltinRootMotion()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !m_Bound || (m_PhaseFlags & kAnimatorPhaseRootMotion) == 0)
        return;
    AnimatorMoveBuiltinData data;
    data.deltaPosition = m_RootMotion.deltaPosition;
    data.targetRotation = AnimatorNormalizeOrIdentity(m_RootMotion.targetRotation);
    data.gravityWeight = m_RootMotion.gravityWeight;
    // The message carries a pointer to a local, so receivers may use the data only during the
    // call.
    MessageData message;
    message.SetData<AnimatorMoveBuiltinData*>(&data, &GetMessageParameterTypes().rootMotionDataType);
    go->SendMessageAny(kOnAnimatorMoveBuiltin, message);
    if (data.handled || !m_Bound)
        return;
    Transform* own = go->QueryComponent<Transform>();
    if (own == nullptr)
        return;
    // Skips the write when the pose is already reached, so an idle root does not register a
    // transform change.
    if (own->GetPosition() != m_RootMotion.targetPosition || own->GetRotation() != data.targetRotation)
        own->SetPositionAndRotation(m_RootMotion.targetPosition, data.targetRotation);
}

// Scripts hear of the layer first, then the state machine behaviours, provided the scripts left
// the animator bound.
void Animator::SendOnAnimatorIK(int layer)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !m_Bound)
        return;
    AnimatorPhaseScope phase(m_PhaseFlags, kAnimatorPhaseIK);
    if (go->AnyComponentHandles(kOnAnimatorIK))
    {
        MessageData data;
        data.SetData<int>(layer, &GetMessageParameterTypes().intType);
        go->SendMessageAny(kOnAnimatorIK, data);
    }
    if (!m_Bound)
        return;
    AnimatorCallbackGuard guard;
    SendStateMachineMessages(kinema::kStateMessageIK, layer);
}

bool Animator::IsIKPassActive(int pass) const
{
    if (pass == 0 && m_PlayableIK)
        return true;
    for (AnimatorControllerPlayable* c : m_ControllerPlayables)
    {
        const kinema::ControllerConstant* k = c->GetControllerConstant();
        // Controllers may differ in layer count, so one without this layer is passed over. The
        // negative test must come before the unsigned cast, which would turn -1 into a huge index.
        if (k == nullptr || !c->IsValid() || pass < 0 || uint32_t(pass) >= k->m_LayerCount)
            continue;
        if (k->m_LayerArray[pass]->m_IKPass)
            return true;
    }
    return false;
}

// With three layers the count is 3; with none, playable IK alone still needs one pass, the pass 0
// that IsIKPassActive reports.
int Animator::GetIKPassCount() const
{
    return m_MaxLayerCount != 0 ? m_MaxLayerCount : (m_PlayableIK ? 1 : 0);
}
