/*
 * Resolves each curve's attribute path to a field offset once, at construction, so that evaluation
 * is only a walk over the entries that computes and writes values.
 */
#include "Runtime/Animation/AnimatedPropertyEvaluator.h"

#include "Runtime/Animation/kinema/curverecords.h"
#include "Runtime/Math/AnimationCurveEvaluate.h"

AnimatedPropertyEvaluator::AnimatedPropertyEvaluator(const std::vector<FloatCurve>& bindings, ScriptingObjectPtr object)
{
    for (const FloatCurve& binding : bindings)
    {
        Entry entry;
        if (!animation::ResolveFieldPath(binding.attribute.c_str(), object, entry.accessor))
            continue;
        entry.curve = binding.curve;
        m_Entries.push_back(std::move(entry));
    }
}

// The offsets were resolved on the constructor's object, so the data passed here must have that
// object's layout.
void AnimatedPropertyEvaluator::Evaluate(void* objectData, float time)
{
    if (objectData == nullptr)
        return;
    for (Entry& entry : m_Entries)
    {
        // A single key is a constant: no need to evaluate the curve.
        const float value = entry.curve.GetKeyCount() == 1 ? entry.curve.GetKey(0).value : EvaluateCurve(entry.curve, time);
        animation::WriteFieldValue(entry.accessor, objectData, value);
    }
}

IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const std::vector<FloatCurve>* bindings, ScriptingObjectPtr object)
{
    if (bindings == nullptr)
        return nullptr;
    // Nothing here keeps the pointer; the caller owns the evaluator.
    return new AnimatedPropertyEvaluator(*bindings, object);
}
