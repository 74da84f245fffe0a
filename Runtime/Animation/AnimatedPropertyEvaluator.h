// Drives float and bool fields of one managed object from an animation
// clip's float curves, for playables that carry a managed object.
// Main thread.
#pragma once
#include <vector>

#include "Runtime/Animation/AnimatedValueWriters.h"
#include "Runtime/Interfaces/IAnimation.h"
#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct FloatCurve;

class AnimatedPropertyEvaluator : public IAnimatedPropertyEvaluator
{
public:
    struct Entry
    {
        animation::FieldAccessor accessor;
        AnimationCurve curve;
    };
    // Bindings whose attribute path does not resolve on the object's class
    // are dropped without a message.
    AnimatedPropertyEvaluator(const std::vector<FloatCurve>& bindings, ScriptingObjectPtr object);
    // A null data pointer writes nothing.
    void Evaluate(void* objectData, float time) override;
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

private:
    std::vector<Entry> m_Entries;
};

// Null without a binding list.
IAnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const std::vector<FloatCurve>* bindings, ScriptingObjectPtr object);
