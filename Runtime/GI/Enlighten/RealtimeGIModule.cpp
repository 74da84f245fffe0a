/*
 * Connects the realtime GI module to the engine and runs its on-screen view of one system's
 * texture. At startup it fills a table of hooks, through which the module asks for lights, ambient
 * colours, settings and probe sets, and hands back atlas textures and probe coefficients. The
 * player loop step then drives the runtime manager. The debug view is a camera hook that shares
 * one state record: it picks a system, rebuilds the texture when the content key changes, and
 * draws it.
 */
#include "Runtime/GI/Enlighten/RealtimeGIModule.h"

#include <cstring>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GI/Enlighten/GIAlbedoRendering.h"
#include "Runtime/GI/Enlighten/GIDebugDraw.h"
#include "Runtime/GI/Enlighten/GIEnvironmentCapture.h"
#include "Runtime/GI/Enlighten/GITextureKinds.h"
#include "Runtime/GI/Enlighten/GIDataFiles.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/ProjectSettings/BuildSettings.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Misc/TimeSinceStartup.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/ColorRGBA32.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The record owns the texture it points to: whoever replaces or clears that pointer destroys the
// texture first.
GISystemViewState s_GISystemView;

// Hide and don't save: the atlas textures are the module's, never a scene's.
const uint32_t kGITextureHideFlags = 61;

// An ID of 0 means no texture. The type check keeps an ID that names some other object from being
// used as a texture.
Texture2D* FindTexture(int32_t instanceID)
{
    Object* object = instanceID != 0 ? InstanceIDToObject(instanceID) : nullptr;
    return object != nullptr && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// Lets the module handle its atlases by instance ID alone. Each call looks the ID up again, and
// one that finds no texture is ignored or answered with null or false.
class Texture2DGIHost final : public IGITextureHost
{
public:
    int32_t CreateTexture(int, int size, int format) override
    {
        Texture2D* texture = static_cast<Texture2D*>(ProduceObjectOfClass<Texture2D>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        texture->SetHideFlags(kGITextureHideFlags);
        // One level: the solver writes the top image and uploads it as it is.
        if (!texture->InitTexture(size, size, TextureFormat(format), 0, 1, 1))
        {
            // The half-made object is destroyed here because the caller only gets 0, which
            // FindTexture treats as no texture.
            DestroySingleObject(texture);
            return 0;
        }
        // The irradiance is linear light.
        texture->SetColorSpace(0);
        return texture->GetInstanceID();
    }
    bool Exists(int32_t instanceID) override { return FindTexture(instanceID) != nullptr; }
    // Gives the address of the top image's pixels. Writing there does not show by itself: Upload
    // has to follow.
    uint8_t* GetWritablePixels(int32_t instanceID) override
    {
        Texture2D* texture = FindTexture(instanceID);
        ImageReference image;
        if (texture == nullptr || !texture->GetWritableImageReference(image, 0, 0))
            return nullptr;
        return image.GetImageData();
    }
    void Destroy(int32_t instanceID) override
    {
        if (Texture2D* texture = FindTexture(instanceID))
            DestroySingleObject(texture);
    }
    void Upload(int32_t instanceID) override
    {
        if (Texture2D* texture = FindTexture(instanceID))
            texture->UpdateImageDataDontTouchMipmap();
    }
};

Texture2DGIHost s_TextureHost;
// What the light probes read: they keep a pointer to it.
std::vector<SphericalHarmonicsL2> s_RealtimeProbeSH;

LightProbes* CurrentLightProbes()
{
    // The object may be missing or of another type; both give null, so callers need one check
    // only.
    LightmapSettings* settings = GetLightmapSettingsPtr();
    Object* probes = settings != nullptr ? settings->GetLightProbes() : nullptr;
    return probes != nullptr && probes->Is<LightProbes>() ? static_cast<LightProbes*>(probes) : nullptr;
}

bool CollectLightProbeSets(std::vector<std::pair<Hash128, int32_t>>& sets, int32_t& probeCount)
{
    LightProbes* probes = CurrentLightProbes();
    if (probes == nullptr)
        return false;
    // Sets are added to what the caller already has. Without probes the function has returned
    // false by now and left both outputs alone.
    for (const ProbeSetIndex& set : probes->m_Data.m_ProbeSets)
        sets.emplace_back(set.m_Hash, set.m_Offset);
    probeCount = probes->m_Data.GetProbeCount();
    return true;
}

void HandOverRealtimeProbeSH(const std::vector<float>& coefficients)
{
    LightProbes* probes = CurrentLightProbes();
    if (probes == nullptr)
        return;
    // A probe has 27 floats: nine coefficients for each of three colour channels. 54 floats make
    // two probes, the second starting at index 27. A remainder that does not fill a probe is
    // dropped.
    const size_t count = coefficients.size() / 27;
    s_RealtimeProbeSH.assign(count, SphericalHarmonicsL2());
    for (size_t i = 0; i < count; ++i)
        std::copy(coefficients.begin() + std::ptrdiff_t(i * 27), coefficients.begin() + std::ptrdiff_t(i * 27 + 27), s_RealtimeProbeSH[i].sh);
    // The probes get the address of the vector, not of its elements, so the assign above may move
    // the storage. The vector itself has to stay in place.
    probes->SetRealtimeCoefficients(&s_RealtimeProbeSH);
}

// The lightmap settings' realtime table: graphics texture IDs per atlas, the
// black texture standing in for a missing one.
void PublishRealtimeLightmaps(const std::vector<RealtimeLightmapTextures>& atlases)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    if (settings == nullptr)
        return;
    const Texture2D* black = GetBlackTexture();
    const int32_t fallback = black != nullptr ? int32_t(black->GetTextureIDValue().m_ID) : 0;
    std::vector<SharedLightmapIndexEntry> table(atlases.size());
    for (size_t i = 0; i < atlases.size(); ++i)
        for (int slot = 0; slot < 3; ++slot)
        {
            // A slot whose ID finds no texture gets the fallback, and the fallback is 0 when there
            // is no black texture either. The table keeps one entry per atlas in the same order,
            // so atlas indices still match.
            const Texture2D* texture = FindTexture(atlases[i].textureIDs[slot]);
            table[i].values[slot] = texture != nullptr ? int32_t(texture->GetTextureIDValue().m_ID) : fallback;
        }
    settings->SetSharedLightmapIndices(table.data(), table.size());
    settings->SetRealtimeLightmapsFloatingPoint(IsRealtimeGIOutputRGB9e5());
}

// Points into the lightmap settings and is not a copy; callers fetch it again for each use instead
// of keeping it.
const EnlightenSceneMapping* CurrentSceneMapping()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? &settings->GetEnlightenSceneMapping() : nullptr;
}

