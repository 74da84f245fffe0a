// The stored form of the lightmap settings (version 11) with its realtime
// GI scene mapping, and the upgrades of older stored versions.
#include <type_traits>

#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TransferImplementation.h"

namespace
{
// Lends a plain array of four floats the stored shape of a Vector4f. It owns nothing: values must
// point to four floats that outlive the transfer, and reading fills them in place.
struct StoredVector4f
{
    float* values;
    static const char* GetTypeString() { return "Vector4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(values[0], "x");
        transfer.Transfer(values[1], "y");
        transfer.Transfer(values[2], "z");
        transfer.Transfer(values[3], "w");
    }
};

// The id goes in and comes back out through a PPtr, so one path serves reading and writing while
// LightmapData itself keeps plain ids.
template<class TransferFunction>
void TransferTextureReference(int32_t& instanceID, const char* name, TransferFunction& transfer)
{
    PPtr<Texture2D> reference;
    reference.m_InstanceID = instanceID;
    transfer.Transfer(reference, name);
    instanceID = reference.m_InstanceID;
}
}

// This and the specialisations below stand ahead of LightmapSettings::Transfer because C++ wants a
// specialisation declared before the first use that would instantiate it.
template<>
struct SerializeTraits<LightmapData>
{
    static const char* GetTypeString() { return "LightmapData"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(LightmapData& data, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        TransferTextureReference(data.m_Lightmap, "m_Lightmap", transfer);
        TransferTextureReference(data.m_DirLightmap, "m_DirLightmap", transfer);
        TransferTextureReference(data.m_ShadowMask, "m_ShadowMask", transfer);
        // Version 1 data is asked for the directional texture under another name, after the
        // current one, so a value found here wins.
        if (TransferFunction::IsReading() && transfer.IsVersionSmallerOrEqual(1))
            TransferTextureReference(data.m_DirLightmap, "m_IndirectLightmap", transfer);
    }
};

template<>
struct SerializeTraits<LightmapGISettings>
{
    static const char* GetTypeString() { return "GISettings"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(LightmapGISettings& gi, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(gi.value2, "m_BounceScale");
        transfer.Transfer(gi.value5, "m_IndirectOutputScale");
        transfer.Transfer(gi.value3, "m_AlbedoBoost");
        // flag0 is transferred only further down, so during a read it does not hold the stored
        // value yet; the correction below can rely on it only when writing.
        uint32_t environment = uint32_t(gi.value4);
        // Baked environment lighting needs baked lightmaps.
        if (TransferFunction::IsWriting() && environment == 1 && !gi.flag0)
            environment = 0;
        transfer.Transfer(environment, "m_EnvironmentLightingMode");
        // Applies to writing too: mode 1 with flag0 off stores 0 and leaves 0 in value4 as well.
        gi.value4 = int32_t(environment);
        transfer.Transfer(gi.flag0, "m_EnableBakedLightmaps");
        transfer.Transfer(gi.flag1, "m_EnableRealtimeLightmaps");
        transfer.Align();
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
            if (transfer.IsVersionSmallerOrEqual(1))
            {
                // Version 1 data has a flag for this: a stored false gives mode 1, while true or
                // no such field gives 0, whatever was read above.
                bool dynamicEnvironment = true;
                transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
                gi.value4 = transfer.DidReadLastProperty() && !dynamicEnvironment ? 1 : 0;
            }
    }
};

template<>
struct SerializeTraits<EnlightenRendererInformation>
{
    static const char* GetTypeString() { return "EnlightenRendererInformation"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(EnlightenRendererInformation& r, TransferFunction& transfer)
    {
        PPtr<Object> renderer;
        renderer.m_InstanceID = r.renderer;
        transfer.Transfer(renderer, "renderer");
        r.renderer = renderer.m_InstanceID;
        // st points into r, so a read lands in the array itself and needs no copying back, unlike
        // the reference above.
        StoredVector4f st{r.dynamicLightmapSTInSystem};
        transfer.Transfer(st, "dynamicLightmapSTInSystem");
        transfer.Transfer(r.systemId, "systemId");
        transfer.Transfer(r.instanceHash, "instanceHash");
    }
};

template<>
struct SerializeTraits<EnlightenSystemInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemInformation"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(EnlightenSystemInformation& s, TransferFunction& transfer)
    {
        transfer.Transfer(s.rendererIndex, "rendererIndex");
        transfer.Transfer(s.rendererSize, "rendererSize");
        transfer.Transfer(s.atlasIndex, "atlasIndex");
        transfer.Transfer(s.atlasOffsetX, "atlasOffsetX");
        transfer.Transfer(s.atlasOffsetY, "atlasOffsetY");
        transfer.Transfer(s.inputSystemHash, "inputSystemHash");
        transfer.Transfer(s.radiositySystemHash, "radiositySystemHash");
    }
};

template<>
struct SerializeTraits<EnlightenSystemAtlasInformation>
{
    static const char* GetTypeString() { return "EnlightenSystemAtlasInformation"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(EnlightenSystemAtlasInformation& a, TransferFunction& transfer)
    {
        transfer.Transfer(a.atlasSize, "atlasSize");
        transfer.Transfer(a.atlasHash, "atlasHash");
        transfer.Transfer(a.firstSystemId, "firstSystemId");
    }
};

template<>
struct SerializeTraits<EnlightenTerrainChunksInformation>
{
    static const char* GetTypeString() { return "EnlightenTerrainChunksInformation"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(EnlightenTerrainChunksInformation& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.firstSystemId, "firstSystemId");
        transfer.Transfer(c.numChunksInX, "numChunksInX");
        transfer.Transfer(c.numChunksInY, "numChunksInY");
    }
};

template<>
struct SerializeTraits<EnlightenSceneMapping>
{
    static const char* GetTypeString() { return "EnlightenSceneMapping"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(EnlightenSceneMapping& m, TransferFunction& transfer)
    {
        // The renderers hold object references, so a remapping pass visits them too; it skips the
        // tables below.
        transfer.Transfer(m.m_Renderers, "m_Renderers");
        transfer.Align();
        if constexpr (!TransferFunction::IsRemapPPtrTransfer())
        {
            transfer.Transfer(m.m_Systems, "m_Systems");
            transfer.Align();
            transfer.Transfer(m.m_Probesets, "m_Probesets");
            transfer.Align();
            transfer.Transfer(m.m_SystemAtlases, "m_SystemAtlases");
            transfer.Align();
            transfer.Transfer(m.m_TerrainChunks, "m_TerrainChunks");
            transfer.Align();
        }
        // The lookup is not among the stored fields, so after a read it has to be built again from
        // the new renderers.
        if constexpr (TransferFunction::IsReading())
            m.RebuildRendererLookup();
    }
};

// One body serves each kind of transfer, so the order of the calls is the stored order. The
// upgrades come after the current fields and add up: version 1 data passes through all of them,
// version 10 data only through the last. The texture ids in the record are not touched here;
// AwakeFromLoad makes them from the new m_Lightmaps.
template<class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(11);
    // Taken before anything is read, so that a record rendering still holds keeps its old values
    // whole.
    SharedLightmapSettingsData& shared = MakeSharedDataUnique();
    transfer.Transfer(m_EnlightenSceneMapping, "m_EnlightenSceneMapping");
    PPtr<Object> probes;
    probes.m_InstanceID = m_LightProbes;
    // The type name is given by hand, as the PPtr<Object> used here does not name the light
    // probes' class.
    transfer.TransferWithTypeString(probes, "m_LightProbes", "PPtr<LightProbes>");
    m_LightProbes = probes.m_InstanceID;
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Align();
    if constexpr (!TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(shared.m_Field1, "m_LightmapsMode");
        transfer.Align();
        transfer.Transfer(shared.m_GISettings, "m_GISettings");
        transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    }
    // Only this reader gets the upgrades; data for the other readers must already have the current
    // form.
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Replaces whatever the mode field gave, 0 included.
        if (transfer.IsVersionSmallerOrEqual(3))
            shared.m_Field1 = 1;
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            shared.m_Field0 = 1;
            shared.m_GISettings.flag0 = true;
            shared.m_GISettings.flag1 = false;
        }
        // Concerns versions 4 to 8, as older data was set to 1 above: a mode of 2 becomes 1, while
        // 0 stays.
        if (transfer.IsVersionSmallerOrEqual(8) && shared.m_Field1 > 1)
            shared.m_Field1 = 1;
        if (transfer.IsVersionSmallerOrEqual(9))
        {
            int32_t shadowMaskMode = 0;
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
            // A stored 2 gives true; 0, a negative value or no such field gives false. Either way
            // the value read as m_UseShadowmask is replaced.
            m_UseShadowmask = transfer.DidReadLastProperty() && shadowMaskMode > 0;
        }
        if (transfer.IsVersionSmallerOrEqual(10))
        {
            // This name differs from the current one only in the case of one letter. A value found
            // under it wins over the step before; without one, version 9 data keeps the answer
            // from m_ShadowMaskMode.
            bool useShadowMask = m_UseShadowmask;
            transfer.Transfer(useShadowMask, "m_UseShadowMask");
            if (transfer.DidReadLastProperty())
                m_UseShadowmask = useShadowMask;
        }
    }
    // A stored value no mode answers to is read as directional.
    if constexpr (TransferFunction::IsReading())
        if (shared.m_Field1 != 0 && shared.m_Field1 != 1)
            shared.m_Field1 = 1;
    // Not limited to reading, unlike the check above. m_Field0 is not transferred itself; a 2 in
    // it becomes 1, with baked lightmaps turned on and realtime ones off.
    if (shared.m_Field0 == 2)
    {
        shared.m_Field0 = 1;
        shared.m_GISettings.flag0 = true;
        shared.m_GISettings.flag1 = false;
    }
}
ZERUZ_IMPLEMENT_TRANSFER(LightmapSettings)
