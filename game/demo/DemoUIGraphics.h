// The UI graphics bundle's scripts: a quad graphic drawn through the UI
// package's rebuild cycle (the base graphic's quad, built by the vertex
// helper, under masks and rect masks), and a pointer-down receiver that
// logs the presses the graphic raycaster finds on its object.
#pragma once
#include "ui/Core/Masking.h"
#include "ui/EventSystem/EventRecords.h"

namespace Game
{
// Every line the receiver logs starts with this.
inline constexpr const char kUIGraphicsLogPrefix[] = "[DemoUIGraphics] ";

struct DemoQuadGraphic : ZeruzUI::MaskedGraphic
{
    void Ctor()
    {
        ZeruzUI::MaskedGraphic::Ctor();
        set_usesLegacyMeshBuild(false);
    }
    ZERUZ_CLASS(DemoQuadGraphic, ZeruzUI::MaskedGraphic, "Game.dll", "Game", "DemoQuadGraphic") { b.Ctor<&DemoQuadGraphic::Ctor>(); }
};

struct DemoPressLogger : ZeruzUI::UIComponentBase, virtual ZeruzUI::IPointerDownReceiver
{
    void OnPointerDown(rt::Ref<ZeruzUI::PointerEventInfo> eventInfo) override;
    ZERUZ_CLASS(DemoPressLogger, ZeruzUI::UIComponentBase, "Game.dll", "Game", "DemoPressLogger")
    {
        b.Implements<ZeruzUI::IPointerDownReceiver>();
    }
};
}  // namespace Game
