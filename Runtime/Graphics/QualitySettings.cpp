/*
 * Holds the list of quality levels and pushes the current one to the texture, LOD, streaming and
 * screen code. The list comes from Transfer, which also upgrades older saved layouts, or from the
 * built-in table through Reset. CheckConsistency brings the values into range, and AwakeFromLoad
 * picks the level and hands over to ApplySettings. LOD and streaming are reached through two
 * file-level pointers to tables of functions, and ApplySettings passes over whatever is unset
 * there. The functions at the end find the manager and register its class.
 */
#include "Runtime/Graphics/QualitySettings.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Classes/Services/PlayerPrefs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/TransferImplementation.h"

RuntimeTypeRecord QualitySettings::s_TypeRecord;

// The order is shared with the rows in InitializeDefaultLevels and the old keys in Transfer: index
// 3 is "High" in all three places that use it, so a new level has to go into each at the same
// position.
const char* const QualitySettings::kDefaultLevelNames[kDefaultLevelCount] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};

namespace
{
// Borrowed pointers: the setters store the address as given, so a target must stay alive for as
// long as it is set. Null detaches it.
const QualityLODTarget* s_QualityLODTarget = nullptr;
const QualityStreamingTarget* s_QualityStreamingTarget = nullptr;
}

// Setting a target sends it nothing. It gets its values at the next ApplySettings, for example
// through ApplyCurrentQualityLevel.
void SetQualityLODTarget(const QualityLODTarget* target)
{
    s_QualityLODTarget = target;
}

void SetQualityStreamingTarget(const QualityStreamingTarget* target)
{
    s_QualityStreamingTarget = target;
}

template<class TransferFunction>
void QualitySetting::Transfer(TransferFunction& transfer)
{
    // The order of the calls below is the order of the fields in the data, so a field added, moved
    // or dropped changes the layout. Version 1 differs in how vertical sync was stored.
    transfer.SetVersion(2);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    transfer.Transfer(shadowCascade4Split, "shadowCascade4Split");
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(blendWeights, "blendWeights");
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    // Closes a run of bools, so that the integer after it starts on an aligned position. The other
    // Align calls after bools do the same.
    transfer.Align();
    transfer.Transfer(vSyncCount, "vSyncCount");
    // Compiled for SafeBinaryReader alone; the other transfer types contain no upgrade code and
    // expect the current layout.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            // Version 1 had a yes/no switch in place of the count: true becomes 1 and false 0.
            // This runs after the read of vSyncCount, so the converted value is the one that
            // stays.
            bool syncToVBL = false;
            transfer.Transfer(syncToVBL, "syncToVBL");
            vSyncCount = syncToVBL ? 1 : 0;
        }
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Align();
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}
ZERUZ_INSTANTIATE_TRANSFER(QualitySetting)

template<class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    // The upgrade steps below are cumulative: data of version 2 passes through all of them,
    // version 4 through the first alone.
    transfer.SetVersion(5);
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        if (transfer.IsVersionSmallerOrEqual(4))
        {
            // The starting values stand if the reads below leave them untouched. Of the saved
            // indices, the mobile one ends up as the current level.
            int standaloneQuality = 3;
            int mobileQuality = 2;
            transfer.Transfer(standaloneQuality, "m_DefaultStandaloneQuality");
            transfer.Transfer(mobileQuality, "m_DefaultMobileQuality");
            transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
            m_CurrentQuality = mobileQuality;
            // The names are replaced only in a list of exactly six levels; a list of another
            // length keeps its own.
            if (m_QualitySettings.size() == size_t(kDefaultLevelCount))
                for (int i = 0; i < kDefaultLevelCount; ++i)
                    m_QualitySettings[size_t(i)].name = kDefaultLevelNames[i];
        }
        // Up to version 3 each level was stored under its own key instead of in a list. The levels
        // start from the defaults, are read over them, and then replace whatever m_QualitySettings
        // held.
        if (transfer.IsVersionSmallerOrEqual(3))
        {
            static const char* const kOldLevelKeys[kDefaultLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};
            QualitySetting levels[kDefaultLevelCount];
            InitializeDefaultLevels(levels);
            for (int i = 0; i < kDefaultLevelCount; ++i)
                transfer.Transfer(levels[i], kOldLevelKeys[i]);
            // Runs after the levels are read, so it overrides any projection set before it.
            if (transfer.IsVersionSmallerOrEqual(2))
                for (QualitySetting& level : levels)
                    level.shadowProjection = 0;
            m_QualitySettings.assign(std::begin(levels), std::end(levels));
        }
    }
    transfer.Align();
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}
ZERUZ_IMPLEMENT_TRANSFER(QualitySettings)

