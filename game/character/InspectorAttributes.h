// Field attributes the game's serialized fields carry so the editor draws
// them in a fixed order and under readable labels.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Attributes.h"

namespace Game
{
using rt::Ref;

struct InspectorOrderAttribute : ZeruzEngine::PropertyAttribute
{
    static constexpr int32_t kOrder = 1000;
    void Ctor() { set_order(kOrder); }
    ZERUZ_CLASS(InspectorOrderAttribute, ZeruzEngine::PropertyAttribute, "Game.dll", "Game", "InspectorOrderAttribute");
};

struct InspectorLabelAttribute : ZeruzEngine::PropertyAttribute
{
    static constexpr int32_t kOrder = 500;
    Ref<System::String> m_hLabel;
    void Ctor() { set_order(kOrder); }
    void Ctor(Ref<System::String> label)
    {
        set_order(kOrder);
        m_hLabel = label;
    }
    Ref<System::String> GetLabel() { return m_hLabel; }
    ZERUZ_CLASS(InspectorLabelAttribute, ZeruzEngine::PropertyAttribute, "Game.dll", "Game", "InspectorLabelAttribute");
};
}  // namespace Game
