/*
 * Gives a handful of small records and one container-holding component their starting values, and
 * describes their members to the managed runtime. The two sort comparers share one three-way
 * helper, and -1 is the starting value for the indexes and ids. Building the component also makes
 * sure its class-wide list exists. The describe functions and register macros at the end make the
 * types and their members known by name.
 */
#include "game/camera/LevelRecords.h"

#include "game/flow/LevelRunner.h"
#include "game/scene/SceneNode.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Compares instead of subtracting, because a - b can overflow for keys far apart. Compare(-1, 3)
// gives -1, so an entry still at the default index sorts ahead of those with real ones.
int32_t Compare(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }
}  // namespace

// Reads through both references unchecked, so a list sorted with this must hold no null entry.
int32_t IndexedEntry::CompareByIndex(rt::Ref<IndexedEntry> a, rt::Ref<IndexedEntry> b) { return Compare(a->index, b->index); }

void SlotMarker::Ctor()
{
    // Only index and position are set here; the other fields keep what the allocation gave them.
    index = -1;
    position = Z::Vector2();
}

void SlotMarker::Reset()
{
    index = -1;
    count = 0;
    position = Z::Vector2();
    value = 0;
    // A marker may have no node, or a node without an object; then only the values are cleared.
    // The node reference itself is kept, so the same marker can be used again.
    if (node != nullptr && node->m_hGameObject != nullptr)
        node->m_hGameObject->SetActive(false);
    active = false;
}

void ListRecord::Ctor() { items = rt::New<List<rt::Ref<System::Object>>>(); }

void PairKey::Ctor(int32_t a, int32_t b)
{
    first = -1;
    second = -1;
    first = a;
    second = b;
}

// Pairs with the same second id compare 0 whatever their first ids are: (7, 2) and (1, 2) tie.
int32_t PairKey::CompareBySecond(rt::Ref<PairKey> a, rt::Ref<PairKey> b) { return Compare(a->second, b->second); }

rt::Ref<LevelRunnerData::ObjectList> LevelRunnerData::s_hRegistry;

// Makes the list on the first call and hands out that same list afterwards, so changes by one user
// are seen by the others.
rt::Ref<LevelRunnerData::ObjectList> LevelRunnerData::GetRegistry()
{
    if (s_hRegistry == nullptr)
        s_hRegistry = rt::New<ObjectList>();
    return s_hRegistry;
}

void LevelRunnerData::Ctor()
{
    // Called for its side effect: the result is dropped, but the shared list exists from here on.
    GetRegistry();
    // The per-slot arrays below take their length from this one count, so one slot number is valid
    // in each of them.
    const int32_t slots = LevelRunner::kPlayerSlots;
    m_limit = 18000;
    m_flagA = m_flagB = m_flagC = true;
    m_index = -1;
    m_hList = rt::New<ObjectList>();
    m_hSlotTable = rt::NewArray<rt::Ref<System::Object>>(slots);
    m_hSnapshot = rt::New<RiderSnapshot>();
    m_hMarkerA = rt::New<SlotMarker>();
    m_hMarkerB = rt::New<SlotMarker>();
    m_hEntries = rt::New<ObjectList>();
    m_hMap = rt::New<ObjectMap>();
    m_hBuffer = rt::NewArray<rt::Ref<System::Object>>(kBufferEntries);
    m_countA = 1;
    m_hSlotValues = rt::NewArray<float>(slots);
    m_hCameraInput = rt::New<CameraInput>();
    m_hSnapshots = rt::NewArray<rt::Ref<RiderSnapshot>>(slots);
    m_countB = 1;
    m_hEntriesB = rt::New<ObjectList>();
    m_hMapB = rt::New<ObjectMap>();
    m_flagD = m_flagE = true;
    m_hSlotTablesA = rt::NewArray<rt::Ref<System::Object>>(slots);
    m_hSlotTablesB = rt::NewArray<rt::Ref<System::Object>>(slots);
    m_hSlotTablesC = rt::NewArray<rt::Ref<System::Object>>(slots);
    m_sectionIndex = -1;
    m_hEntriesC = rt::New<ObjectList>();
}
}  // namespace Game

