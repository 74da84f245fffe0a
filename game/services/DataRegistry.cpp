/*
 * Loads the binary table of spawn definitions, looks each one up by id and can write the table
 * back. Load runs once: LoadTable fetches the table and its companion state component, ReadTable
 * fills the records and the id index, and RegisterPools then gives each definition with a prefab
 * its pool index. The order matters, since the pools are made from the records and the records
 * take their states from the component. ReadDefinition and WriteDefinition together fix the stored
 * layout.
 */
#include "game/services/DataRegistry.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/services/ObjectFactory.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TextAsset.h"
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Fields are read in stored order with no tags or lengths between them, so a field added, dropped
// or moved here needs the same change in WriteDefinition, and kVersion and kMinRecordBytes have to
// follow. The fixed-size fields take 70 of those 90 bytes, which leaves 20 for the five strings.
void ReadDefinition(Ref<System::IO::BinaryReader> r, SpawnDefinition* d)
{
    d->m_iId = r->ReadInt32();
    ObjectFactory::ReadString(r, &d->m_hName);
    ObjectFactory::ReadString(r, &d->m_hPrefabPath);
    ObjectFactory::ReadString(r, &d->m_hTag);
    Ref<System::String> resourcePath = DataRegistry::PrefabResourcePath(d->m_hPrefabPath);
    // A path that does not resolve, or an asset that is not found, is no error: m_hPrefab simply
    // stays unset and RegisterPools passes the definition over.
    if (resourcePath != nullptr)
    {
        // Only a game object itself, not a subclass or another asset type.
        Ref<Z::Object> found = Z::Resources::Load(resourcePath);
        if (found != nullptr && found->rt_class == rt::ClassOf<Z::GameObject>())
            d->m_hPrefab = static_cast<Z::GameObject*>(found.Get());
    }
    ObjectFactory::ReadString(r, &d->m_hStateName);
    d->m_iLayerMask = r->ReadInt32();
    for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
        (*d->m_hLayerDurations)[i] = r->ReadSingle();
    d->m_iStartFrame = r->ReadInt32();
    d->m_bFlagA = r->ReadBoolean();
    d->m_iAttachMode = r->ReadInt32();
    d->m_iPlayerIndex = r->ReadInt32();
    ObjectFactory::ReadString(r, &d->m_hBoneName);
    d->m_vVector.x = r->ReadSingle();
    d->m_vVector.y = r->ReadSingle();
    d->m_vVector.z = r->ReadSingle();
    d->m_iDetachFrame = r->ReadInt32();
    d->m_bUseState = r->ReadBoolean();
}

// Mirrors ReadDefinition field by field. The prefab, the pool index and the state are not written,
// because loading works them out again from the path and the id.
void WriteDefinition(Ref<System::IO::BinaryWriter> w, SpawnDefinition* d)
{
    w->WriteInt32(d->m_iId);
    ObjectFactory::WriteString(w, d->m_hName);
    ObjectFactory::WriteString(w, d->m_hPrefabPath);
    ObjectFactory::WriteString(w, d->m_hTag);
    ObjectFactory::WriteString(w, d->m_hStateName);
    w->WriteInt32(d->m_iLayerMask);
    for (int32_t i = 0; i < SpawnDefinition::kLayers; ++i)
        w->WriteSingle((*d->m_hLayerDurations)[i]);
    w->WriteInt32(d->m_iStartFrame);
    w->WriteBoolean(d->m_bFlagA);
    w->WriteInt32(d->m_iAttachMode);
    w->WriteInt32(d->m_iPlayerIndex);
    ObjectFactory::WriteString(w, d->m_hBoneName);
    w->WriteSingle(d->m_vVector.x);
    w->WriteSingle(d->m_vVector.y);
    w->WriteSingle(d->m_vVector.z);
    w->WriteInt32(d->m_iDetachFrame);
    w->WriteBoolean(d->m_bUseState);
}
}  // namespace

// The strings start empty rather than null, and the duration array must exist before
// ReadDefinition, which stores into its eight slots without making it. A pool index of -1 stands
// until RegisterPools sets one, so it marks a definition without a pool.
void SpawnDefinition::Ctor()
{
    m_hName = rt::NewString("");
    m_hPrefabPath = rt::NewString("");
    m_hTag = rt::NewString("");
    m_iPoolIndex = -1;
    m_hStateName = rt::NewString("");
    m_iLayerMask = 1;
    m_hLayerDurations = rt::NewArray<float>(kLayers);
    m_hBoneName = rt::NewString("");
    m_iDetachFrame = -1;
}

void DataRegistry::Ctor()
{
    m_hRecords = rt::New<List<Ref<SpawnDefinition>>>();
    m_hIndexByKey = rt::New<Dictionary<int32_t, int32_t>>();
}

