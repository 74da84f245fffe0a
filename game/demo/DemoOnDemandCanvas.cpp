/*
 * Takes a camera out of the engine's own drawing in Start, then places it, colours the graphic and
 * renders it by hand in each LateUpdate.
 */
#include "game/demo/DemoOnDemandCanvas.h"

#include "game/demo/DemoLog.h"
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

// The camera draws only when this script asks.
void DemoOnDemandCanvas::Start()
{
    if (m_hCamera)
        m_hCamera->set_enabled(false);
}

void DemoOnDemandCanvas::LateUpdate()
{
    // With either reference unset, nothing is moved, drawn or logged.
    if (!m_hCamera || !m_hGraphic)
        return;
    const int32_t frame = Z::Time::get_frameCount();
    // Position and colour come from the same frame number and are set before the render call:
    // frame 3 puts the camera at x = 300 with red, frame 4 at x = 400 with green.
    const bool red = (frame & 1) != 0;
    m_hCamera->get_transform()->set_position(Z::Vector3(kOnDemandCanvasStep * static_cast<float>(frame), 0.0f, -10.0f));
    m_hGraphic->set_color(red ? Z::Color(1, 0, 0, 1) : Z::Color(0, 1, 0, 1));
    m_hCamera->RenderWithShader(nullptr, Z::Api::Str(""));
    DemoLogF(kOnDemandCanvasLogPrefix, "frame %d rendered %s at %.1f", frame, red ? "red" : "green",
             DemoLogNumber(kOnDemandCanvasStep * static_cast<float>(frame)));
}
}  // namespace Game

void Game::DemoOnDemandCanvas::rt_Describe(rt::ClassBuilder<DemoOnDemandCanvas>& b)
{
    b.Field("m_hCamera", &DemoOnDemandCanvas::m_hCamera)
        .Field("m_hGraphic", &DemoOnDemandCanvas::m_hGraphic)
        .Method<&DemoOnDemandCanvas::Start>("Start")
        .Method<&DemoOnDemandCanvas::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoOnDemandCanvas)
