/*
 * Matches sprites to atlases by tag. A lookup gathers the live registered atlases for a sprite's
 * tags; if there are none, the sprite is put on a waiting list per tag and the tag is queued for
 * scripts to supply. The per-frame update first drops dead ids and then sends the queued requests.
 * Registering an atlas closes the circle: it binds the sprites waiting for its tag and tells
 * scripts. Atlases and sprites are held by instance id, not by pointer, so each use has to resolve
 * the id again and cope with null.
 */
#include "Runtime/2D/SpriteAtlas/SpriteAtlasManager.h"

#include <algorithm>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
LazyStatic<SpriteAtlasManager> s_SpriteAtlasManager(kMemSpriteAtlas, "Managers", "SpriteAtlasManager");

void SpriteAtlasManagerUpdateStep() { GetSpriteAtlasManager().Update(); }

bool SpriteAtlasScriptingRequest(const core::string& tag, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().SpriteAtlasManager_RequestAtlas;
    // Without the managed method the answer is the same as for no listener, so FireRequests warns
    // and keeps the queue.
    if (method == nullptr)
        return false;
    ScriptingInvocation call(method);
    call.AddString(tag.c_str());
    return ScriptingInvocation::InvokeBool(call, exception);
}

void SpriteAtlasScriptingPosted(SpriteAtlas& atlas, ScriptingExceptionPtr* exception)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().SpriteAtlasManager_PostRegisteredAtlas;
    if (method == nullptr)
        return;
    ScriptingInvocation call(method);
    call.AddObject(GetOrCreateScriptingWrapper(&atlas));
    ScriptingInvocation::InvokeChecked(call, exception);
}

void SpriteAtlasScriptingLog(ScriptingExceptionPtr exception) { LogScriptingException(exception, 0, nullptr, true); }
}

SpriteAtlasManagedCalls GetSpriteAtlasScriptingCalls()
{
    SpriteAtlasManagedCalls calls;
    calls.requestAtlas = &SpriteAtlasScriptingRequest;
    calls.postRegisteredAtlas = &SpriteAtlasScriptingPosted;
    calls.logException = &SpriteAtlasScriptingLog;
    return calls;
}

SpriteAtlasManager& GetSpriteAtlasManager() { return *s_SpriteAtlasManager; }

// The loop slot takes a plain function, which finds the instance again through
// GetSpriteAtlasManager; constructing the manager is what hooks it into the frame.
SpriteAtlasManager::SpriteAtlasManager() { PlayerLoopSlot(kPlayerLoop_EarlyUpdate_SpriteAtlasManagerUpdate) = &SpriteAtlasManagerUpdateStep; }

// The managed calls, the late-binding switch and the player loop slot stay as they were.
void SpriteAtlasManager::Reset()
{
    m_Registered.clear();
    m_Waiting.clear();
    m_RequestQueue.clear();
    m_RequestsPending = false;
    m_PurgeNeeded = false;
}

const std::vector<int32_t>* SpriteAtlasManager::GetRegistered(const core::string& tag) const
{
    auto it = m_Registered.find(tag);
    return it != m_Registered.end() ? &it->value() : nullptr;
}

const dynamic_array<int32_t>* SpriteAtlasManager::GetWaiting(const core::string& tag) const
{
    auto it = m_Waiting.find(tag);
    return it != m_Waiting.end() ? &it->value() : nullptr;
}

// Returns null after putting the sprite on the waiting lists, so a miss is not final: Register can
// bind the sprite later.
SpriteAtlas* SpriteAtlasManager::FindAtlasForSprite(Sprite& sprite)
{
    std::vector<int32_t> candidates;
    for (const core::string& tag : sprite.m_AtlasTags)
    {
        auto it = m_Registered.find(tag);
        if (it == m_Registered.end())
            continue;
        for (int32_t id : it->value())
        {
            // A dead id is only flagged here, since erasing it would disturb the list being
            // walked; Update does the purge.
            if (SpriteAtlasFromID(id) != nullptr)
                candidates.push_back(id);
            else
                m_PurgeNeeded = true;
        }
    }
    // An atlas can turn up twice, for example when the sprite lists a tag twice. Ids 40, 12, 40
    // become 12, 40, so no false warning about several atlases is given and the lowest id, 12,
    // wins whatever the order of the tags.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (candidates.empty())
    {
        RequestAtlasForSprite(sprite);
        return nullptr;
    }
    if (candidates.size() > 1)
    {
        core::string tags;
        for (int32_t id : candidates)
        {
            tags += SpriteAtlasFromID(id)->m_Tag;
            tags += ",";
        }
        WarningStringMsg("Sprite %s matches more than one atlases (%s). Default to first atlas.", sprite.GetName(), tags.c_str());
    }
    return SpriteAtlasFromID(candidates.front());
}

