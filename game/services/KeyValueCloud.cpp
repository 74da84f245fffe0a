/*
 * Keeps the save's text in step with one store key. Update reads the key into m_sLast when a read
 * is due; MergeInto brings that text into the save, and Offer or MergeInto leaves the text to send
 * in m_sPending, which Upload writes. m_sLast is the text last read or written, so equal text is
 * neither taken as incoming nor sent again. Changes of the store are heard only between Start and
 * Stop.
 */
#include "game/services/KeyValueCloud.h"

#include "game/services/SaveData.h"
#include "platform/social/SocialClient.h"

namespace Game
{
namespace
{
std::string Utf8(Ref<System::String> s) { return s.Get() ? rt::ToUtf8(s.Get()) : std::string(); }
Ref<System::String> Managed(const std::string& s) { return rt::NewString(s.data(), s.size()); }

// The record's text; false when it cannot be made.
bool TextOf(SaveData* save, std::string* text)
{
    Ref<System::String> t;
    if (!save->ToBase64(&t))
        return false;
    *text = Utf8(t);
    return !text->empty();
}
}  // namespace

KeyValueCloud::KeyValueCloud(PlatformServices* services) : CloudComponent(services)
{
    IsAvailable = !social::Client::Get().IdentityToken().empty();
}

void KeyValueCloud::Start()
{
    CloudComponent::Start();
    social::Client& c = social::Client::Get();
    c.SelectCloudDatabase(nullptr, true);
    m_bListening = true;
    if (m_hProfile)
        m_sKey = m_hProfile->GetKey();
}

void KeyValueCloud::OnStoreChanged(const std::vector<std::string>& keys)
{
    if (!m_bListening)
        return;
    for (const std::string& k : keys)
        if (k == m_sKey)
            m_bNeedsRead = true;
}

void KeyValueCloud::OnIdentityChanged() { IsAvailable = !social::Client::Get().IdentityToken().empty(); }

void KeyValueCloud::Stop()
{
    CloudComponent::Stop();
    m_bListening = false;
    m_sKey = PlatformProfile::kDefaultPlayerId;
    m_bAvailable = false;
}

void KeyValueCloud::OnProfilesChanged(const ProfileChanges& changes)
{
    CloudComponent::OnProfilesChanged(changes);
    for (const ProfileChange& c : changes)
        if (c.profile == m_hProfile && (c.flags & (kProfileIdentityChanged | kProfileReset | kProfileBecameCurrent)))
        {
            m_sKey = c.profile->GetKey();
            m_bNeedsRead = true;
        }
}

// Drops the read request too, so nothing is read until a store or profile change asks again.
void KeyValueCloud::Reset()
{
    m_bNeedsRead = false;
    m_sLast.clear();
    m_sPending.clear();
    m_bHasIncoming = false;
}

void KeyValueCloud::Update()
{
    CloudComponent::Update();
    m_bAvailable = IsAvailable;
    // While the account is unavailable the request stays set, and a later Update serves it.
    if (!m_bNeedsRead || !m_bAvailable)
        return;
    social::Client& c = social::Client::Get();
    if (c.HasKey(m_sKey))
    {
        const std::string text = c.StringForKey(m_sKey);
        if (text != m_sLast)
        {
            m_sLast = text;
            m_bHasIncoming = !text.empty();
        }
    }
    m_bNeedsRead = false;
}

int32_t KeyValueCloud::Upload()
{
    // Results: 3 nothing pending, 2 unavailable, 0 refused by the store, 1 written.
    if (m_sPending.empty())
        return 3;
    if (!m_bAvailable)
        return 2;
    if (!social::Client::Get().SetStringForKey(m_sKey, m_sPending))
        return 0;  // kept pending for the next update
    // Recording the sent text keeps a later read of it from counting as incoming.
    m_sLast = m_sPending;
    m_sPending.clear();
    return 1;
}

int32_t KeyValueCloud::Clear()
{
    if (!m_bAvailable)
        return 0;
    social::Client::Get().RemoveKey(m_sKey);
    // HasIncoming also tests m_sLast, so emptying it cancels a copy not yet merged.
    m_sLast.clear();
    m_sPending.clear();
    return 1;
}

int32_t KeyValueCloud::MergeInto(SaveData* save)
{
    if (!HasIncoming())
        return 0;
    // Cleared before the merge, so a copy once read is merged once, whatever the result.
    m_bHasIncoming = false;
    const int32_t r = save->MergeFromBase64(Managed(m_sLast));
    // With a read still due no text is queued, since a newer copy may be waiting.
    if (r == 1 || m_bNeedsRead || !m_bEnabled)
        return r;
    std::string merged;
    if (TextOf(save, &merged) && merged != m_sLast)
        m_sPending = merged;
    return r;
}

int32_t KeyValueCloud::Offer(SaveData* save)
{
    if (!m_bEnabled || m_bNeedsRead || !m_bAvailable)
        return 0;
    if (!TextOf(save, &m_sPending))
    {
        m_sPending.clear();
        return 0;
    }
    if (HasIncoming())
    {
        // The merge is done on a separate record, so offering leaves the caller's save as it is;
        // MergeInto can still bring the copy in later.
        Ref<SaveData> detached = rt::New<SaveData>(true);
        std::string text;
        // An unreadable store copy merges nothing: the own record is offered
        // and replaces it.
        if (detached->FromBase64(Managed(m_sPending)) != 0)
        {
            m_sPending.clear();
            return 0;
        }
        detached->MergeFromBase64(Managed(m_sLast));
        if (!TextOf(detached.Get(), &text))
        {
            m_sPending.clear();
            return 0;
        }
        m_sPending = text;
    }
    // The store already holds this text: nothing is uploaded again.
    if (m_sPending == m_sLast)
    {
        m_sPending.clear();
        return 0;
    }
    return 1;
}
}  // namespace Game