// The strings are separate from the C++ identifiers: renaming a member alone leaves the name the
// runtime sees unchanged.
void Game::IndexedEntry::rt_Describe(rt::ClassBuilder<IndexedEntry>& b)
{
    b.Ctor<&IndexedEntry::Ctor>().Field("index", &IndexedEntry::index).Method<&IndexedEntry::CompareByIndex>("CompareByIndex");
}
ZERUZ_REGISTER(Game::IndexedEntry)

void Game::SlotMarker::rt_Describe(rt::ClassBuilder<SlotMarker>& b)
{
    b.Ctor<&SlotMarker::Ctor>()
        .Field("index", &SlotMarker::index)
        .Field("count", &SlotMarker::count)
        .Field("position", &SlotMarker::position)
        .Field("value", &SlotMarker::value)
        .Field("node", &SlotMarker::node)
        .Field("active", &SlotMarker::active)
        .Method<&SlotMarker::Reset>("Reset");
}
ZERUZ_REGISTER(Game::SlotMarker)

ZERUZ_REGISTER(Game::EmptyRecord)

void Game::ListRecord::rt_Describe(rt::ClassBuilder<ListRecord>& b) { b.Ctor<&ListRecord::Ctor>().Field("items", &ListRecord::items); }
ZERUZ_REGISTER(Game::ListRecord)

void Game::PairKey::rt_Describe(rt::ClassBuilder<PairKey>& b)
{
    b.Ctor<&PairKey::Ctor>().Field("first", &PairKey::first).Field("second", &PairKey::second).Method<&PairKey::CompareBySecond>("CompareBySecond");
}
ZERUZ_REGISTER(Game::PairKey)

void Game::LevelRunnerData::rt_Describe(rt::ClassBuilder<LevelRunnerData>& b)
{
    using D = LevelRunnerData;
    // The shared list is described as a private static field, while its getter is not described at
    // all.
    b.Ctor<&D::Ctor>()
        .Field("m_limit", &D::m_limit)
        .Field("m_flagA", &D::m_flagA)
        .Field("m_flagB", &D::m_flagB)
        .Field("m_flagC", &D::m_flagC)
        .Field("m_index", &D::m_index)
        .Field("m_hList", &D::m_hList)
        .Field("m_hSlotTable", &D::m_hSlotTable)
        .Field("m_hSnapshot", &D::m_hSnapshot)
        .Field("m_hMarkerA", &D::m_hMarkerA)
        .Field("m_hMarkerB", &D::m_hMarkerB)
        .Field("m_hEntries", &D::m_hEntries)
        .Field("m_hMap", &D::m_hMap)
        .Field("m_hBuffer", &D::m_hBuffer)
        .Field("m_countA", &D::m_countA)
        .Field("m_hSlotValues", &D::m_hSlotValues)
        .Field("m_hCameraInput", &D::m_hCameraInput)
        .Field("m_hSnapshots", &D::m_hSnapshots)
        .Field("m_countB", &D::m_countB)
        .Field("m_hEntriesB", &D::m_hEntriesB)
        .Field("m_hMapB", &D::m_hMapB)
        .Field("m_flagD", &D::m_flagD)
        .Field("m_flagE", &D::m_flagE)
        .Field("m_hSlotTablesA", &D::m_hSlotTablesA)
        .Field("m_hSlotTablesB", &D::m_hSlotTablesB)
        .Field("m_hSlotTablesC", &D::m_hSlotTablesC)
        .Field("m_sectionIndex", &D::m_sectionIndex)
        .Field("m_hEntriesC", &D::m_hEntriesC)
        .StaticField("s_hRegistry", &D::s_hRegistry, rt::kFieldPrivate);
}
ZERUZ_REGISTER(Game::LevelRunnerData)