void DataRegistry::Load()
{
    if (m_bLoaded)
        return;
    // Set before the work starts, so a load that fails or raises is not tried again by a later
    // call.
    m_bLoaded = true;
    LoadTable();
    RegisterPools();
}

// Returns null for an unknown id, and for every id before Load has filled the index, so callers
// have to check the result.
Ref<SpawnDefinition> DataRegistry::Get(int32_t id)
{
    int32_t index = 0;
    if (!m_hIndexByKey->TryGetValue(id, &index))
        return nullptr;
    return m_hRecords->get_Item(index);
}

Ref<System::String> DataRegistry::PrefabResourcePath(Ref<System::String> assetPath)
{
    const int32_t length = assetPath->get_Length();
    // Prefix and suffix together are 24 characters, so a longer path leaves at least one for the
    // name and the length below cannot reach zero or less. For example, the 43 characters of
    // "Assets/Resources/Prefabs/Spawn/Spark.prefab" lose 17 in front and 7 behind, which leaves
    // the 19 of "Prefabs/Spawn/Spark".
    if (length <= kResolvableLength)
        return nullptr;
    const std::u16string path(assetPath->Chars(), static_cast<size_t>(length));
    const std::string marker = kPrefabMarker;
    if (path.find(std::u16string(marker.begin(), marker.end())) == std::u16string::npos)
        return nullptr;
    return rt::NewStringUtf16(path.data() + kPrefabPrefixLength, length - kPrefabPrefixLength - kPrefabSuffixLength);
}

void DataRegistry::LoadTable()
{
    Ref<Z::TextAsset> asset = Z::Resources::Load<Z::TextAsset>(rt::NewString(kTablePath));
    if (asset == nullptr)
        return;
    const std::string statesPath = std::string(kTablePath) + kStateSuffix;
    Ref<Z::Object> companion = Z::Resources::Load(rt::NewString(statesPath.c_str()));
    // The states live on the companion prefab; without it the table is not
    // read at all, so the registry stays as empty as without its table
    // rather than raising out of a load already marked done (which would
    // stop the caller's set-up half way).
    Ref<SpawnStateTable> states;
    if (companion != nullptr && RuntimeClassIsSubclassOf(companion->rt_class, rt::ClassOf<Z::GameObject>(), true))
        states = static_cast<Z::GameObject*>(companion.Get())->GetComponent<SpawnStateTable>();
    if (states == nullptr)
    {
        const std::string what = companion == nullptr ? "is missing" : "has no spawn state table";
        Z::Debug::LogError(rt::NewString(("Spawn definitions cannot load: the prefab \"" + statesPath + "\" " + what).c_str()));
        Z::Resources::UnloadAsset(asset.Get());
        return;
    }
    // Must be set before ReadTable, which looks up and adds the states through it.
    m_hStateTable = states;
    ReadTable(asset->get_bytes());
    Z::Resources::UnloadAsset(asset.Get());
}

// Replaces whatever was read before. The index is built only after the read has ended, from the
// records that were completed, so it also matches a table that broke off early.
void DataRegistry::ReadTable(Ref<rt::Array<uint8_t>> bytes)
{
    m_hRecords->Clear();
    m_hIndexByKey = rt::New<Dictionary<int32_t, int32_t>>();
    Ref<System::IO::BinaryReader> r = rt::New<System::IO::BinaryReader>(rt::New<System::IO::MemoryStream>(bytes));
    try
    {
        // A wrong first number stops the test before the version is read. Either mismatch leaves
        // the registry empty without raising an error.
        if (r->ReadInt32() == kMagic && r->ReadInt32() == kVersion)
        {
            // The product is taken in 64 bits because a large count would overflow 32: 30,000,000
            // records of 90 bytes make 2,700,000,000. The error raised here is caught below like
            // any early end, so a refused count leaves no records.
            const int32_t count = r->ReadInt32();
            // A count the bytes cannot hold is refused before anything is
            // made for it.
            if (count < 0 || static_cast<int64_t>(count) * kMinRecordBytes > BytesLeft(r.Get()))
                RaiseEndOfData();
            for (int32_t i = 0; i < count; ++i)
            {
                Ref<SpawnDefinition> d = rt::New<SpawnDefinition>();
                ReadDefinition(r, d.Get());
                Ref<SpawnState> state;
                // A state already on the component is shared with the definition, not copied. An
                // id without one gets a new state that is also added to the component, so both
                // sides refer to the same object. Without a component the definition's state stays
                // null.
                if (m_hStateTable.Get() != nullptr && !m_hStateTable.Get()->m_hStates->TryGetValue(d->m_iId, &state))
                {
                    state = rt::New<SpawnState>();
                    m_hStateTable.Get()->m_hStates->Add(d->m_iId, state);
                }
                d->m_hState = state;
                // Added only once fully read, so a definition cut off by the end of the data is
                // dropped and the ones before it stay.
                m_hRecords->Add(d);
            }
        }
    }
    catch (System::Exception* e)
    {
        // Only an early end of data is accepted as the end of the table; every other exception
        // goes on to the caller.
        if (!IsEndOfData(e))
            throw;
    }
    r->Dispose();
    // A repeated id raises the dictionary's argument error.
    for (int32_t i = 0; i < m_hRecords->get_Count(); ++i)
        m_hIndexByKey->Add(m_hRecords->get_Item(i)->m_iId, i);
}

