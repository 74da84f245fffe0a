/*
 * Holds the lateral bands and limits one level object imposes on a detour, and copies them into a
 * shared registry. AddTo finds the detour from the platform index and leaves the registry alone
 * when there is nothing to add.
 */
#include "game/levelobjects/DetourObstacleSource.h"

#include "game/levelobjects/LevelTrack.h"

namespace Game
{
void DetourObstacleSource::Ctor()
{
    m_iPlatformIndex = -1;
    m_hBands = rt::New<LateralBandList>();
    m_hLimits = rt::New<LateralLimits>();
}

void DetourObstacleSource::AddTo(Ref<DetourObstacleRegistry> table, Ref<LevelTrack> track)
{
    if (track == nullptr || m_iPlatformIndex == -1)
        return;
    const int32_t detour = track->FindDetourForPlatform(0, m_iPlatformIndex);
    if (detour == -1)
        return;
    // Checked before the registry is touched, so a source with nothing to give creates no empty
    // entry.
    const bool bands = m_hBands != nullptr && m_hBands->get_Count() > 0;
    const bool limits = m_hLimits != nullptr && m_hLimits->active != 0;
    if (!bands && !limits)
        return;
    // The entry is made first, so an object with limits and no bands still
    // has limits to copy them over.
    Ref<LateralBandList> list = table->GetOrCreateBands(detour);
    // Each band is added as a new object, so the registry's list does not share band objects with
    // this source.
    if (bands)
        for (int32_t i = 0; i < m_hBands->get_Count(); ++i)
            if (Ref<LateralBand> band = m_hBands->get_Item(i); band != nullptr)
                list->Add(rt::New<LateralBand>(band));
    if (limits)
        table->GetLimits(detour)->CopyFrom(m_hLimits);
}
}  // namespace Game

void Game::DetourObstacleSource::rt_Describe(rt::ClassBuilder<DetourObstacleSource>& b)
{
    using A = DetourObstacleSource;
    b.Ctor<&A::Ctor>()
        .Field("m_iPlatformIndex", &A::m_iPlatformIndex)
        .Field("m_hBands", &A::m_hBands)
        .Field("m_hLimits", &A::m_hLimits);
}

ZERUZ_REGISTER(Game::DetourObstacleSource)
