#include "game/demo/DemoScreenCamera.h"

#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"

namespace Game
{
void DemoScreenCamera::Update()
{
    if (m_hCamera.Get() == nullptr)
        return;
    // The metrics' height, not the live screen's: the captions are laid
    // out with the UI scale of the same refresh.  A screen without a size
    // yet keeps the authored size.
    const int32_t h = Services::GetScreenMetrics()->GetScreenHeight();
    if (h <= 0)
        return;
    const float size = static_cast<float>(h) * 0.5f;
    if (m_hCamera->get_orthographicSize() != size)
        m_hCamera->set_orthographicSize(size);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoScreenCamera)
