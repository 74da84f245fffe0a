// The spawn definitions: numbered records naming a prefab by asset path
// with the numbers, switches and texts the level runner spawns it with,
// read once from the game's binary table, each resolving prefab given an
// instance pool.
#pragma once
#include <cstdint>

#include "game/services/Pools.h"
#include "game/services/SmallComponents.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
struct SpawnDefinition : System::Object
{
    static constexpr int32_t kLayers = 8;

    int32_t m_iId;
    Ref<System::String> m_hName;
    Ref<System::String> m_hPrefabPath;
    Ref<System::String> m_hTag;
    Ref<ZeruzEngine::GameObject> m_hPrefab;
    int32_t m_iPoolIndex;
    Ref<System::String> m_hStateName;
    int32_t m_iLayerMask;
    Ref<rt::Array<float>> m_hLayerDurations;
    int32_t m_iStartFrame;
    bool m_bFlagA;
    int32_t m_iAttachMode;
    int32_t m_iPlayerIndex;
    Ref<System::String> m_hBoneName;
    ZeruzEngine::Vector3 m_vVector;
    int32_t m_iDetachFrame;
    bool m_bUseState;
    Ref<SpawnState> m_hState;

    void Ctor();
    ZERUZ_CLASS(SpawnDefinition, System::Object, "Game.dll", "Game", "SpawnDefinition");
};

struct DataRegistry : System::Object
{
    static constexpr int32_t kMagic = 2122010;
    static constexpr int32_t kVersion = 12;
    // The fewest bytes one stored definition takes (every string empty).
    static constexpr int32_t kMinRecordBytes = 90;
    static constexpr const char kTablePath[] = "Data/SpawnTable";
    // The companion prefab is the table's path followed by this.
    static constexpr const char kStateSuffix[] = "States";
    static constexpr const char kSavePath[] = "Assets/Resources/Data/SpawnTable.bytes";
    // Prefab paths under the resources folder resolve; the folder prefix
    // and the extension are cut off.
    static constexpr const char kPrefabMarker[] = "/Resources/";
    static constexpr int32_t kPrefabPrefixLength = 17;
    static constexpr int32_t kPrefabSuffixLength = 7;
    static constexpr int32_t kResolvableLength = 24;
    // The one prefab spawned often enough to get a larger pool.
    static constexpr const char kBusyPrefabPath[] = "Assets/Resources/Prefabs/Spawn/Spark.prefab";
    static constexpr int32_t kBusyPoolCount = 16;
    static constexpr int32_t kPoolCount = 4;

    bool m_bLoaded;
    Ref<List<Ref<SpawnDefinition>>> m_hRecords;
    Ref<Dictionary<int32_t, int32_t>> m_hIndexByKey;
    Ref<SpawnStateTable> m_hStateTable;
    // Where SaveTable writes; the fixed save path unless a host moves it.
    static inline Ref<System::String> s_hSavePath;

    void Ctor();
    void Load();
    Ref<SpawnDefinition> Get(int32_t id);
    bool SaveTable();

    // A table without its companion prefab (or one without the state
    // component) is reported once and read no further.
    void LoadTable();
    void RegisterPools();
    // The table's bytes read into the records and the index, states taken
    // from (or added to) m_hStateTable.  A count or string the bytes cannot
    // hold ends the read as an early end of data: the definitions read
    // until then stay.
    void ReadTable(Ref<rt::Array<uint8_t>> bytes);
    void WriteTable(Ref<System::IO::BinaryWriter> w);
    // The prefab's resource path, or null when the asset path is not one
    // under the resources folder.
    static Ref<System::String> PrefabResourcePath(Ref<System::String> assetPath);
    int32_t GetCount() { return m_hRecords->get_Count(); }
    ZERUZ_CLASS(DataRegistry, System::Object, "Game.dll", "Game", "DataRegistry");
};
}  // namespace Game
