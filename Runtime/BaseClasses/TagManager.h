// The project-wide manager that names tags, the 32 layers and the sorting
// layers.  Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Strings/String.h"

class GameObject;
namespace Zeruz
{
class Component;
}

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 1;
    bool locked = false;
    static const char* GetTypeString() { return "SortingLayerEntry"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

enum : int
{
    kLayerCount = 32,
    kFirstUserTag = 20000,
    kLastUserTag = 30000,
    kMainCameraTag = 5,
};

class TagManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(TagManager)
    ZERUZ_DECLARE_TRANSFER(TagManager)
public:
    explicit TagManager(MemLabelId label);
    ~TagManager() override;

    void Reset() override;
    bool IgnoredByReferenceCollection() const override { return true; }

    void RegisterTag(uint32_t number, const core::string& name);
    void RegisterLayer(uint32_t number, const core::string& name);
    int StringToTag(const core::string& name) const;
    core::string TagToString(uint32_t number) const;
    int StringToLayer(const core::string& name) const;
    core::string LayerToString(uint32_t number) const;

    uint32_t GetSortingLayerUniqueIDFromValue(int value) const;
    uint32_t GetSortingLayerUniqueIDFromName(const core::string& name) const;
    int GetSortingLayerValueFromUniqueID(uint32_t id) const;
    bool IsSortingLayerUniqueIDValid(uint32_t id) const;
    void EnsureDefaultSortingLayer();
    const std::vector<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int GetDefaultSortingLayerPosition() const { return m_DefaultSortingLayerPosition; }

    // What the readers hand over: the stored user tags (present or not), the
    // stored layer names (any count; only 8-31 of the first 32 are used) and
    // the sorting layers.
    void ApplyStoredSettings(const std::vector<core::string>* tags, const std::vector<core::string>& layers, const std::vector<SortingLayerEntry>& sortingLayers);
    // What the writers store; empty user tags are left out for serialized
    // files.
    void CollectStoredSettings(bool forSerializedFile, std::vector<core::string>& tags, std::vector<core::string>& layers, std::vector<SortingLayerEntry>& sortingLayers) const;

private:
    std::map<std::string, uint32_t> m_TagNameToNumber;
    std::map<uint32_t, std::string> m_TagNumberToName;
    int* m_LabelHolder;
    std::map<std::string, uint32_t> m_LayerNameToNumber;
    core::string m_LayerNames[kLayerCount];
    std::vector<SortingLayerEntry> m_SortingLayers;
    int m_DefaultSortingLayerPosition = 0;
};

TagManager* GetTagManagerPtr();
TagManager& GetTagManager();

// -1 and an error naming the context object for an empty or unknown name.
int StringToTagChecked(const char* name, const Object* context);
void FindGameObjectsWithTagNumber(uint32_t tag, std::vector<GameObject*>& out);
// The enabled "Camera" component of the first active game object tagged
// "MainCamera"; null when there is none.
Zeruz::Component* FindMainCamera();
