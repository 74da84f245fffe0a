// The UI tap bundle's probe: hangs a pointer-click entry on the event
// trigger beside it and logs each click the event system delivers there.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "ui/EventSystem/EventTrigger.h"

namespace Game
{
// Every line it logs starts with this.
inline constexpr const char kUITapLogPrefix[] = "[DemoUITap] ";

struct DemoUITapProbe : ZeruzEngine::MonoBehaviour
{
    void Start();
    void OnClicked(rt::Ref<ZeruzUI::BaseEventInfo> eventInfo);
    ZERUZ_CLASS(DemoUITapProbe, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "DemoUITapProbe")
    {
        b.Method<&DemoUITapProbe::Start>("Start").Method<&DemoUITapProbe::OnClicked>("OnClicked");
    }
};
}  // namespace Game
