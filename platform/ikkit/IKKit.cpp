#include "platform/ikkit/IKKit.h"

#include <algorithm>
#include <cmath>

namespace IKKit
{
namespace
{
// Below this a direction has no usable length.
constexpr float kDegenerate = 1e-6f;

Z::Vector3 AnyPerpendicular(Z::Vector3 v)
{
    Z::Vector3 c = Z::Vector3::Cross(v, Z::Vector3(0.0f, 1.0f, 0.0f));
    if (Z::Vector3::Magnitude(c) < kDegenerate)
        c = Z::Vector3::Cross(v, Z::Vector3(1.0f, 0.0f, 0.0f));
    return Z::Vector3::Normalize(c);
}

// Turns the bone so that the direction to its child's current position
// points at where the child should be.
void AimAt(Ref<Z::Transform> bone, Ref<Z::Transform> child, Z::Vector3 childGoal)
{
    const Z::Vector3 from = child->get_position() - bone->get_position();
    const Z::Vector3 to = childGoal - bone->get_position();
    if (Z::Vector3::Magnitude(from) < kDegenerate || Z::Vector3::Magnitude(to) < kDegenerate)
        return;
    bone->set_rotation(Z::Quaternion::FromToRotation(from, to) * bone->get_rotation());
}
}  // namespace

void BipedSolver::Ctor()
{
    IKPositionWeight = 1.0f;
    effectors = rt::NewArray<Ref<Effector>>(kLimbCount);
    limbMappings = rt::NewArray<Ref<LimbMapping>>(kLimbCount);
    for (int32_t i = 0; i < kLimbCount; ++i)
    {
        (*effectors)[i] = rt::New<Effector>();
        (*limbMappings)[i] = rt::New<LimbMapping>();
    }
}

void BipedSolver::Initiate(Ref<rt::Array<Ref<Z::Transform>>> bones)
{
    for (int32_t i = 0; i < kLimbCount; ++i)
    {
        Ref<LimbMapping> limb = (*limbMappings)[i];
        const int32_t first = i * 3;
        const bool present = bones && bones->get_Length() >= first + 3;
        limb->bone1 = present ? (*bones)[first] : nullptr;
        limb->bone2 = present ? (*bones)[first + 1] : nullptr;
        limb->bone3 = present ? (*bones)[first + 2] : nullptr;
    }
    initiated = true;
}

void BipedSolver::SolveTwoBone(Ref<Z::Transform> upper, Ref<Z::Transform> middle, Ref<Z::Transform> end, Z::Vector3 target, float weight)
{
    const Z::Vector3 a = upper->get_position();
    const Z::Vector3 b = middle->get_position();
    const Z::Vector3 c = end->get_position();
    const float upperLength = Z::Vector3::Distance(a, b);
    const float lowerLength = Z::Vector3::Distance(b, c);
    const Z::Vector3 goal = Z::Vector3::Lerp(c, target, weight);
    const Z::Vector3 toGoal = goal - a;
    float distance = Z::Vector3::Magnitude(toGoal);
    if (distance < kDegenerate || upperLength < kDegenerate || lowerLength < kDegenerate)
        return;
    const Z::Vector3 axis = toGoal / distance;

    // The bend plane holds the limb's root, the goal and the animated
    // middle joint; the middle joint bends to the side it already bends to.
    Z::Vector3 bend = (b - a) - axis * Z::Vector3::Dot(b - a, axis);
    if (Z::Vector3::Magnitude(bend) < kDegenerate)
    {
        const Z::Vector3 normal = Z::Vector3::Cross(b - a, c - b);
        bend = Z::Vector3::Magnitude(normal) < kDegenerate ? AnyPerpendicular(axis) : Z::Vector3::Cross(normal, axis);
    }
    bend = Z::Vector3::Normalize(bend);

    Z::Vector3 middleGoal;
    const float reach = upperLength + lowerLength;
    if (distance >= reach)
    {
        // Out of reach: the limb straightens towards the goal.
        middleGoal = a + axis * upperLength;
    }
    else
    {
        distance = std::max(distance, std::fabs(upperLength - lowerLength) + kDegenerate);
        const float cosine = std::clamp((upperLength * upperLength + distance * distance - lowerLength * lowerLength) / (2.0f * upperLength * distance), -1.0f, 1.0f);
        const float sine = std::sqrt(std::max(0.0f, 1.0f - cosine * cosine));
        middleGoal = a + axis * (upperLength * cosine) + bend * (upperLength * sine);
    }
    AimAt(upper, middle, middleGoal);
    const Z::Vector3 endGoal = distance >= reach ? a + axis * reach : goal;
    AimAt(middle, end, endGoal);
}

void BipedSolver::Update()
{
    if (!initiated)
        return;
    const float solverWeight = std::clamp(IKPositionWeight, 0.0f, 1.0f);
    for (int32_t i = 0; i < kLimbCount; ++i)
    {
        Ref<Effector> e = (*effectors)[i];
        Ref<LimbMapping> limb = (*limbMappings)[i];
        if (!e->target || !limb->bone1 || !limb->bone2 || !limb->bone3)
            continue;
        const float positionWeight = solverWeight * std::clamp(e->positionWeight, 0.0f, 1.0f);
        if (positionWeight > 0.0f)
            SolveTwoBone(limb->bone1, limb->bone2, limb->bone3, e->target->get_position(), positionWeight);
        const float rotationWeight = solverWeight * std::clamp(e->rotationWeight, 0.0f, 1.0f);
        if (rotationWeight > 0.0f)
            limb->bone3->set_rotation(Z::Quaternion::Slerp(limb->bone3->get_rotation(), e->target->get_rotation(), rotationWeight));
    }
}

void BipedComponent::Ctor()
{
    bones = rt::NewArray<Ref<Z::Transform>>(kLimbCount * 3);
    targets = rt::NewArray<Ref<Z::Transform>>(kLimbCount);
    solver = rt::New<BipedSolver>();
}

Ref<BipedSolver> BipedComponent::GetSolver()
{
    // The authored targets, handed over once, before anything reads or sets
    // an effector; a limb without one keeps what the game gives it.
    if (!targetsGiven)
    {
        targetsGiven = true;
        for (int32_t i = 0; targets && i < std::min(targets->get_Length(), static_cast<int32_t>(kLimbCount)); ++i)
            if ((*targets)[i])
                solver->GetEffector(i)->target = (*targets)[i];
    }
    return solver;
}

void BipedComponent::InitiateSolver()
{
    GetSolver()->Initiate(bones);
}

void BipedComponent::UpdateSolver()
{
    if (!GetSolver()->initiated)
        InitiateSolver();
    const auto record = [this](Z::Quaternion* into) {
        for (int32_t i = 0; i < std::min(kBoneCount, bones->get_Length()); ++i)
            if (Ref<Z::Transform> bone = (*bones)[i])
                into[i] = bone->get_localRotation();
    };
    record(posed);
    solver->Update();
    record(solved);
    solvePending = true;
    if (!get_gameObject()->GetComponent<BipedLateSolve>())
        get_gameObject()->AddComponent<BipedLateSolve>();
}

void BipedComponent::SolveAfterAnimation()
{
    if (!solvePending)
        return;
    solvePending = false;
    // Only a bone still exactly as the solve left it was not written since;
    // solving it again from there would add the weighted step twice.
    for (int32_t i = 0; i < std::min(kBoneCount, bones->get_Length()); ++i)
        if (Ref<Z::Transform> bone = (*bones)[i])
        {
            const Z::Quaternion now = bone->get_localRotation();
            if (now.x == solved[i].x && now.y == solved[i].y && now.z == solved[i].z && now.w == solved[i].w)
                bone->set_localRotation(posed[i]);
        }
    solver->Update();
}

void BipedComponent::LateUpdate()
{
    // Enabled, the component's own step already comes after the animation;
    // a solve the game asked for this frame is the one it runs.
    if (solvePending)
        return SolveAfterAnimation();
    if (!GetSolver()->initiated)
        InitiateSolver();
    solver->Update();
}

void BipedLateSolve::LateUpdate()
{
    if (Ref<BipedComponent> ik = get_gameObject()->GetComponent<BipedComponent>())
        ik->SolveAfterAnimation();
}
}  // namespace IKKit

ZERUZ_REGISTER(IKKit::Effector)
ZERUZ_REGISTER(IKKit::LimbMapping)
ZERUZ_REGISTER(IKKit::BipedSolver)
ZERUZ_REGISTER(IKKit::BipedComponent)
ZERUZ_REGISTER(IKKit::BipedLateSolve)
