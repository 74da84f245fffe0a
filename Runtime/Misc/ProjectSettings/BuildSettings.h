// What went into the player build: the scenes in build order (position =
// build index), their player-data file names, capabilities chosen at build
// time, the build's identity and the engine version that wrote the data.
#pragma once
#include <map>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/SerializedTypes.h"
#include "Runtime/Serialize/TransferBase.h"
#include "Runtime/Strings/String.h"

struct Hash128Less
{
    bool operator()(const Hash128& a, const Hash128& b) const;
};

class BuildSettings : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(BuildSettings)
    ZERUZ_DECLARE_TRANSFER(BuildSettings)
public:
    explicit BuildSettings(MemLabelId label);
    void AwakeFromLoad(int awakeMode) override;

    // -1 when no scene matches the name or path.
    int GetBuildIndexForScene(const core::string& nameOrPath) const;
    // Empty outside 0..count-1.
    core::string GetLevelFileName(int buildIndex) const;
    // Set when the stored engine version is older than the player reads.
    bool IsIncompatible() const { return m_Incompatible; }

    std::vector<core::string> scenes;
    std::vector<core::string> preloadedPlugins;
    std::vector<core::string> enabledVRDevices;
    std::vector<core::string> buildTags;
    GUID buildGUID;
    bool hasShadows = true;
    bool hasSoftShadows = true;
    bool hasLocalLightShadows = true;
    bool enableDynamicBatching = true;
    bool isDebugBuild = true;
    bool usesOnMouseEvents = true;
    bool hasClusterRendering = false;
    core::string m_Version;
    core::string m_AuthToken;
    std::map<const RuntimeTypeRecord*, Hash128> runtimeClassHashes;
    std::map<Hash128, Hash128, Hash128Less> scriptHashes;
    std::vector<int32_t> m_GraphicsAPIs;
    std::vector<core::string> levelFileNames;

private:
    void CheckVersion();
    bool m_Incompatible = false;
};

// The full asset path of a scene name or path: "Assets/" in front and
// ".zeruz" behind unless already there.
core::string CompleteScenePath(const core::string& nameOrPath);
// Manager slot 10; null before the managers are loaded.
BuildSettings* GetBuildSettingsPtr();
BuildSettings& GetBuildSettings();
void RegisterBuildSettingsClass();
