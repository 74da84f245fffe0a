/*
 * Keeps the baked lightmaps of the loaded scenes and publishes them to rendering as a
 * reference-counted record of texture ids. m_Lightmaps and m_SceneRanges are the source and name
 * textures by instance id; RebuildSharedLightmaps resolves these into the record, so it has to run
 * after a change to the list, as appending, removing, copying and awaking do. Writers reach the
 * record through MakeSharedDataUnique, which first parts from a record that readers still hold.
 */
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryMacros.h"

// The project's colour space: 0 gamma, 1 linear.
int GetActiveColorSpace();

RuntimeTypeRecord LightmapSettings::s_TypeRecord;

namespace
{
LightProbeCountQuery s_LightProbeCountQuery = nullptr;

// The built-in black texture's id stands in for a lightmap that is gone:
// a missing lightmap adds no light.
TextureID LightmapFallbackTextureID()
{
    const Texture2D* fallback = GetBlackTexture();
    return fallback != nullptr ? fallback->GetTextureIDValue() : TextureID();
}

// Writes id either way: the texture's own on true, the fallback on false. False covers the id 0,
// an object that is gone and one that is no Texture2D.
bool ResolveLightmapTexture(int32_t instanceID, TextureID& id)
{
    if (instanceID != 0)
        if (Object* object = InstanceIDToObject(instanceID); object != nullptr && object->Is<Texture2D>())
        {
            id = static_cast<Texture2D*>(object)->GetTextureIDValue();
            return true;
        }
    id = LightmapFallbackTextureID();
    return false;
}
}

void SetLightProbeCountQuery(LightProbeCountQuery query)
{
    s_LightProbeCountQuery = query;
}

// The reference count is not copied: it starts at 1, for the maker of the copy. A field added to
// the record must be added here too, or copying a shared record would reset it to its default.
SharedLightmapSettingsData::SharedLightmapSettingsData(const SharedLightmapSettingsData& other)
    : m_Label(other.m_Label), m_Field0(other.m_Field0), m_Field1(other.m_Field1), m_HasShadowMasks(other.m_HasShadowMasks),
      m_LightmapIDs(other.m_LightmapIDs), m_Indices(other.m_Indices), m_GISettings(other.m_GISettings)
{
}

void SharedLightmapSettingsData::Release()
{
    // fetch_sub returns the count before the drop, so 1 means this was the last reference. The
    // ordering lets the deleting thread see the other holders' accesses as finished.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        ZERUZ_DELETE(this, m_Label);
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode) : LevelGameManager(label)
{
    (void)mode;
    m_SharedData = ZERUZ_NEW(SharedLightmapSettingsData, kMemDefault, kMemDefault);
}

LightmapSettings::~LightmapSettings()
{
    ReleaseSharedData();
}

void LightmapSettings::ReleaseSharedData()
{
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    // With the pointer null a second call, as from the destructor, does nothing, and the next
    // MakeSharedDataUnique starts a record of defaults.
    m_SharedData = nullptr;
}

// Call it for each change rather than keep the reference: once the record has been handed to a
// reader, a write through an older reference would reach that reader.
SharedLightmapSettingsData& LightmapSettings::MakeSharedDataUnique()
{
    if (m_SharedData == nullptr)
        m_SharedData = ZERUZ_NEW(SharedLightmapSettingsData, kMemDefault, kMemDefault);
    else if (m_SharedData->IsShared())
    {
        // Readers keep the record they hold; this one is ours alone.
        SharedLightmapSettingsData* copy = ZERUZ_NEW(SharedLightmapSettingsData, m_SharedData->m_Label, *m_SharedData);
        // Comes after the copy is made: readers may have let go meanwhile, and this would then
        // free the source.
        m_SharedData->Release();
        m_SharedData = copy;
    }
    return *m_SharedData;
}

void LightmapSettings::Reset()
{
    LevelGameManager::Reset();
    // The baked data (lightmaps with their scene ranges, probes, the
    // realtime mapping and the lightmaps mode) outlives a reset: only the
    // shadow-mask flag and the GI settings return to their defaults.
    m_ModeWord = 1;
    m_UseShadowmask = true;
    MakeSharedDataUnique().m_GISettings = LightmapGISettings();
}