core::string ScenePath(int32_t sceneHandle)
{
    RuntimeScene* scene = GetSceneManager().GetSceneByHandle(sceneHandle);
    if (scene == nullptr)
        return core::string();
    // A scene in the build list goes by its path there. The index is checked on both sides, since
    // a scene outside the list falls through to its own path.
    if (BuildSettings* build = GetBuildSettingsPtr(); build != nullptr && scene->buildIndex >= 0 && size_t(scene->buildIndex) < build->scenes.size())
        return build->scenes[size_t(scene->buildIndex)];
    return core::string(scene->path.c_str(), scene->path.size());
}

int RealtimeGICPUUsage()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    // The value depends on the active graphics tier, so it is read on each call. Without settings
    // the answer is 0.
    return settings != nullptr ? settings->GetTierSettings(GetGraphicsCaps().activeGraphicsTier).realtimeGICPUUsage : 0;
}

bool SolverScales(float out[3])
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const SharedLightmapSettingsData* shared = settings != nullptr ? settings->GetSharedData() : nullptr;
    // On false the three floats are untouched, so the caller must not read them.
    if (shared == nullptr)
        return false;
    // Bounce scale, the unserialized solver scale, indirect output scale.
    out[0] = shared->m_GISettings.value2;
    out[1] = shared->m_GISettings.value1;
    out[2] = shared->m_GISettings.value5;
    return true;
}

int LightmapsMode()
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    return settings != nullptr ? settings->GetLightmapsMode() : 1;
}

