/*
 * Holds a group's alpha and interaction flags and tells the objects below it when they may have
 * changed. Loading, enabling, disabling and SetAlpha lead to AnnounceChanged, which messages the
 * group's own object and its children; GetInheritedAlpha computes the combined alpha on demand by
 * walking up the hierarchy, so no product is stored here.
 */
#include "Runtime/UI/CanvasGroup.h"

#include <algorithm>

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Transform/Transform.h"

RuntimeTypeRecord UI::CanvasGroup::s_TypeRecord;

namespace UI
{
template<class TransferFunction>
void CanvasGroup::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Alpha, "m_Alpha");
    transfer.Transfer(m_Interactable, "m_Interactable");
    transfer.Transfer(m_BlocksRaycasts, "m_BlocksRaycasts");
    transfer.Transfer(m_IgnoreParentGroups, "m_IgnoreParentGroups");
    transfer.Align();
}
ZERUZ_IMPLEMENT_TRANSFER(CanvasGroup)

void CanvasGroup::AnnounceChanged()
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    if (Transform* t = go->QueryComponent<Transform>())
    {
        MessageData data;
        t->SendMessageToSelfAndChildren(kOnCanvasGroupChanged, data);
    }
}

void CanvasGroup::AwakeFromLoad(int awakeMode)
{
    Behaviour::AwakeFromLoad(awakeMode);
    // The message is skipped only when both bits of 5 are set; mode 1 or 4 alone still announces.
    if ((awakeMode & 5) != 5)
        AnnounceChanged();
}

void CanvasGroup::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Alpha = std::clamp(m_Alpha, 0.0f, 1.0f);
}

// Joining and leaving both change what descendants inherit, so each announces.
void CanvasGroup::AddToManager() { AnnounceChanged(); }
void CanvasGroup::RemoveFromManager() { AnnounceChanged(); }

void CanvasGroup::SetAlpha(float alpha)
{
    if (alpha == m_Alpha)
        return;
    m_Alpha = std::clamp(alpha, 0.0f, 1.0f);
    // A disabled group is skipped by GetInheritedAlpha, so its new alpha changes nothing until it
    // is enabled.
    if (GetEnabled())
        AnnounceChanged();
}

// Multiplies the alpha of active groups from transform up to and including stop, or to the root
// when stop is not met. Alphas 0.5 and 0.5 with base 0.8 give 0.2. A group that ignores its
// parents ends the walk at once, leaving out base too: if the first one does so, the result is
// 0.5.
float CanvasGroup::GetInheritedAlpha(Transform* transform, Transform* stop, float base)
{
    float product = 1.0f;
    for (Transform* t = transform; t != nullptr; t = t->GetParent())
    {
        if (GameObject* go = t->GetGameObjectPtr())
            for (size_t i = 0; i < go->GetComponentCount(); ++i)
            {
                CanvasGroup* g = dynamic_cast<CanvasGroup*>(go->ComponentAt(i));
                if (g == nullptr || !g->GetIsActiveAndEnabled())
                    continue;
                product *= g->m_Alpha;
                if (g->m_IgnoreParentGroups)
                    return product;
            }
        if (t == stop)
            break;
    }
    return product * base;
}

void RegisterCanvasGroupClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&CanvasGroup::s_TypeRecord, {"CanvasGroup", "UI", 225, TypeOf<Behaviour>(), false, true}, &ProduceObjectOfClass<CanvasGroup>,
        sizeof(CanvasGroup), "UI");
}
} // namespace UI
