// The value-array work of the animation playables behind forward-declared
// records, so that the clip playable, whose clip records bring their own
// vector types, can write node results without seeing the value arrays.
#pragma once
#include "Runtime/Animation/Director/AnimationPlayable.h"

namespace animationnode
{
void ClearValueMask(AnimationNodeResult& result);
void ClearRootMask(const AnimationEvaluationConstant& constant, AnimationNodeResult& result);
bool IsRootValue(const AnimationEvaluationConstant& constant, int type, int index);

// The clip's sampled floats written through its binding entry: root values
// when roots, every other value when generic (restricted by the filter).
// With writeDefaults the values come from the default source first.
void WriteClipValues(const float* sampled, const AnimationClipBindingEntry& binding, const AnimationEvaluationConstant& constant,
                     const AnimationEvaluationInput& input, const kinema::ValueArray* defaultSource, bool writeDefaults, bool roots, bool generic,
                     AnimationNodeResult& result);

// A leaf without a clip.
void RootPassWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, bool writeDefaults,
                         AnimationNodeResult& result);
void PosePassWithoutClip(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, bool writeDefaults,
                         AnimationNodeResult& result);

// Float value at the index when the mask says it was written.
bool ReadWrittenFloat(const AnimationNodeResult& result, int index, float& value);
// The root position and rotation values written by root motion.
void WriteRootPosition(const AnimationEvaluationConstant& constant, const float* position, AnimationNodeResult& result);
void WriteRootRotation(const AnimationEvaluationConstant& constant, const float* rotation, AnimationNodeResult& result);

// Values written relative to start (additive) and loop blending between the
// start and stop samples, over the values the binding wrote.
void PostProcessClipValues(const float* start, const float* stop, const AnimationClipBindingEntry& binding, bool additive, bool loopBlend,
                           float normalizedTime, AnimationNodeResult& result);
}  // namespace animationnode
