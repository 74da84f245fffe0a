// The entries the level's player-animation events (2D screen effects)
// name: the game's 2D effect definitions, the indexed ones by number and
// the named ones by name, with their lengths.  A view over the tunables'
// definitions; it owns nothing.
//
// Thread rule: main thread.
#pragma once
#include <algorithm>
#include <cstdint>

#include "game/services/Effect2D.h"
#include "game/services/GameTunables.h"
#include "game/services/Services.h"
#include "game/services/TunableRecords.h"

namespace Game
{
using PlayerAnimationEntry = Effect2DDefinition;

struct PlayerAnimationLibrary
{
    Ref<RampSetTunables> m_hDefinitions;

    // The game's library (empty without the tunables' definitions).
    static PlayerAnimationLibrary Get()
    {
        PlayerAnimationLibrary library;
        Ref<GameTunables> tunables = Services::m_hTunables;
        library.m_hDefinitions = tunables != nullptr ? tunables->GetRampSetTunables() : nullptr;
        return library;
    }
    // Entry `index` of the numbered ones, or null.
    Ref<PlayerAnimationEntry> At(int32_t index)
    {
        RampSetTunables* d = m_hDefinitions.Get();
        if (d == nullptr || d->m_hIndexed == nullptr || index < 0 || index >= std::min(Effect2DSystem::kIndexedCount, d->m_hIndexed->get_Length()))
            return nullptr;
        return (*d->m_hIndexed)[index];
    }
    // The named entry, or null.
    Ref<PlayerAnimationEntry> Find(Ref<System::String> name)
    {
        RampSetTunables* d = m_hDefinitions.Get();
        for (int32_t i = 0; d != nullptr && d->m_hNamed != nullptr && i < d->m_hNamed->get_Count(); ++i)
            if (Ref<PlayerAnimationEntry> e = d->m_hNamed->get_Item(i); e != nullptr && rt::KeyEquals(e->m_hName, name))
                return e;
        return nullptr;
    }
    static float GetLength(PlayerAnimationEntry* entry) { return entry->m_fPeriod; }
    // How long an entry plays: its length, or for a beat-synced one that
    // many parts of a beat (0 for none, or for a zero length).
    static float PlayLength(PlayerAnimationEntry* entry, float beatLength)
    {
        if (entry == nullptr)
            return 0.0f;
        const float length = GetLength(entry);
        if (!entry->m_bBeatSynced)
            return length;
        return length != 0.0f ? beatLength / length : 0.0f;
    }
};
}  // namespace Game
