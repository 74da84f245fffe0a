// A small animator stand-in for animation playable tests: float values and
// positions bound by path, their defaults, clips made from linear curves on
// those paths and their binding entries, and one evaluation of a tree.
// Only forward declarations of the value records here.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace animplaytest
{
// Bound values: floats on the paths "f0".."f<n-1>" and positions on
// "p0".."p<m-1>"; default float i is 100 + i, default position i is
// (100 + i, 0, 0).
struct Rig
{
    // A humanoid rig's results carry both human poses.
    Rig(int floats, int positions, bool humanoid = false);
    ~Rig();
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    // A clip with one linear float curve per (path index, (value at 0,
    // value at length)); positions by "p" paths move along x (or the axis
    // given); animator curves by attribute name (root motion, root and
    // muscles).
    AnimationClip* MakeClip(const std::vector<std::pair<int, std::pair<float, float>>>& floats, float length, bool loop = false,
                            const std::vector<std::pair<int, std::pair<float, float>>>& positionsX = {},
                            const std::vector<std::pair<std::string, std::pair<float, float>>>& animatorCurves = {}, int positionAxis = 0);
    void AddEvent(AnimationClip* clip, float time, const char* name);

    // Root pass and pose pass with values requested into a fresh result.
    void Evaluate(AnimationPlayable& root, const AnimationEvaluationInput* input = nullptr);
    float Float(int i) const;
    bool FloatWritten(int i) const;
    float PositionX(int i) const;
    bool PositionWritten(int i) const;
    // Marks every value of the result written with the value given.
    void FillResult(float value);

    AnimationEvaluationConstant constant;
    AnimationNodeResult* result = nullptr;
    // The output flags of the last evaluation.
    bool footIK = false;
    bool playableIK = false;
    PlayableGraph* graph = nullptr;

    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Runs the graph's destructions so nothing outlives the test.
void DestroyGraphNow(PlayableGraph* graph);

// Outside the animation kind, so the animation walks look through it.
class PassPlayable : public Playable
{
public:
    PassPlayable() : Playable(nullptr, nullptr, 2) {}
};
}  // namespace animplaytest
