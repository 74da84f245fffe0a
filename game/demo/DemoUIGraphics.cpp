/*
 * Logs a pointer press on DemoPressLogger's object with the object's name, the position to one
 * decimal and the frame number, and registers both scripts of the bundle; the quad graphic's code
 * is all in its header.
 */
#include "game/demo/DemoUIGraphics.h"

#include "game/demo/DemoLog.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
// The pressed object and where the pointer went down.
void DemoPressLogger::OnPointerDown(rt::Ref<ZeruzUI::PointerEventInfo> eventInfo)
{
    DemoLogF(kUIGraphicsLogPrefix, "down on %s at %.1f %.1f frame %d", rt::ToUtf8(get_gameObject()->get_name().Get()).c_str(),
             DemoLogNumber(eventInfo->position.x), DemoLogNumber(eventInfo->position.y), ZeruzEngine::Time::get_frameCount());
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoQuadGraphic)
ZERUZ_REGISTER(Game::DemoPressLogger)
