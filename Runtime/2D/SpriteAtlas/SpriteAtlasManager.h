// Keeps the atlases scripts registered under their tags, answers which atlas
// holds a sprite, remembers sprites that found none under each of their
// tags, and once a frame asks scripts for the missing atlases.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/String.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/open_hash_map.h"

class Sprite;
class SpriteAtlas;

// The managed side, reached through the scripting host.  A call that throws
// leaves its exception in the slot; the manager logs it through logException.
struct SpriteAtlasManagedCalls
{
    // "RequestAtlas": true when a script listens to the request event.
    bool (*requestAtlas)(const core::string& tag, ScriptingExceptionPtr* exception) = nullptr;
    // "PostRegisteredAtlas": raises the registered event.
    void (*postRegisteredAtlas)(SpriteAtlas& atlas, ScriptingExceptionPtr* exception) = nullptr;
    void (*logException)(ScriptingExceptionPtr exception) = nullptr;
};
// The calls through the scripting host's core classes.
SpriteAtlasManagedCalls GetSpriteAtlasScriptingCalls();

class SpriteAtlasManager
{
public:
    SpriteAtlasManager();

    void Register(SpriteAtlas* atlas);
    SpriteAtlas* FindAtlasForSprite(Sprite& sprite);
    void RequestAtlasForSprite(Sprite& sprite);
    // The per-frame step ("EarlyUpdate/SpriteAtlasManagerUpdate").
    void Update();
    void FireRequests();

    void SetManagedCalls(const SpriteAtlasManagedCalls& calls) { m_Managed = calls; }
    // Forgets every registration, wait and request.
    void Reset();

    const std::vector<core::string>& GetRequestQueue() const { return m_RequestQueue; }
    // The registered atlas ids of a tag (sorted), or null.
    const std::vector<int32_t>* GetRegistered(const core::string& tag) const;
    const dynamic_array<int32_t>* GetWaiting(const core::string& tag) const;

private:
    open_hash_map<core::string, std::vector<int32_t>> m_Registered;
    open_hash_map<core::string, dynamic_array<int32_t>> m_Waiting;
    std::vector<core::string> m_RequestQueue;
    bool m_RequestsPending = false;
    bool m_PurgeNeeded = false;
    bool m_LateBindingEnabled = true;
    SpriteAtlasManagedCalls m_Managed = GetSpriteAtlasScriptingCalls();
};

SpriteAtlasManager& GetSpriteAtlasManager();