void LightmapSettings::AwakeFromLoad(int awakeMode)
{
    LevelGameManager::AwakeFromLoad(awakeMode);
    RebuildSharedLightmaps();
}

void LightmapSettings::RebuildSharedLightmaps()
{
    SharedLightmapSettingsData& shared = MakeSharedDataUnique();
    // Swapping with an empty vector frees the old storage, which clear would keep. Entry i then
    // answers to m_Lightmaps[i].
    std::vector<LightmapTextureIDs>().swap(shared.m_LightmapIDs);
    shared.m_LightmapIDs.resize(m_Lightmaps.size());
    bool hasShadowMasks = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        const LightmapData& data = m_Lightmaps[i];
        LightmapTextureIDs& ids = shared.m_LightmapIDs[i];
        ResolveLightmapTexture(data.m_Lightmap, ids.lightmap);
        ResolveLightmapTexture(data.m_DirLightmap, ids.directional);
        // One real shadow mask among the lightmaps sets the flag; a black fallback does not count.
        if (ResolveLightmapTexture(data.m_ShadowMask, ids.shadowMask))
            hasShadowMasks = true;
    }
    shared.m_HasShadowMasks = hasShadowMasks;
}

void LightmapSettings::AppendLightmaps(int sceneHandle, const std::vector<LightmapData>& lightmaps)
{
    if (lightmaps.empty())
        return;
    const size_t added = lightmaps.size();
    const size_t existing = m_Lightmaps.size();
    // The total may reach 65533 itself: with 65530 present, 3 more pass, while 4 are refused as a
    // whole and nothing changes.
    if (added + existing >= size_t(kMaxLightmaps) + 1)
    {
        ErrorStringMsg("Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int(added), kMaxLightmaps);
        return;
    }
    m_Lightmaps.insert(m_Lightmaps.end(), lightmaps.begin(), lightmaps.end());
    SceneLightmapRange range;
    range.sceneHandle = sceneHandle;
    range.firstLightmap = int32_t(existing);
    range.lightmapCount = int32_t(added);
    m_SceneRanges.push_back(range);
    RebuildSharedLightmaps();
}

// With ranges of 2, 3 and 1 lightmaps, removing the middle one erases indices 2 to 4, moves the
// last range's start from 5 to 2 and returns {5, -3}: an old index from 5 on is corrected by
// adding -3. Removing the last range returns {-1, 0}, as no lightmap moves.
LightmapSettings::RemovedRange LightmapSettings::RemoveSceneLightmaps(int sceneHandle)
{
    size_t index = 0;
    while (index < m_SceneRanges.size() && m_SceneRanges[index].sceneHandle != sceneHandle)
        ++index;
    if (index == m_SceneRanges.size())
        return {};
    const SceneLightmapRange range = m_SceneRanges[index];
    // A damaged range never reaches past the list.
    const size_t first = std::min(size_t(std::max(range.firstLightmap, 0)), m_Lightmaps.size());
    // In a list of 4, a range of 5 from index 3 gives first 3 and count 1; negative numbers become
    // 0.
    const size_t count = std::min(size_t(std::max(range.lightmapCount, 0)), m_Lightmaps.size() - first);
    m_Lightmaps.erase(m_Lightmaps.begin() + long(first), m_Lightmaps.begin() + long(first + count));
    m_SceneRanges.erase(m_SceneRanges.begin() + long(index));
    // AppendLightmaps adds lightmaps and ranges both at the end, so the entries from index on lie
    // behind the gap.
    for (size_t i = index; i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstLightmap -= int32_t(count);
    RebuildSharedLightmaps();
    if (index == m_SceneRanges.size())
        return {};
    return {int32_t(first + count), -int32_t(count)};
}

// Replaces the whole table by one range; with no lightmaps the table stays as it was.
void LightmapSettings::AssignAllLightmapsToScene(int sceneHandle)
{
    // The scene's part of the realtime mapping is the lighting code's to
    // remove once that mapping is filled.
    if (m_Lightmaps.empty())
        return;
    SceneLightmapRange range;
    range.sceneHandle = sceneHandle;
    range.firstLightmap = 0;
    range.lightmapCount = int32_t(m_Lightmaps.size());
    range.realtimeCount = 0;
    m_SceneRanges.assign(1, range);
}

// Null or a count of 0 empties the table and frees its storage. entries must not point into this
// object's own table, which assign overwrites.
void LightmapSettings::SetSharedLightmapIndices(const SharedLightmapIndexEntry* entries, size_t count)
{
    SharedLightmapSettingsData& shared = MakeSharedDataUnique();
    if (count == 0 || entries == nullptr)
        std::vector<SharedLightmapIndexEntry>().swap(shared.m_Indices);
    else
        shared.m_Indices.assign(entries, entries + count);
}

void LightmapSettings::SetLightProbes(Object* lightProbes)
{
    m_LightProbes = lightProbes != nullptr ? lightProbes->GetInstanceID() : 0;
}

Object* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes != 0 ? InstanceIDToObject(m_LightProbes) : nullptr;
}

bool LightmapSettings::HasLightProbesWithData() const
{
    Object* probes = GetLightProbes();
    return probes != nullptr && s_LightProbeCountQuery != nullptr && s_LightProbeCountQuery(probes, 0) > 0;
}

bool LightmapSettings::HasLightProbesWithSecondData() const
{
    Object* probes = GetLightProbes();
    return probes != nullptr && s_LightProbeCountQuery != nullptr && s_LightProbeCountQuery(probes, 1) > 0;
}

LightmapSettings* GetLightmapSettingsPtr()
{
    return static_cast<LightmapSettings*>(GetManagerPtrFromContext(kLightmapSettings));
}

LightmapSettings& GetLightmapSettings()
{
    return *GetLightmapSettingsPtr();
}

void RegisterLightmapSettingsClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterObjectClass(&LightmapSettings::s_TypeRecord, {"LightmapSettings", "", 157, TypeOf<LevelGameManager>(), false, false},
        &ProduceObjectOfClass<LightmapSettings>, sizeof(LightmapSettings), "Core");
}

