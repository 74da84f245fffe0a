// Small records that sit with the level runner's types: an inert component
// holding a default set of runner-like containers, and five plain records
// with their comparers.
#pragma once
#include <cstdint>

#include "game/camera/CameraInput.h"
#include "game/services/Pools.h"
#include "platform/managed/Corlib.h"
#include "scripting-api/ZeruzEngine.CoreModule/EngineObjects.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SceneNode;

// An entry sorted by its index.
struct IndexedEntry : System::Object
{
    int32_t index;
    void Ctor() { index = -1; }
    // Ascending by index; equal keys compare 0, so a sort keeps no
    // particular order among them.
    static int32_t CompareByIndex(rt::Ref<IndexedEntry> a, rt::Ref<IndexedEntry> b);
    ZERUZ_CLASS(IndexedEntry, System::Object, "Game.dll", "Game", "IndexedEntry");
};

// A slot's marker: where it is shown and its node.
struct SlotMarker : System::Object
{
    int32_t index;
    int32_t count;
    ZeruzEngine::Vector2 position;
    int32_t value;
    rt::Ref<SceneNode> node;
    bool active;
    void Ctor();
    // Clears the values and hides the node's object when there is a node.
    void Reset();
    ZERUZ_CLASS(SlotMarker, System::Object, "Game.dll", "Game", "SlotMarker");
};

struct EmptyRecord : System::Object
{
    ZERUZ_CLASS(EmptyRecord, System::Object, "Game.dll", "Game", "EmptyRecord") {}
};

struct ListRecord : System::Object
{
    rt::Ref<List<rt::Ref<System::Object>>> items;
    void Ctor();
    ZERUZ_CLASS(ListRecord, System::Object, "Game.dll", "Game", "ListRecord");
};

// A pair of ids sorted by the second.
struct PairKey : System::Object
{
    int32_t first;
    int32_t second;
    void Ctor(int32_t a, int32_t b);
    static int32_t CompareBySecond(rt::Ref<PairKey> a, rt::Ref<PairKey> b);
    ZERUZ_CLASS(PairKey, System::Object, "Game.dll", "Game", "PairKey");
};

// A component with no behaviour: runner-like containers at their defaults.
struct LevelRunnerData : ZeruzEngine::MonoBehaviour
{
    using ObjectList = List<rt::Ref<System::Object>>;
    using ObjectMap = Dictionary<int32_t, rt::Ref<System::Object>>;
    using ObjectArray = rt::Array<rt::Ref<System::Object>>;

    int32_t m_limit;
    bool m_flagA, m_flagB, m_flagC;
    int32_t m_index;
    rt::Ref<ObjectList> m_hList;
    rt::Ref<ObjectArray> m_hSlotTable;
    rt::Ref<RiderSnapshot> m_hSnapshot;
    rt::Ref<SlotMarker> m_hMarkerA;
    rt::Ref<SlotMarker> m_hMarkerB;
    rt::Ref<ObjectList> m_hEntries;
    rt::Ref<ObjectMap> m_hMap;
    rt::Ref<ObjectArray> m_hBuffer;
    int32_t m_countA;
    rt::Ref<rt::Array<float>> m_hSlotValues;
    rt::Ref<CameraInput> m_hCameraInput;
    rt::Ref<rt::Array<rt::Ref<RiderSnapshot>>> m_hSnapshots;
    int32_t m_countB;
    rt::Ref<ObjectList> m_hEntriesB;
    rt::Ref<ObjectMap> m_hMapB;
    bool m_flagD, m_flagE;
    rt::Ref<ObjectArray> m_hSlotTablesA, m_hSlotTablesB, m_hSlotTablesC;
    int32_t m_sectionIndex;
    rt::Ref<ObjectList> m_hEntriesC;

    static constexpr int32_t kBufferEntries = 128;
    // The class-wide list, made empty on the class's first use.
    static rt::Ref<ObjectList> s_hRegistry;
    static rt::Ref<ObjectList> GetRegistry();

    void Ctor();
    ZERUZ_CLASS(LevelRunnerData, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "LevelRunnerData");
};
}  // namespace Game
