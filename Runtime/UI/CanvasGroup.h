// A group's alpha multiplies into every canvas renderer below it; its two
// switches are read by the UI package's event code.  Every change is
// announced to the hierarchy below with "OnCanvasGroupChanged".  Main thread.
#pragma once
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Serialize/TransferBase.h"

class Transform;

namespace UI
{
class CanvasGroup : public Behaviour
{
    ZERUZ_OBJECT_TYPE(CanvasGroup)
    ZERUZ_DECLARE_TRANSFER(CanvasGroup)
public:
    explicit CanvasGroup(MemLabelId label) : Behaviour(label) {}

    void AwakeFromLoad(int awakeMode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetAlpha(float alpha);
    float GetAlpha() const { return m_Alpha; }
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }

    // The product of the enabled groups from the transform up (the stop
    // transform included), cut at the first group that ignores its parents
    // (the base is then not applied), times the base.
    static float GetInheritedAlpha(Transform* transform, Transform* stop, float base);

    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;

private:
    void AnnounceChanged();
};

void RegisterCanvasGroupClass();
} // namespace UI
