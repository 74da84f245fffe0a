// The save record's Base64 text mirrored under one key of the platform's
// key-value store, per player; copies written by other devices are read
// and merged into the save, and the merged text goes back.
#pragma once
#include <string>
#include <vector>

#include "game/services/PlatformServices.h"

namespace Game
{
class KeyValueCloud : public CloudComponent
{
public:
    explicit KeyValueCloud(PlatformServices* services);
    void Start() override;
    void Stop() override;
    void Update() override;
    bool HasIncoming() override { return m_bHasIncoming && !m_sLast.empty(); }
    int32_t MergeInto(SaveData* save) override;
    int32_t Offer(SaveData* save) override;
    bool HasPending() override { return !m_sPending.empty(); }
    int32_t Upload() override;
    int32_t Clear() override;
    void Reset() override;

    const std::string& GetKey() const { return m_sKey; }
    const std::string& GetLast() const { return m_sLast; }
    const std::string& GetPending() const { return m_sPending; }
    bool NeedsRead() const { return m_bNeedsRead; }

    // The store's change event, while the component has started: a change
    // of its own key asks for a read.
    void OnStoreChanged(const std::vector<std::string>& keys);
    static void OnIdentityChanged();

    // Whether an iCloud account is present: set at start and on every
    // identity change, to whether the identity token is not empty.
    static inline bool IsAvailable = false;

protected:
    void OnProfilesChanged(const ProfileChanges& changes) override;

private:
    std::string m_sKey = PlatformProfile::kDefaultPlayerId;
    std::string m_sLast;
    std::string m_sPending;
    bool m_bNeedsRead = true;
    bool m_bAvailable = false;
    bool m_bHasIncoming = false;
    bool m_bListening = false;
};
}  // namespace Game
