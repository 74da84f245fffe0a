// The game's one static accessor of its plain-object services: each made
// on its first request by its parameterless constructor and kept for the
// process.  Main thread only; nothing is locked.
#pragma once
#include <cstdint>
#include <string>

#include "platform/managed/Corlib.h"

namespace Game
{
using rt::Ref;
struct ScreenMetrics;
struct ObjectFactory;
struct GameAudioManager;
struct GameInput;
struct DataRegistry;
struct ReactionTable;
struct GameTunables;
struct Localization;
struct SaveData;
struct HintTracker;
struct GameSessionState;
struct GameFlowController;
struct AlternateSessionState;

namespace ServiceDetail
{
// A constructor that asks for its own service would make a second one.
[[noreturn]] void RaiseSelfRequest(const char* service);
}  // namespace ServiceDetail

struct Services : System::Object
{
    static inline Ref<ScreenMetrics> m_hScreenMetrics;
    static inline Ref<ObjectFactory> m_hObjectFactory;
    static inline Ref<GameAudioManager> m_hAudio;
    static inline Ref<GameInput> m_hInput;
    static inline Ref<DataRegistry> m_hRegistry;
    static inline Ref<ReactionTable> m_hReactions;
    static inline Ref<GameTunables> m_hTunables;
    static inline Ref<Localization> m_hLocalization;
    static inline Ref<SaveData> m_hSaveData;
    static inline Ref<HintTracker> m_hHints;
    static inline Ref<GameFlowController> m_hSession;
    static inline Ref<AlternateSessionState> m_hAlternateSession;

    static Ref<ScreenMetrics> GetScreenMetrics();
    static Ref<ObjectFactory> GetObjectFactory();
    static Ref<GameAudioManager> GetAudio();
    static Ref<GameInput> GetInput();
    static Ref<DataRegistry> GetRegistry();
    static Ref<ReactionTable> GetReactions();
    static Ref<GameTunables> GetTunables();
    static Ref<Localization> GetLocalization();
    static Ref<SaveData> GetSaveData();
    static Ref<HintTracker> GetHints();
    static Ref<GameSessionState> GetSession(bool alternate);
    static bool HasSession();

    // The one rule of every getter: an empty slot is filled with a new
    // object once its constructor has returned.  While it runs, building
    // is set, so a request for the same slot is refused (a logged assertion
    // and InvalidOperationException) instead of making a second object.
    template<class T, class... A>
    static T* Acquire(Ref<T>& slot, bool& building, const char* name, A... args)
    {
        if (slot.Get() != nullptr)
            return slot.Get();
        if (building)
            ServiceDetail::RaiseSelfRequest(name);
        building = true;
        T* made;
        try
        {
            made = rt::New<T>(args...);
        }
        catch (...)
        {
            building = false;
            throw;
        }
        building = false;
        slot = made;
        return made;
    }

    ZERUZ_CLASS(Services, System::Object, "Game.dll", "Game", "Services");
};
}  // namespace Game
