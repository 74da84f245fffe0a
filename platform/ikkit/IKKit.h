// The inverse-kinematics kit: a full-body biped component for script code.
// Its solver has one effector per limb (left hand, right hand, left foot,
// right foot), each with a target Transform and position and rotation
// weights, an overall position weight, and one limb mapping per limb naming
// its three bones (upper, middle, end).  Each limb is solved on its own by
// an analytic two-bone solution that keeps the animated pose's bend plane.
#pragma once
#include <cstdint>

#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace IKKit
{
using rt::Ref;
namespace Z = ZeruzEngine;

// Limb order everywhere.
enum Limb : int32_t
{
    kLeftHand = 0,
    kRightHand = 1,
    kLeftFoot = 2,
    kRightFoot = 3,
    kLimbCount = 4
};

struct Effector : System::Object
{
    Ref<Z::Transform> target;
    float positionWeight;
    float rotationWeight;

    ZERUZ_CLASS(Effector, System::Object, "Game.dll", "IKKit", "Effector")
    {
        b.Field("target", &Effector::target).Field("positionWeight", &Effector::positionWeight).Field("rotationWeight", &Effector::rotationWeight);
    }
};

struct LimbMapping : System::Object
{
    Ref<Z::Transform> bone1;
    Ref<Z::Transform> bone2;
    Ref<Z::Transform> bone3;

    Ref<Z::Transform> GetEndBone() { return bone3; }
    ZERUZ_CLASS(LimbMapping, System::Object, "Game.dll", "IKKit", "LimbMapping")
    {
        b.Field("bone1", &LimbMapping::bone1)
            .Field("bone2", &LimbMapping::bone2)
            .Field("bone3", &LimbMapping::bone3)
            .Method<&LimbMapping::GetEndBone>("GetEndBone");
    }
};

struct BipedSolver : System::Object
{
    float IKPositionWeight;
    Ref<rt::Array<Ref<Effector>>> effectors;
    Ref<rt::Array<Ref<LimbMapping>>> limbMappings;
    bool initiated;

    void Ctor();
    // Takes the limbs' bones from the component's twelve (three per limb in
    // limb order); missing bones leave that limb unsolved.
    void Initiate(Ref<rt::Array<Ref<Z::Transform>>> bones);
    // Places every limb whose effector has a target, from the current pose.
    void Update();
    Ref<Effector> GetEffector(int32_t limb) { return (*effectors)[limb]; }
    Ref<LimbMapping> GetLimbMapping(int32_t limb) { return (*limbMappings)[limb]; }
    Ref<Effector> get_leftHandEffector() { return GetEffector(kLeftHand); }
    Ref<Effector> get_rightHandEffector() { return GetEffector(kRightHand); }
    Ref<Effector> get_leftFootEffector() { return GetEffector(kLeftFoot); }
    Ref<Effector> get_rightFootEffector() { return GetEffector(kRightFoot); }

    // One limb: the end bone goes to the target blended by the weight,
    // within reach; out of reach the limb points straight at it.
    static void SolveTwoBone(Ref<Z::Transform> upper, Ref<Z::Transform> middle, Ref<Z::Transform> end, Z::Vector3 target, float weight);

    ZERUZ_CLASS(BipedSolver, System::Object, "Game.dll", "IKKit", "BipedSolver")
    {
        b.Ctor<&BipedSolver::Ctor>()
            .Field("IKPositionWeight", &BipedSolver::IKPositionWeight)
            .Field("effectors", &BipedSolver::effectors, rt::kFieldNotSerialized)
            .Field("limbMappings", &BipedSolver::limbMappings, rt::kFieldNotSerialized)
            .Field("initiated", &BipedSolver::initiated, rt::kFieldNotSerialized)
            .Method<&BipedSolver::Update>("Update");
    }
};

// The component: the twelve bones are set in the prefab (upper arm, forearm,
// hand of the left then the right arm; thigh, calf, foot of the left then
// the right leg), and so are the effectors' four targets, in limb order:
// they are the effectors' targets from the solver's first use on.
// Enabled, it solves after the animation each frame; the game disables it
// and calls the solver itself.  A solve the game asks for before the frame's
// animation has written the bones is held over that write: the kit solves
// again once the animators are done, from the pose they wrote, so an
// animated limb keeps its IK and a let-go limb shows its animation.
struct BipedComponent : Z::MonoBehaviour
{
    static constexpr int32_t kBoneCount = kLimbCount * 3;

    Ref<rt::Array<Ref<Z::Transform>>> bones;
    Ref<rt::Array<Ref<Z::Transform>>> targets;
    Ref<BipedSolver> solver;
    bool targetsGiven;
    // The last call's solve, waiting for the pass after the animation, and
    // each mapped bone's local rotation before and after it.
    bool solvePending;
    Z::Quaternion posed[kBoneCount];
    Z::Quaternion solved[kBoneCount];

    void Ctor();
    void InitiateSolver();
    void UpdateSolver();
    // The pass after the animation: bones the animation left alone go back
    // to where they were before the last call's solve, then the solver runs
    // on the frame's pose.  Nothing without a pending solve.
    void SolveAfterAnimation();
    void LateUpdate();
    Ref<BipedSolver> GetSolver();

    ZERUZ_CLASS(BipedComponent, Z::MonoBehaviour, "Game.dll", "IKKit", "BipedComponent")
    {
        b.Ctor<&BipedComponent::Ctor>()
            .Field("bones", &BipedComponent::bones)
            .Field("targets", &BipedComponent::targets)
            .Field("solver", &BipedComponent::solver, rt::kFieldNotSerialized)
            .Field("targetsGiven", &BipedComponent::targetsGiven, rt::kFieldNotSerialized)
            .Method<&BipedComponent::InitiateSolver>("InitiateSolver")
            .Method<&BipedComponent::UpdateSolver>("UpdateSolver")
            .Field("solvePending", &BipedComponent::solvePending, rt::kFieldNotSerialized)
            .Method<&BipedComponent::LateUpdate>("LateUpdate");
    }
};

// The kit's own late step beside a component the game solves itself: it
// stays enabled while the component is disabled, and runs the component's
// pass after the animation each frame.
struct BipedLateSolve : Z::MonoBehaviour
{
    void LateUpdate();

    ZERUZ_CLASS(BipedLateSolve, Z::MonoBehaviour, "Game.dll", "IKKit", "BipedLateSolve")
    {
        b.Method<&BipedLateSolve::LateUpdate>("LateUpdate");
    }
};
}  // namespace IKKit
