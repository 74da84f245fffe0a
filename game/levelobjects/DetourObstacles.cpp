/*
 * Keeps, per detour index, a list of lateral bands and one limits record, found by scanning a flat
 * list of entries. Lookups return null for an unknown index, while GetOrCreateBands adds the entry
 * on first use, so an index is not entered twice. Band lists are shared handles, so edits by a
 * caller reach the registry. Small copy and reset helpers and the runtime registrations make up
 * the rest.
 */
#include "game/levelobjects/DetourObstacles.h"

#include "game/levelobjects/TrackPose.h"

namespace Game
{
void LateralBand::Ctor(Ref<LateralBand> other)
{
    centre = other->centre;
    width = other->width;
    flag = other->flag;
}

void LateralBand::Set(float c, float w, bool f)
{
    centre = c;
    width = w;
    flag = f;
}

void LateralLimits::CopyFrom(Ref<LateralLimits> other)
{
    active = other->active;
    range = other->range;
}

int32_t DetourObstacleRegistry::IndexOf(int32_t detourIndex)
{
    const int32_t n = entries->get_Count();
    for (int32_t i = 0; i < n; ++i)
        if (entries->get_Item(i).detourIndex == detourIndex)
            return i;
    return -1;
}

Ref<LateralBandList> DetourObstacleRegistry::GetBands(int32_t detourIndex)
{
    const int32_t i = IndexOf(detourIndex);
    return i == -1 ? nullptr : entries->get_Item(i).bands;
}

Ref<LateralLimits> DetourObstacleRegistry::GetLimits(int32_t detourIndex)
{
    const int32_t i = IndexOf(detourIndex);
    return i == -1 ? nullptr : entries->get_Item(i).limits;
}

Ref<LateralBandList> DetourObstacleRegistry::GetOrCreateBands(int32_t detourIndex)
{
    const int32_t i = IndexOf(detourIndex);
    if (i != -1)
        return entries->get_Item(i).bands;
    // Both records are created before Add, so a stored entry has a list and limits from the start.
    DetourObstacleEntry e;
    e.limits = rt::New<LateralLimits>();
    e.bands = rt::New<LateralBandList>();
    e.detourIndex = detourIndex;
    entries->Add(e);
    return e.bands;
}

void DetourObstacleRegistry::RemoveBand(int32_t detourIndex, int32_t bandIndex)
{
    const int32_t i = IndexOf(detourIndex);
    if (i == -1)
        return;
    // The entry is a local value, but its bands handle still refers to the stored list. bandIndex
    // must be valid in it.
    DetourObstacleEntry e = entries->get_Item(i);
    e.bands->RemoveAt(bandIndex);
    // Active limits keep applying without any band.
    if (e.bands->get_Count() == 0 && e.limits->active == 0)
        entries->RemoveAt(i);
}

void PropertyBlockSlot::Ctor()
{
    block = rt::New<RendererPropertyBlock>();
    index = -1;
}

void PropertyBlockSlot::Reset(Ref<PropertyBlockSlot> slot)
{
    // The block is emptied and kept for reuse.
    slot->block->Clear();
    slot->reference = nullptr;
    slot->index = -1;
    slot->valueA = slot->valueB = 0.0f;
    slot->flagA = slot->flagB = false;
}
}  // namespace Game

ZERUZ_REGISTER(Game::LateralBand)
ZERUZ_REGISTER(Game::LateralLimits)
ZERUZ_REGISTER(Game::DetourObstacleEntry)
ZERUZ_REGISTER(Game::DetourObstacleRegistry)
ZERUZ_REGISTER(Game::PropertyBlockSlot)
ZERUZ_REGISTER(Game::NamedTag)
ZERUZ_REGISTER(Game::ObjectHolder)
ZERUZ_REGISTER(Game::RunnerObjectMap)
ZERUZ_REGISTER(Game::TrackPose)
