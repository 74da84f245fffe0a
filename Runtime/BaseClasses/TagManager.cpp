/*
 * Keeps the project's tag names, layer names and sorting layers in lookup tables and moves them in
 * and out of stored data. Both directions meet in TagManager::Transfer: a write gathers the tables
 * through CollectStoredSettings, and a read rebuilds them through ApplyStoredSettings, which
 * starts from Reset so that the built-in names are in place before user entries are added.
 * Registration keeps the first claim on a name or number. Sorting layers are held by position,
 * while callers use values relative to the Default layer. The free functions resolve tags through
 * the manager and search active game objects by tag number.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Strings/Format.h"

RuntimeTypeRecord TagManager::s_TypeRecord;

namespace
{
void LogWithContext(const std::string& message, int mode, const Object* context)
{
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, mode, context != nullptr ? context->GetInstanceID() : 0);
}

std::string Std(const core::string& s)
{
    // The size is passed along so that a name holding a zero byte is not cut short as a map key.
    return std::string(s.c_str(), s.size());
}
}

TagManager::TagManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_LabelHolder(ZERUZ_NEW(int, kMemResource, kMemResource.identifier))
{
    Reset();
}

TagManager::~TagManager()
{
    m_TagNameToNumber.clear();
    m_TagNumberToName.clear();
    m_LayerNameToNumber.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    ZERUZ_DELETE(m_LabelHolder, kMemResource);
}

void TagManager::Reset()
{
    GlobalGameManager::Reset();
    // The tables must be emptied before the built-in names go in, since registration does not
    // overwrite: an old entry would win over the built-in one.
    m_TagNameToNumber.clear();
    m_TagNumberToName.clear();
    m_LayerNameToNumber.clear();
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();
    SortingLayerEntry entry;
    entry.name = "Default";
    entry.uniqueID = 0;
    m_SortingLayers.push_back(entry);
    m_DefaultSortingLayerPosition = 0;

    // Number 5 has to stay with MainCamera, because FindMainCamera searches for kMainCameraTag and
    // not for the name.
    static const struct
    {
        uint32_t number;
        const char* name;
    } kTags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"}, {5, "MainCamera"}, {7, "GameController"}, {6, "Player"}};
    for (const auto& t : kTags)
        RegisterTag(t.number, t.name);
    static const struct
    {
        uint32_t number;
        const char* name;
    } kLayers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {4, "Water"}, {5, "UI"}};
    for (const auto& l : kLayers)
        RegisterLayer(l.number, l.name);
}

// Fills the two maps independently. If "Enemy" arrives as 20000 and again as 20003, the name keeps
// resolving to 20000, while 20003 still gets its own entry and reads back as "Enemy". A repeated
// empty name, as several blank user tags produce, is not logged.
void TagManager::RegisterTag(uint32_t number, const core::string& name)
{
    const std::string key = Std(name);
    if (!m_TagNameToNumber.emplace(key, number).second && !key.empty())
        LogWithContext("Default GameObject Tag: " + key + " already registered", kLog, this);
    if (!m_TagNumberToName.emplace(number, key).second)
        LogWithContext("Default GameObject Tag for name: " + key + " already registered", kLog, this);
}

void TagManager::RegisterLayer(uint32_t number, const core::string& name)
{
    const std::string key = Std(name);
    if (!m_LayerNameToNumber.emplace(key, number).second && !key.empty())
        LogWithContext("Default GameObject BitMask: " + key + " already registered", kLog, this);
    if (number >= kLayerCount)
        return;
    // A blank slot counts as free, so registering an empty name leaves the layer open for a later
    // one.
    if (!m_LayerNames[number].empty())
        LogWithContext("Default GameObject BitMask for name: " + key + " already registered", kLog, this);
    else
        m_LayerNames[number] = name;
}

// Returns -1 when no tag has the name. A blank user tag is in the map too, so an empty name can
// yield a number; StringToTagChecked turns empty names away beforehand.
int TagManager::StringToTag(const core::string& name) const
{
    auto it = m_TagNameToNumber.find(Std(name));
    return it != m_TagNameToNumber.end() ? static_cast<int>(it->second) : -1;
}

// An unknown number and a blank user tag both give an empty string.
core::string TagManager::TagToString(uint32_t number) const
{
    auto it = m_TagNumberToName.find(number);
    return it != m_TagNumberToName.end() ? core::string(it->second.c_str(), it->second.size()) : core::string();
}

int TagManager::StringToLayer(const core::string& name) const
{
    auto it = m_LayerNameToNumber.find(Std(name));
    return it != m_LayerNameToNumber.end() ? static_cast<int>(it->second) : -1;
}

core::string TagManager::LayerToString(uint32_t number) const
{
    if (number >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return core::string();
    }
    return m_LayerNames[number];
}

// Values count from the Default layer. With {Back, Default, Front} the default position is 1, so
// value -1 gives position 0 and Back's id, and value 1 gives Front's. Positions outside the list
// fall back to 0, the id of Default.
uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int value) const
{
    // Added in 64 bits, because a value near the int limit plus the position would overflow an
    // int.
    const int64_t position = static_cast<int64_t>(value) + m_DefaultSortingLayerPosition;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].uniqueID;
}

uint32_t TagManager::GetSortingLayerUniqueIDFromName(const core::string& name) const
{
    if (name.empty())
        return 0;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.name == name)
            return entry.uniqueID;
    return 0;
}

// Inverse of GetSortingLayerUniqueIDFromValue: index 2 with the default at 1 gives value 1. An
// unknown id gives 0, just as Default does; IsSortingLayerUniqueIDValid tells the two apart.
int TagManager::GetSortingLayerValueFromUniqueID(uint32_t id) const
{
    if (id == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == id)
            return static_cast<int>(i) - m_DefaultSortingLayerPosition;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t id) const
{
    if (id == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == id)
            return true;
    return false;
}

// Inserting at the front moves the other layers up one index, so the position becomes 0. If an
// entry with id 0 exists, the position is left alone and the caller has to locate it, as
// ApplyStoredSettings does.
void TagManager::EnsureDefaultSortingLayer()
{
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    SortingLayerEntry entry;
    entry.name = "Default";
    entry.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), entry);
    m_DefaultSortingLayerPosition = 0;
}

void TagManager::ApplyStoredSettings(const std::vector<core::string>* tags, const std::vector<core::string>& layers, const std::vector<SortingLayerEntry>& sortingLayers)
{
    Reset();
    if (tags != nullptr)
        for (size_t i = 0; i < tags->size(); ++i)
            RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), (*tags)[i]);
    // Built-in layers 0-7 keep their names whatever the data says.
    for (size_t i = 8; i < layers.size() && i < kLayerCount; ++i)
        RegisterLayer(static_cast<uint32_t>(i), layers[i]);
    // This also replaces the Default entry that Reset put in; a stored list without id 0 gets one
    // back from the next call.
    m_SortingLayers = sortingLayers;
    EnsureDefaultSortingLayer();
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerPosition = static_cast<int>(i);
            break;
        }
    }
}

void TagManager::CollectStoredSettings(bool forSerializedFile, std::vector<core::string>& tags, std::vector<core::string>& layers, std::vector<SortingLayerEntry>& sortingLayers) const
{
    // lower_bound skips the built-in tags, and the map walks in number order, so without gaps the
    // list index is the number minus 20000, as ApplyStoredSettings expects.
    for (auto it = m_TagNumberToName.lower_bound(kFirstUserTag); it != m_TagNumberToName.end() && it->first <= kLastUserTag; ++it)
        if (!(forSerializedFile && it->second.empty()))
            tags.push_back(core::string(it->second.c_str(), it->second.size()));
    // Built-in names are written too, so that the index in the list equals the layer number on
    // reading.
    for (uint32_t i = 0; i < kLayerCount; ++i)
        layers.push_back(LayerToString(i));
    sortingLayers = m_SortingLayers;
}

TagManager* GetTagManagerPtr()
{
    return static_cast<TagManager*>(GetManagerFromContext(kTagManager));
}

TagManager& GetTagManager()
{
    // The manager must exist here; code that may run without it uses GetTagManagerPtr and tests
    // for null.
    return *GetTagManagerPtr();
}

int StringToTagChecked(const char* name, const Object* context)
{
    if (name == nullptr || name[0] == '\0')
    {
        LogWithContext("Tag: tag name is null or empty.", kError, context);
        return -1;
    }
    TagManager* manager = GetTagManagerPtr();
    // A missing manager counts as an unknown tag: -1 and the same error.
    const int tag = manager != nullptr ? manager->StringToTag(core::string(name)) : -1;
    if (tag == -1)
        LogWithContext(std::string("Tag: ") + name + " is not defined.", kError, context);
    return tag;
}

void FindGameObjectsWithTagNumber(uint32_t tag, std::vector<GameObject*>& out)
{
    // Matches are appended to out, which is not cleared first.
    std::vector<GameObject*> tagged;
    GetActiveGameObjects(true, tagged);
    for (GameObject* gameObject : tagged)
        if (gameObject->GetTag() == tag)
            out.push_back(gameObject);
}

Zeruz::Component* FindMainCamera()
{
    // The camera class belongs to the rendering unit; it is found by name so
    // that this unit does not depend on it.
    const RuntimeTypeRecord* cameraType = FindTypeByName("Camera", 0);
    if (cameraType == nullptr)
        return nullptr;
    std::vector<GameObject*> tagged;
    FindGameObjectsWithTagNumber(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        // A tagged object whose camera is absent or disabled does not end the search; the next one
        // is tried.
        Zeruz::Component* camera = gameObject->QueryComponentByType(cameraType);
        if (camera != nullptr && camera->GetEnabled())
            return camera;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Transfers

template<class TransferFunction>
void SortingLayerEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(uniqueID, "uniqueID");
}

template<class TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(2);
    std::vector<core::string> tags;
    std::vector<core::string> layers;
    std::vector<SortingLayerEntry> sortingLayers;
    if (!transfer.IsReading())
        CollectStoredSettings((transfer.GetFlags() & kReadWriteFromSerializedFile) != 0, tags, layers, sortingLayers);
    transfer.Transfer(tags, "tags");
    bool tagsStored = true;
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Asked right after the tags transfer, because the answer concerns the last property and
        // the layers follow.
        tagsStored = transfer.DidReadLastProperty();
        if (transfer.IsOldVersion(1))
        {
            // Version 1 kept one string field per layer.
            layers.resize(kLayerCount);
            char name[32];
            for (int i = 0; i < kLayerCount; ++i)
            {
                // Gives "Builtin Layer 7" for 7 and "User Layer 8" for 8.
                snprintf(name, sizeof(name), i < 8 ? "Builtin Layer %d" : "User Layer %d", i);
                transfer.Transfer(layers[static_cast<size_t>(i)], name);
            }
        }
        else
            transfer.Transfer(layers, "layers");
    }
    else
        transfer.Transfer(layers, "layers");
    transfer.Transfer(sortingLayers, "m_SortingLayers");
    if (transfer.IsReading())
        ApplyStoredSettings(tagsStored ? &tags : nullptr, layers, sortingLayers);
}
ZERUZ_IMPLEMENT_TRANSFER(TagManager)