bool ReadAmbientSource(GIAmbientSource& source)
{
    RenderSettings* settings = GetRenderSettings();
    if (settings == nullptr)
        return false;
    source.mode = settings->m_AmbientMode;
    // The two arrays run in parallel, sky then equator then ground; a change of order in one needs
    // the same change in the other.
    const ColorRGBAf* colours[3] = { &settings->m_AmbientSkyColor, &settings->m_AmbientEquatorColor, &settings->m_AmbientGroundColor };
    float* out[3] = { source.sky, source.equator, source.ground };
    for (int i = 0; i < 3; ++i)
    {
        out[i][0] = colours[i]->r;
        out[i][1] = colours[i]->g;
        out[i][2] = colours[i]->b;
        out[i][3] = colours[i]->a;
    }
    source.intensity = settings->m_AmbientIntensity;
    // A nonzero ID is not enough: it must also lead to an object that is a Material, or the source
    // reports no skybox.
    source.hasSkybox = settings->m_SkyboxMaterial.m_InstanceID != 0 && dynamic_cast<Material*>(Object::IDToPointer(settings->m_SkyboxMaterial.m_InstanceID)) != nullptr;
    return true;
}

bool DescribeLight(const Light* source, GILightInput& in)
{
    if (source == nullptr)
        return false;
    Light* light = const_cast<Light*>(source);
    // Brings the light up to date before its shared data is read, so the transform and final
    // colour below are current. The cast above is there because this call may change the light.
    light->EnsureUpToDate();
    GraphicsSettings* graphics = GetGraphicsSettings();
    const SharedLightData& data = light->GetLightData();
    in.instanceID = light->GetInstanceID();
    in.type = data.m_Type;
    memcpy(in.localToWorld, data.m_LocalToWorld.m_Data, sizeof(in.localToWorld));
    const ColorRGBAf colours[2] = { data.m_Color, data.m_FinalColor };
    float* outColours[2] = { in.colour, in.renderColour };
    for (int i = 0; i < 2; ++i)
    {
        outColours[i][0] = colours[i].r;
        outColours[i][1] = colours[i].g;
        outColours[i][2] = colours[i].b;
        outColours[i][3] = colours[i].a;
    }
    in.intensity = data.m_Intensity;
    in.range = data.m_Range;
    in.areaRange = data.m_AreaRange;
    in.spotAngle = data.m_SpotAngle;
    in.bounceIntensity = data.m_BounceIntensity;
    in.shadowType = data.m_Shadows.m_Type;
    in.colorTemperature = data.m_ColorTemperature;
    in.bakeType = data.GetBakeType();
    in.mixedLightingMode = data.m_BakingOutput.lightmapBakeMode.mixedLightingMode;
    // These two are project-wide settings rather than properties of the light, and both are false
    // when there are no graphics settings.
    in.linearIntensity = graphics != nullptr && graphics->GetLightsUseLinearIntensity();
    in.useColorTemperature = graphics != nullptr && graphics->GetLightsUseColorTemperature();
    return true;
}

void CollectLights(std::vector<GILightInput>& out)
{
    LightManager* manager = GetLightManager();
    if (manager == nullptr)
        return;
    for (Light* light : manager->GetLights())
    {
        GILightInput in;
        // Only lights that could be described are added, so the list can be shorter than the
        // manager's. Lights already in out are kept.
        if (DescribeLight(light, in))
            out.push_back(in);
    }
}

void StartRealtimeGIModule(void*)
{
    // The functions assigned here are called later by the module, so each one copes with settings
    // or managers that do not exist yet.
    GIEngineHooks hooks;
    hooks.textures = &s_TextureHost;
    hooks.lightmapsMode = &LightmapsMode;
    hooks.realtimeGICPUUsage = &RealtimeGICPUUsage;
    hooks.solverScales = &SolverScales;
    hooks.activeColorSpace = [] {
        PlayerSettings* player = GetPlayerSettingsPtr();
        return player != nullptr ? player->GetColorSpace() : 0;
    };
    hooks.lightProbeSets = &CollectLightProbeSets;
    hooks.setRealtimeProbeSH = &HandOverRealtimeProbeSH;
    hooks.publishRealtimeLightmaps = &PublishRealtimeLightmaps;
    hooks.currentMapping = &CurrentSceneMapping;
    hooks.scenePath = &ScenePath;
    hooks.ambientSource = &ReadAmbientSource;
    hooks.lights = &CollectLights;
    hooks.renderAlbedo = &RenderAlbedo;
    hooks.renderEmissive = &RenderEmissive;
    hooks.skyboxEnvironmentHash = &ComputeSettingsSkyboxEnvironmentHash;
    hooks.captureSkybox = &CaptureSettingsSkybox;
    hooks.describeLight = &DescribeLight;
    InitializeRealtimeGIModule(hooks);
    // Set last, so the camera cannot call the view before the module has its hooks.
    Camera::SetDebugViewHook(&DrawGISystemView);
}