void DataRegistry::RegisterPools()
{
    Ref<System::String> busy = rt::NewString(kBusyPrefabPath);
    for (int32_t i = 0; i < m_hRecords->get_Count(); ++i)
    {
        SpawnDefinition* d = m_hRecords->get_Item(i).Get();
        if (d->m_hPrefab == nullptr)
            continue;
        // The stored asset path is compared, not the shortened resource path, so the constant has
        // to keep its folder prefix and extension.
        const int32_t count = d->m_hPrefabPath->Equals(busy.Get()) ? kBusyPoolCount : kPoolCount;
        d->m_iPoolIndex = PrefabPool::GetOrRegister(d->m_hPrefabPath, d->m_hPrefab, count);
    }
}

void DataRegistry::WriteTable(Ref<System::IO::BinaryWriter> w)
{
    w->WriteInt32(kMagic);
    w->WriteInt32(kVersion);
    w->WriteInt32(m_hRecords->get_Count());
    for (int32_t i = 0; i < m_hRecords->get_Count(); ++i)
        WriteDefinition(w, m_hRecords->get_Item(i).Get());
}

// Builds the whole table in memory first and then writes it in one call, whose result is returned.
// It stores the records as they stand, so before a load the table would have a count of 0.
bool DataRegistry::SaveTable()
{
    Ref<System::IO::MemoryStream> stream = rt::New<System::IO::MemoryStream>();
    WriteTable(rt::New<System::IO::BinaryWriter>(stream));
    return WriteBytesToFile(s_hSavePath != nullptr ? s_hSavePath : rt::NewString(kSavePath), stream->ToArray());
}
}  // namespace Game

void Game::SpawnDefinition::rt_Describe(rt::ClassBuilder<SpawnDefinition>& b)
{
    b.Field("m_iId", &SpawnDefinition::m_iId)
        .Field("m_hName", &SpawnDefinition::m_hName)
        .Field("m_hPrefabPath", &SpawnDefinition::m_hPrefabPath)
        .Field("m_hTag", &SpawnDefinition::m_hTag)
        .Field("m_hPrefab", &SpawnDefinition::m_hPrefab)
        .Field("m_iPoolIndex", &SpawnDefinition::m_iPoolIndex)
        .Field("m_hStateName", &SpawnDefinition::m_hStateName)
        .Field("m_iLayerMask", &SpawnDefinition::m_iLayerMask)
        .Field("m_hLayerDurations", &SpawnDefinition::m_hLayerDurations)
        .Field("m_iStartFrame", &SpawnDefinition::m_iStartFrame)
        .Field("m_bFlagA", &SpawnDefinition::m_bFlagA)
        .Field("m_iAttachMode", &SpawnDefinition::m_iAttachMode)
        .Field("m_iPlayerIndex", &SpawnDefinition::m_iPlayerIndex)
        .Field("m_hBoneName", &SpawnDefinition::m_hBoneName)
        .Field("m_vVector", &SpawnDefinition::m_vVector)
        .Field("m_iDetachFrame", &SpawnDefinition::m_iDetachFrame)
        .Field("m_bUseState", &SpawnDefinition::m_bUseState)
        .Field("m_hState", &SpawnDefinition::m_hState);
}

void Game::DataRegistry::rt_Describe(rt::ClassBuilder<DataRegistry>& b)
{
    b.Field("m_bLoaded", &DataRegistry::m_bLoaded, rt::kFieldPrivate)
        .Field("m_hRecords", &DataRegistry::m_hRecords, rt::kFieldPrivate)
        .Field("m_hIndexByKey", &DataRegistry::m_hIndexByKey, rt::kFieldPrivate)
        .Field("m_hStateTable", &DataRegistry::m_hStateTable, rt::kFieldPrivate)
        .Method<&DataRegistry::Load>("Load")
        .Method<&DataRegistry::Get>("Get")
        .Method<&DataRegistry::SaveTable>("SaveTable");
}

ZERUZ_REGISTER(Game::SpawnDefinition)
ZERUZ_REGISTER(Game::DataRegistry)
