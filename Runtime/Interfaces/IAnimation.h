// The animation module as engine code outside it sees it: components that
// animate properties which are not plain fields register their custom
// bindings through it.  The module registers the one instance when it loads
// and clears it when it unloads; null while it is absent.  Main thread.
#pragma once

struct RuntimeTypeRecord;
class IAnimationBinding;

class IAnimation
{
public:
    virtual ~IAnimation() = default;
    // Curves on the class (or a class derived from it) that the binding
    // accepts are handled by it under the custom type; a null binding frees
    // the slot.
    virtual void RegisterCustomBinding(const RuntimeTypeRecord* type, int customType, IAnimationBinding* binding) = 0;
};

IAnimation* GetAnimationInterface();
void SetAnimationInterface(IAnimation* animation);