void QualitySettings::InitializeDefaultLevels(QualitySetting (&levels)[kDefaultLevelCount])
{
    // One row holds the values that differ between levels. Rows are filled by position, so a new
    // column has to go into the struct and all six rows at the same place.
    struct Row
    {
        int pixelLights, shadows, shadowResolution, cascades;
        float distance;
        int shadowmask, blendWeights, textureQuality, aniso, antiAliasing, vSync;
        bool soft;  // soft particles
        bool high;  // soft vegetation, reflection probes, billboards facing the camera
        float lodBias;
        int raycastBudget;
    };
    static const Row kRows[kDefaultLevelCount] = {
        {0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, 0, false, false, 0.3f, 4},
        {0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, 0, false, false, 0.4f, 16},
        {1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, 1, false, false, 0.7f, 64},
        {2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, 1, false, true, 1.0f, 256},
        {3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, 1, true, true, 1.5f, 1024},
        {4, 2, 2, 4, 150.0f, 1, 4, 0, 2, 2, 1, true, true, 2.0f, 4096},
    };
    for (int i = 0; i < kDefaultLevelCount; ++i)
    {
        const Row& r = kRows[i];
        QualitySetting& q = levels[i];
        // Starts from the class defaults, so fields without a column, such as the streaming and
        // upload settings, do not keep values from an earlier use of the array.
        q = QualitySetting();
        q.name = kDefaultLevelNames[i];
        q.pixelLightCount = r.pixelLights;
        q.shadows = r.shadows;
        q.shadowResolution = r.shadowResolution;
        q.shadowCascades = r.cascades;
        q.shadowDistance = r.distance;
        q.shadowmaskMode = r.shadowmask;
        q.blendWeights = r.blendWeights;
        q.textureQuality = r.textureQuality;
        q.anisotropicTextures = r.aniso;
        q.antiAliasing = r.antiAliasing;
        q.vSyncCount = r.vSync;
        q.softParticles = r.soft;
        // One column drives three settings; it is true from "High" upwards, while soft particles
        // begin at "Very High".
        q.softVegetation = r.high;
        q.realtimeReflectionProbes = r.high;
        q.billboardsFaceCameraPosition = r.high;
        q.lodBias = r.lodBias;
        q.particleRaycastBudget = r.raycastBudget;
    }
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    QualitySetting levels[kDefaultLevelCount];
    InitializeDefaultLevels(levels);
    m_QualitySettings.assign(std::begin(levels), std::end(levels));
    // Selects the last level, "Ultra".
    m_CurrentQuality = kDefaultLevelCount - 1;
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // An empty list gets the "High" level. The final clamp depends on this, since an empty list
    // would make its upper bound -1, below the lower one.
    if (m_QualitySettings.empty())
    {
        QualitySetting levels[kDefaultLevelCount];
        InitializeDefaultLevels(levels);
        m_QualitySettings.push_back(levels[3]);
    }
    for (QualitySetting& q : m_QualitySettings)
    {
        q.pixelLightCount = std::max(q.pixelLightCount, 0);
        q.shadows = std::clamp(q.shadows, 0, 2);
        q.shadowResolution = std::clamp(q.shadowResolution, 0, 3);
        q.shadowProjection = std::clamp(q.shadowProjection, 0, 1);
        // Leaves 1, 2 or 4 cascades: 0 becomes 1, 3 becomes 2 and 9 becomes 4. blendWeights is
        // treated alike.
        q.shadowCascades = std::clamp(q.shadowCascades, 1, 4);
        if (q.shadowCascades == 3)
            q.shadowCascades = 2;
        // Rounds down to 0, 2, 4 or 8 samples: 1 gives 0, 3 gives 2, 6 gives 4 and 16 gives 8.
        q.antiAliasing = q.antiAliasing <= 1 ? 0 : q.antiAliasing <= 3 ? 2 : q.antiAliasing <= 7 ? 4 : 8;
        // NaN stays out of the distances as well.
        if (!(q.shadowDistance >= 0.0f))
            q.shadowDistance = 0.0f;
        // Written as a negated comparison because any comparison with NaN is false; NaN therefore
        // becomes 0 here, and 0.01 in lodBias below.
        if (!(q.shadowNearPlaneOffset >= 0.0f))
            q.shadowNearPlaneOffset = 0.0f;
        q.blendWeights = std::clamp(q.blendWeights, 1, 4);
        if (q.blendWeights == 3)
            q.blendWeights = 2;
        q.textureQuality = std::clamp(q.textureQuality, 0, 10);
        q.anisotropicTextures = std::clamp(q.anisotropicTextures, 0, 2);
        q.vSyncCount = std::clamp(q.vSyncCount, 0, 4);
        if (!(q.lodBias > 0.01f))
            q.lodBias = 0.01f;
        q.maximumLODLevel = std::clamp(q.maximumLODLevel, 0, 7);
        q.streamingMipmapsRenderersPerFrame = std::max(q.streamingMipmapsRenderersPerFrame, 1);
        q.streamingMipmapsMaxFileIORequests = std::max(q.streamingMipmapsMaxFileIORequests, 1);
        q.streamingMipmapsMaxLevelReduction = std::clamp(q.streamingMipmapsMaxLevelReduction, 1, 7);
    }
    // Comes last, when the list is known to hold at least one level.
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, int(m_QualitySettings.size()) - 1);
}