void StopRealtimeGIModule(void*)
{
    // The light probes must not keep reading the array the module frees.
    if (LightProbes* probes = CurrentLightProbes(); probes != nullptr && probes->GetRealtimeCoefficients() == &s_RealtimeProbeSH)
        probes->SetRealtimeCoefficients(nullptr);
    // The camera hook goes before the texture, so no draw can start on a view that is being taken
    // down.
    Camera::SetDebugViewHook(nullptr);
    if (s_GISystemView.texture != nullptr)
        DestroySingleObject(s_GISystemView.texture);
    // Resetting the record also drops the pointer to the texture just destroyed.
    s_GISystemView = GISystemViewState();
    ReleaseGIDebugMaterials();
    CleanupRealtimeGIModule();
    // Swapping with an empty vector gives the memory back, which clear() would not do. It is done
    // last, after the probes have let go of the array.
    std::vector<SphericalHarmonicsL2>().swap(s_RealtimeProbeSH);
}

ZERUZ_STATIC_INITIALIZER(s_RealtimeGIModule, &StartRealtimeGIModule, &StopRealtimeGIModule, 0, nullptr);
}  // namespace

// Makes an empty texture with the format, colour space and filter of its kind. The caller owns it
// and must destroy it. Null means that the object or its storage could not be made.
Texture2D* BuildSystemTexture(int width, int height, int kind, const MemLabelId* label)
{
    GITextureKindInfo info;
    // An unknown kind is reported but does not stop the build: info then holds the plain RGBA32
    // description, and the texture is made from that.
    if (!GetGITextureKindInfo(kind, GetGraphicsCaps().IsFormatSupported(kGIGraphicsFormatRGB9e5, 0), info))
        ErrorString("Explicitly handle all the GI texture types in BuildSystemTexture.");
    Texture2D* texture = Texture2D::CreateFromCode(0, label != nullptr ? *label : kMemBaseObject);
    if (texture == nullptr)
        return nullptr;
    texture->SetHideFlags(kGITextureHideFlags);
    if (!texture->InitTexture(width, height, TextureFormat(info.format), info.creationFlags | (label != nullptr ? 0x10u : 0u), 1, 1))
    {
        DestroySingleObject(texture);
        return nullptr;
    }
    texture->SetName(GetGITextureName(width, height, info).c_str());
    // The lightmap format tells samplers how to decode the texels (RGBM for
    // the irradiance fallback, encoded baked lightmaps).
    texture->SetUsageMode(info.lightmapFormat);
    texture->SetColorSpace(info.colorSpace);
    texture->SetWrapMode(1);
    // Point filtering keeps the texels of diagnostic images distinct. The other kinds keep the
    // filter the texture was created with.
    if (info.pointFilter)
        texture->SetFilterMode(0);
    texture->UnshareTextureData();
    ImageReference image;
    // Clears row by row with the row stride, padding included, so the texture starts as zeros and
    // shows no leftover memory if it is never filled.
    if (texture->GetWritableImageReference(image, 0, 0))
        for (int y = 0; y < image.GetHeight(); ++y)
            memset(image.GetImageData() + size_t(y) * size_t(image.GetRowBytes()), 0, size_t(image.GetRowBytes()));
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

void SetRealtimeGIDataFolder(const char* dataFolder)
{
    FileSystem* fs = GetFileSystem();
    const core::string folder = dataFolder != nullptr ? core::string(dataFolder) : core::string();
    // Only a folder that is not empty is made absolute, and only when there is a file system;
    // otherwise it is passed on as given, with null turned into an empty string.
    SetGIDataRoot(fs != nullptr && folder.size() != 0 ? fs->ToAbsolutePath(folder.c_str()) : folder);
}

IGITextureHost& GetTexture2DGIHost()
{
    return s_TextureHost;
}

void RealtimeGIPlayerLoopStep()
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    LightmapSettings* settings = GetLightmapSettingsPtr();
    // Any one of these stops the update for this step, and nothing is carried over. The test is
    // made again on the next step, so turning realtime GI on takes effect then.
    if (manager == nullptr || settings == nullptr || !settings->IsRealtimeGIEnabled() || IsHeadlessRun())
        return;
    manager->Update();
}

