// Scenery that turns about its own axes at speeds written into its object's
// name, e.g. "Fan Spin(y_90_180;x_-10_10)": after the marker, entries of
// axis_min_max, each speed drawn once from its range.  Spinners do not
// update themselves: the level walks a list of the enabled ones.
#pragma once
#include <cstdint>
#include <string>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SpinnerList;

struct Spinner : ZeruzEngine::MonoBehaviour
{
    static constexpr const char kMarker[] = "Spin";
    static constexpr const char kOpen[] = "(";
    static constexpr const char kListSeparator[] = ";";
    static constexpr const char kClose[] = ")";

    Ref<SpinnerList> m_hList;
    Ref<ZeruzEngine::Transform> m_hTransform;
    ZeruzEngine::Vector3 m_speed;
    ZeruzEngine::Quaternion m_rotation;
    Ref<Spinner> m_hNext;
    Ref<Spinner> m_hPrev;
    bool m_linked;

    // The speeds from the object's name, drawn when the component is made.
    void Awake();
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void SetList(Ref<SpinnerList> list);
    void Turn(float dt);
    // The speeds a name asks for, each drawn from its range; axes the name
    // does not give stay 0.
    static ZeruzEngine::Vector3 ParseSpeeds(const std::string& name);
    // A whole-text decimal number (sign, point, exponent, thousands commas,
    // surrounding white space); nothing else, and nothing non-finite.
    static bool ParseNumber(const std::string& text, float* value);
    ZERUZ_CLASS(Spinner, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "Spinner");
};

// Doubly linked through the spinners themselves, new ones at the head; the
// head's previous link is never read.
struct SpinnerList : System::Object
{
    Ref<Spinner> m_hHead;
    int32_t m_count;

    void AddFirst(Ref<Spinner> spinner);
    void Remove(Ref<Spinner> spinner);
    Ref<Spinner> GetHead() { return m_hHead; }
    int32_t GetCount() { return m_count; }
    // One frame: every linked spinner turned by the frame's delta.
    void TurnAll(float dt);
    ZERUZ_CLASS(SpinnerList, System::Object, "Game.dll", "Game", "SpinnerList");
};
}  // namespace Game