void QualitySettings::AwakeFromLoad(int awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    const int count = int(m_QualitySettings.size());
    if (count == 0)
        return;
    // A level saved in the player's preferences wins over the serialized one, which serves as the
    // fallback. The clamp is needed because the preference may have been saved with a longer list:
    // 5 with three levels becomes 2.
    m_CurrentQuality = std::clamp(PlayerPrefs::GetInt("ZeruzGraphicsQuality", m_CurrentQuality), 0, count - 1);
    // There is no previous level at load, so -1 is passed and the screen is left alone.
    ApplySettings(-1, false);
}

// Expects m_CurrentQuality to hold the new level already; previousIndex is the level being left,
// or -1 for none. Texture, LOD and streaming values are sent on every call, the screen change only
// on request.
void QualitySettings::ApplySettings(int previousIndex, bool applyExpensiveChanges)
{
    if (m_QualitySettings.empty())
        return;
    const QualitySetting& level = GetCurrent();
    Texture::SetAnisotropicFilteringMode(level.anisotropicTextures, false);
    Texture::SetMasterTextureLimit(level.textureQuality, true);
    // The target and each of its functions are optional, so both are tested before a call.
    const QualityLODTarget* lod = s_QualityLODTarget;
    if (lod != nullptr && lod->setLODBias != nullptr)
        lod->setLODBias(level.lodBias);
    // The world always plays in this player, so stripped levels are never
    // asked for.
    const int maximumLOD = std::max(level.maximumLODLevel, m_StrippedMaximumLODLevel);
    // The larger limit wins: a level asking for 0 with m_StrippedMaximumLODLevel at 2 sends 2.
    if (lod != nullptr && lod->setMaximumLODLevel != nullptr)
        lod->setMaximumLODLevel(maximumLOD);
    if (const QualityStreamingTarget* streaming = s_QualityStreamingTarget)
    {
        if (streaming->setActive != nullptr)
            streaming->setActive(level.streamingMipmapsActive);
        if (streaming->setMemoryBudget != nullptr)
            streaming->setMemoryBudget(level.streamingMipmapsMemoryBudget);
        // Sent only when it differs from the target's present value; without a getter to compare
        // with, it is sent each time.
        if (streaming->setRenderersPerFrame != nullptr
            && (streaming->getRenderersPerFrame == nullptr || streaming->getRenderersPerFrame() != level.streamingMipmapsRenderersPerFrame))
            streaming->setRenderersPerFrame(level.streamingMipmapsRenderersPerFrame);
    }
    // The range test also covers -1 and an index from a list that has since become shorter.
    if (applyExpensiveChanges && previousIndex >= 0 && previousIndex < int(m_QualitySettings.size()))
    {
        const QualitySetting& previous = m_QualitySettings[size_t(previousIndex)];
        // Only these two settings lead to a new resolution request; a switch between levels that
        // agree on both leaves the screen as it is.
        if (previous.antiAliasing != level.antiAliasing || previous.vSyncCount != level.vSyncCount)
        {
            if (ScreenManager* screen = GetScreenManagerPtr())
            {
                // Asks for the resolution already in use and applies it at once; the request has
                // to come first.
                screen->RequestCurrentResolution();
                screen->ApplyRequestedResolution();
            }
            // The VR display device is told here once one can be registered.
        }
    }
}

// Changes the current level's entry in the list, leaving the other levels alone; -5 is stored as
// 0. The index is not checked, so the list must not be empty.
void QualitySettings::SetShadowDistance(float distance)
{
    m_QualitySettings[size_t(m_CurrentQuality)].shadowDistance = distance < 0.0f ? 0.0f : distance;
}

QualitySettings* GetQualitySettingsPtr()
{
    return static_cast<QualitySettings*>(GetManagerPtrFromContext(kQualitySettings));
}

// Dereferences without a test, so it is for callers that know the manager exists; others use
// GetQualitySettingsPtr and check for null.
QualitySettings& GetQualitySettings()
{
    return *GetQualitySettingsPtr();
}

// Sends the current values again without touching the screen, and does nothing when there is no
// manager.
void ApplyCurrentQualityLevel()
{
    if (QualitySettings* settings = GetQualitySettingsPtr())
        settings->ApplySettings(-1, false);
}

Object* CreateQualitySettings(MemLabelId label, ObjectCreationMode mode)
{
    return ProduceObjectOfClass<QualitySettings>(label, mode);
}

// Ties the type record to its base class, the factory above and the object size.
void RegisterQualitySettingsClass()
{
    RegisterObjectClass(&QualitySettings::s_TypeRecord, {"QualitySettings", "", 47, TypeOf<GlobalGameManager>(), false, false},
        &CreateQualitySettings, sizeof(QualitySettings), "Core");
}