void SpriteAtlasManager::RequestAtlasForSprite(Sprite& sprite)
{
    if (!m_LateBindingEnabled)
        return;
    for (const core::string& tag : sprite.m_AtlasTags)
    {
        auto it = m_Waiting.find(tag);
        // A waiting list for the tag means it was queued before, so the sprite joins the list
        // without causing another request. Register removes the list, after which a miss on that
        // tag asks again.
        if (it != m_Waiting.end())
        {
            it->value().push_back(sprite.GetInstanceID());
            continue;
        }
        m_Waiting[tag].push_back(sprite.GetInstanceID());
        // The queue is searched as sorted; FireRequests sorts it.
        if (!std::binary_search(m_RequestQueue.begin(), m_RequestQueue.end(), tag))
            m_RequestQueue.push_back(tag);
        m_RequestsPending = true;
    }
}

void SpriteAtlasManager::Register(SpriteAtlas* atlas)
{
    // The id must resolve back to this very object, because from here on the atlas is known by its
    // id alone.
    if (atlas == nullptr || SpriteAtlasFromID(atlas->GetInstanceID()) != atlas)
        return;
    const int32_t id = atlas->GetInstanceID();
    // The id is entered before any sprite is bound, so a lookup made during binding already finds
    // this atlas.
    auto found = m_Registered.find(atlas->m_Tag);
    if (found == m_Registered.end())
        m_Registered[atlas->m_Tag].push_back(id);
    else
    {
        std::vector<int32_t>& ids = found->value();
        ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    auto waiting = m_Waiting.find(atlas->m_Tag);
    if (waiting != m_Waiting.end())
    {
        // Binding may queue more waits (other tags): work on a copy.
        const dynamic_array<int32_t> sprites = waiting->value();
        m_Waiting.erase(atlas->m_Tag);
        // Sprites destroyed while waiting resolve to null and are passed over.
        for (int32_t spriteID : sprites)
            if (Sprite* sprite = SpriteFromID(spriteID))
                sprite->AssignAtlas(*atlas);
    }
    // Scripts hear of the atlas only after the waiting sprites were bound. An exception is logged
    // and undoes nothing.
    if (m_Managed.postRegisteredAtlas != nullptr)
    {
        ScriptingExceptionPtr exception = nullptr;
        m_Managed.postRegisteredAtlas(*atlas, &exception);
        if (exception != nullptr)
        {
            ErrorString("Sprite Atlas : Exception triggering SpriteAtlasManager.onAtlasRegistered callback.");
            if (m_Managed.logException != nullptr)
                m_Managed.logException(exception);
        }
    }
}

void SpriteAtlasManager::Update()
{
    if (m_PurgeNeeded)
    {
        // Tags left without ids are collected first and erased after the walk, so the map does not
        // change under its iterator.
        std::vector<core::string> emptied;
        for (auto it = m_Registered.begin(); it != m_Registered.end(); ++it)
        {
            std::vector<int32_t>& ids = it->value();
            ids.erase(std::remove_if(ids.begin(), ids.end(), [](int32_t id) { return SpriteAtlasFromID(id) == nullptr; }), ids.end());
            if (ids.empty())
                emptied.push_back(it->key());
        }
        for (const core::string& tag : emptied)
            m_Registered.erase(tag);
        m_PurgeNeeded = false;
    }
    if (m_RequestsPending)
        FireRequests();
}

void SpriteAtlasManager::FireRequests()
{
    if (m_RequestQueue.empty())
        return;
    std::stable_sort(m_RequestQueue.begin(), m_RequestQueue.end());
    // Removes neighbours only, hence the sort before it: b, a, b becomes a, b and each tag is
    // asked for once per pass.
    m_RequestQueue.erase(std::unique(m_RequestQueue.begin(), m_RequestQueue.end()), m_RequestQueue.end());
    // A callback may cause new requests that grow m_RequestQueue, which would invalidate iterators
    // into it; the loop therefore walks a copy.
    const std::vector<core::string> tags = m_RequestQueue;
    for (const core::string& tag : tags)
    {
        ScriptingExceptionPtr exception = nullptr;
        const bool listened = m_Managed.requestAtlas != nullptr && m_Managed.requestAtlas(tag, &exception);
        if (exception != nullptr)
        {
            ErrorString("Sprite Atlas : Exception triggering SpriteAtlasManager.atlasRequested callback.");
            if (m_Managed.logException != nullptr)
                m_Managed.logException(exception);
            // An exception ends the pass for the remaining tags too. The queue is dropped only if
            // the call also reported a listener.
            if (listened)
                m_RequestQueue.clear();
            m_RequestsPending = false;
            return;
        }
        if (!listened)
        {
            // The tags stay queued but the pending flag goes down, so the warning does not repeat
            // every frame. The next wait on a new tag raises the flag and the whole queue is tried
            // again.
            WarningStringMsg("SpriteAtlasManager.atlasRequested wasn't listened to while %s requested.", tag.c_str());
            m_RequestsPending = false;
            return;
        }
    }
    m_RequestQueue.clear();
    m_RequestsPending = false;
}