namespace
{
bool ReadAtlasPixels(int x, int y, int width, int height, uint32_t* out, void* user)
{
    // The user pointer is the atlas and must not be null. RequestDebugViewTexture sees to that by
    // passing no source at all when it has no atlas.
    Texture2D* atlas = static_cast<Texture2D*>(user);
    static_assert(sizeof(ColorRGBA32) == sizeof(uint32_t), "one word a texel");
    return atlas->GetPixels32Rect(x, y, width, height, 0, reinterpret_cast<ColorRGBA32*>(out), 0);
}

bool ReadAtlasColours(int x, int y, int width, int height, float* rgba, void* user)
{
    Texture2D* atlas = static_cast<Texture2D*>(user);
    // Guards the cast below: the float buffer is filled as colours, which works only while a
    // colour is exactly four floats.
    static_assert(sizeof(ColorRGBAf) == 4 * sizeof(float), "four floats a texel");
    return atlas->GetPixels(x, y, width, height, 0, reinterpret_cast<ColorRGBAf*>(rgba), 0);
}

void RefreshGISystemView(EnlightenRuntimeManager& manager)
{
    const Geo::GeoGuid guid{ s_GISystemView.system[0], s_GISystemView.system[1] };
    const GIKey key = ToKey(manager.GetDebugViewKey(guid, s_GISystemView.kind));
    // The same key means the same content, so the texture is kept and the costly rebuild, which
    // may wait for the solver, is skipped.
    if (key.first == s_GISystemView.contentHash[0] && key.second == s_GISystemView.contentHash[1])
        return;
    if (s_GISystemView.texture != nullptr)
        DestroySingleObject(s_GISystemView.texture);
    // The result may be null. The key is stored all the same, so a request that failed is not
    // repeated on each draw but only once the key changes.
    s_GISystemView.texture = RequestDebugViewTexture(guid.A, guid.B, s_GISystemView.kind);
    s_GISystemView.contentHash[0] = key.first;
    s_GISystemView.contentHash[1] = key.second;
}
}  // namespace

// Hands out the live record, so changes made through it affect the next draw.
GISystemViewState& GetGISystemViewState() { return s_GISystemView; }

// Builds and fills a new texture showing one kind of one system. The caller owns the result. Null
// covers every failure: no manager or mapping, an unknown system, a kind without a size, a missing
// source or a failed fill.
Texture2D* RequestDebugViewTexture(uint64_t systemA, uint64_t systemB, int kind)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    const EnlightenSceneMapping* mapping = CurrentSceneMapping();
    if (manager == nullptr || mapping == nullptr)
        return nullptr;
    const Geo::GeoGuid guid{ systemA, systemB };
    int32_t width = 0, height = 0;
    const EnlightenSystemInformation* system = nullptr;
    for (const EnlightenSystemInformation& s : mapping->m_Systems)
        if (ToKey(s.inputSystemHash) == ToKey(guid))
            system = &s;
    // The size is settled before the texture is built, so the usual failures cost no texture.
    if (system == nullptr || !GetSystemTextureSize(*manager, guid, kind, width, height))
        return nullptr;
    Texture2D* atlas = nullptr;
    // Only these two kinds are cut from an output atlas, slot 0 for irradiance and slot 1 for
    // directionality. For the others atlas stays null, and the fills do not need it.
    if (kind == kGITextureIrradiance || kind == kGITextureDirectionality)
        atlas = FindTexture(manager->GetSystemOutputTexture(system->radiositySystemHash, kind == kGITextureIrradiance ? 0 : 1));
    Texture2D* texture = BuildSystemTexture(width, height, kind, nullptr);
    int result = kGIFillNoResult;
    // Shared-exponent irradiance and half-float emission keep more than 8
    // bits a channel: filled as float colours.  The emission is half floats
    // whatever the irradiance output, so it never takes the 32-bit fill,
    // which would read its halves as bytes.
    if (kind == kGITextureEmissive || (kind == kGITextureIrradiance && IsRealtimeGIOutputRGB9e5()))
    {
        std::vector<float> colours;
        // Made even when there is no atlas, but then not passed on: the fill gets null and answers
        // kGIFillNoSource for irradiance, while emission goes on without it.
        const GISourceColours source{ &ReadAtlasColours, atlas };
        result = FillSystemTextureFloat(*manager, *mapping, kind, guid, atlas != nullptr ? &source : nullptr, colours, width, height);
        // The fill has written four floats a texel, so width times height colours are there to be
        // read. On any other result the buffer may be empty and must not be used.
        if (result == kGIFillDone && texture != nullptr)
            texture->SetPixels(0, 0, width, height, width * height, reinterpret_cast<const ColorRGBAf*>(colours.data()), 0, 0);
    }
    else
    {
        std::vector<uint32_t> texels;
        const GISourcePixels source{ &ReadAtlasPixels, atlas };
        result = FillSystemTexture(*manager, *mapping, kind, guid, atlas != nullptr ? &source : nullptr, texels, width, height);
        if (result == kGIFillDone && texture != nullptr)
            texture->SetPixels32(0, reinterpret_cast<const ColorRGBA32*>(texels.data()), int(texels.size()));
    }
    // Both fills end here. A texture that did not get its texels is destroyed, so the caller never
    // receives one that is merely blank.
    if (result != kGIFillDone || texture == nullptr)
    {
        if (texture != nullptr)
            DestroySingleObject(texture);
        return nullptr;
    }
    texture->UpdateImageDataDontTouchMipmap();
    return texture;
}