// Only the first lightmap is asked, so its constants serve for the whole list. The defaults hold
// when the list is empty or that id gives no Texture2D.
void LightmapSettings::GetLightmapDecodeValues(float out[4]) const
{
    DecodeValues values = GetTextureDecodeValues(0, false);
    if (!m_Lightmaps.empty())
        if (Object* object = InstanceIDToObject(m_Lightmaps[0].m_Lightmap); object != nullptr && object->Is<Texture2D>())
        {
            const Texture2D& texture = *static_cast<Texture2D*>(object);
            // The texture's lightmap encoding (its usage mode) and, in
            // linear projects, its stored colour space pick the constants.
            values = GetTextureDecodeValues(texture.GetUsageMode(), texture.GetActiveTextureColorSpace() != 0);
        }
    for (int i = 0; i < 4; ++i)
        out[i] = values.v[i];
}

// The first value follows the texel format, the second the colour space: RGBM texels in a gamma
// project give (5, 1/2.2, 0, 0), floating-point ones in a linear project (1, 1, 0, 0).
void LightmapSettings::GetRealtimeLightmapDecodeValues(float out[4], bool floatingPointOutput) const
{
    out[0] = floatingPointOutput ? 1.0f : 5.0f;
    out[1] = GetActiveColorSpace() == 0 ? 0.45454547f : 1.0f;
    out[2] = out[3] = 0.0f;
}

void LightmapSettings::ResetSceneRanges(int sceneHandle)
{
    m_EnlightenSceneMapping.ResetSceneRanges(sceneHandle);
    AssignAllLightmapsToScene(sceneHandle);
}

void LightmapSettings::CopyFrom(const LightmapSettings& other)
{
    // Without this the indices would be assigned from their own vector.
    if (&other == this)
        return;
    m_LightProbes = other.m_LightProbes;
    m_Lightmaps = other.m_Lightmaps;
    m_SceneRanges = other.m_SceneRanges;
    m_EnlightenSceneMapping = other.m_EnlightenSceneMapping;
    // The ids are resolved anew into this object's own record; sharing the other's record would
    // bring its mode and GI settings along.
    RebuildSharedLightmaps();
    const SharedLightmapSettingsData* theirs = other.m_SharedData;
    if (theirs != nullptr && !theirs->m_Indices.empty())
        SetSharedLightmapIndices(theirs->m_Indices.data(), theirs->m_Indices.size());
    else
        SetSharedLightmapIndices(nullptr, 0);
}