// Moves the selection by a number of renderers, backwards when steps is negative, and goes round
// at both ends of the list.
void AdvanceGISystemView(int steps)
{
    const EnlightenSceneMapping* mapping = CurrentSceneMapping();
    if (mapping == nullptr || mapping->m_Renderers.empty())
        return;
    // No terrain here: every renderer of the mapping is an entry.
    const int count = int(mapping->m_Renderers.size());
    // A remainder in C++ takes the sign of its left side, so a negative result is lifted by one
    // count. With 5 renderers, one step back from position 0 gives -1 and then 4; 7 steps on from
    // position 3 give (2 + 3) % 5 = 0.
    int position = ((steps % count) + s_GISystemView.listPosition) % count;
    if (position < 0)
        position += count;
    // Stored before the entry is checked. A renderer that is gone or has no system thus keeps the
    // old selection, but the next advance moves past it and does not get stuck there.
    s_GISystemView.listPosition = position;
    const EnlightenRendererInformation& entry = mapping->m_Renderers[size_t(position)];
    // The system index can be negative or past the end of the list, so it is checked before it is
    // used as an index.
    if (InstanceIDToObject(entry.renderer) == nullptr || entry.systemId < 0 || size_t(entry.systemId) >= mapping->m_Systems.size())
        return;
    const GIKey key = ToKey(mapping->m_Systems[size_t(entry.systemId)].inputSystemHash);
    s_GISystemView.selectedObject = entry.renderer;
    s_GISystemView.system[0] = key.first;
    s_GISystemView.system[1] = key.second;
}

// Runs as the camera's debug view hook: advances the selection if that is due, refreshes the
// texture, then draws it. Nothing is drawn unless the world is playing and an object is selected.
void DrawGISystemView(Camera&)
{
    EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager();
    if (!IsWorldPlaying() || manager == nullptr)
        return;
    if (s_GISystemView.autoAdvance && !s_GISystemView.hold)
    {
        const double t = GetTimeSinceStartup();
        if (t > s_GISystemView.nextAdvance)
        {
            // Counted from now and not from the time that was due, so a long frame causes one
            // advance and no burst. If the advance was due at 10 with an interval of 2 and the
            // frame comes at 17.3, the next is due at 19.3.
            s_GISystemView.nextAdvance = t + s_GISystemView.interval;
            AdvanceGISystemView(1);
        }
    }
    // Looked up from its ID on each draw, so a selected object that no longer exists ends the view
    // here, before any refresh.
    Object* selected = s_GISystemView.selectedObject != 0 ? InstanceIDToObject(s_GISystemView.selectedObject) : nullptr;
    if (selected == nullptr)
        return;
    RefreshGISystemView(*manager);
    // Read only after the refresh, which may have destroyed the old texture and put another, or
    // null, in its place.
    Texture2D* texture = s_GISystemView.texture;
    if (texture == nullptr)
        return;
    // The view's filter is borrowed for this draw only; the texture's own mode is put back at the
    // end.
    const int filter = texture->GetSettings().m_FilterMode;
    texture->SetFilterMode(s_GISystemView.filterMode);
    Renderer* renderer = dynamic_cast<Renderer*>(selected);
    // The bounds need a renderer. For another kind of object the texture is still drawn, with a
    // null renderer passed along.
    if (renderer != nullptr)
        DrawBoundsWireframe(renderer->GetWorldAABB());
    DrawSystemTextureView(texture, 1.0f, renderer, s_GISystemView.kind);
    texture->SetFilterMode(filter);
}
