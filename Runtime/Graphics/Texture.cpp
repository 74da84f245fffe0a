/*
 * Implements the texture base: it holds a device texture id, turns stored sampler settings into
 * device parameters and waits for pixels streamed from resource files. The setters store a value
 * and call the virtual ApplySettings, which leads to GLTextureSettings::Apply, where the request
 * is fitted to the device's abilities and the process-wide anisotropy range. For streamed pixels,
 * ScheduleAsyncUpload files a request with the upload service, OnAsyncUploadComplete marks its end
 * from the upload side, and AwaitAsyncUpload collects the result. Changes to the process-wide
 * knobs walk the live textures so that they take effect at once.
 */
#include "Runtime/Graphics/Texture.h"

#include <algorithm>
#include <map>
#include <vector>

// The project's colour space (1 linear), kept by the player settings.
int GetActiveColorSpace();
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ImagePixels.h"
#include "Runtime/Graphics/Mesh/AsyncUploadManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureUploadService.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Threads/Semaphore.h"

RuntimeTypeRecord Texture::s_TypeRecord;

// One semaphore serves the uploads of all textures, so a wake-up does not tell which texture
// finished. Waiters must check their own texture's flag again.
CappedSemaphore& TextureUploadSemaphore()
{
    static CappedSemaphore semaphore(1 << 20);
    return semaphore;
}

namespace
{
// Maps a device texture id to its texture; created on first use by TextureIdMapInstance.
std::map<uint32_t, Texture*>* g_TextureIdMap = nullptr;
int g_MasterTextureLimit = 0;
int g_AnisoFilteringMode = 1;
// The range that Apply clamps anisotropy to at present. SetAnisotropicFilteringMode rewrites both
// ends, while the user pair below is only copied into them in mode 2.
int g_AnisoClampMin = 1;
int g_AnisoClampMax = 16;
// The clamp of the forced-on mode.
int g_UserMinAniso = 9;
int g_UserMaxAniso = 16;

std::map<uint32_t, Texture*>& TextureIdMapInstance()
{
    if (g_TextureIdMap == nullptr)
        g_TextureIdMap = new std::map<uint32_t, Texture*>();
    return *g_TextureIdMap;
}


// Gathers pointers to the live textures; ids that no longer lead to an object are skipped. The
// cast holds because the ids come from a query for the Texture type.
void CollectLiveTextures(std::vector<Texture*>& out)
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<Texture>(), ids, true);
    for (int32_t id : ids)
        if (Object* object = Object::IDToPointer(id))
            out.push_back(static_cast<Texture*>(object));
}

void ClampWrap(int32_t& wrap) { wrap = wrap < 0 ? 0 : (wrap > 3 ? 3 : wrap); }
} // namespace

// ---- GLTextureSettings ---------------------------------------------------

void GLTextureSettings::CheckConsistency()
{
    m_FilterMode = std::clamp(m_FilterMode, 0, 2);
    ClampWrap(m_WrapU);
    ClampWrap(m_WrapV);
    ClampWrap(m_WrapW);
}

void GLTextureSettings::CheckFilterSupport(TextureFormat format)
{
    // The check uses the linear variant of the format. A format that cannot be filtered changes
    // the stored mode to point, so the caller's earlier choice is not kept.
    const GraphicsFormat graphicsFormat = GetGraphicsFormat(format, kTexColorSpaceLinear);
    // Usage 1 is sampling with filtering.
    if (!GetGraphicsCaps().IsFormatSupported(int(graphicsFormat), 1))
        m_FilterMode = 0;
}

void GLTextureSettings::Apply(GfxDevice& device, TextureID id, int dimension, bool hasMipMap, int colorSpace, int shadowSamplingMode, bool isNPOT)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    TextureSamplerParams params;
    // Wrap modes are adjusted in a copy, so the stored settings survive and can be applied in full
    // on another call.
    int32_t wraps[3] = {m_WrapU, m_WrapV, m_WrapW};
    for (int32_t& w : wraps)
        ClampWrap(w);
    // With less than full support, 2D textures whose sides are not powers of two are clamped on
    // all axes, whatever the settings ask for.
    if (isNPOT && caps.npotSupport < 2 && dimension == kTexDim2D)
        wraps[0] = wraps[1] = wraps[2] = 1;
    // Runs after the clamp above, so a texture already forced to clamp gives no warning. Only axes
    // set to mirror once become mirror; repeat on another axis stays repeat.
    if (!caps.hasMirrorOnce && (wraps[0] == 3 || wraps[1] == 3 || wraps[2] == 3))
    {
        WarningString("Using mirror once texture wrap mode which is not supported by the platform. Using mirror wrap mode instead, check "
                      "SystemInfo.supportsTextureWrapMirrorOnce before using.\n");
        for (int32_t& w : wraps)
            if (w == 3)
                w = 2;
    }
    // Trilinear blends between mip levels, so without mips it is lowered to bilinear.
    params.filter = (m_FilterMode == 2 && !hasMipMap) ? 1 : m_FilterMode;
    // Anisotropy 0 opts a texture out even when the forced-on range applies, and point filtering
    // also gets 1. Otherwise the value is clamped: with the range 9 to 16, a level of 4 becomes 9
    // and a level of 20 becomes 16.
    if (m_Aniso == 0 || params.filter == 0)
        params.anisotropy = 1;
    else if (m_Aniso < g_AnisoClampMin)
        params.anisotropy = g_AnisoClampMin;
    else
        params.anisotropy = m_Aniso > g_AnisoClampMax ? g_AnisoClampMax : m_Aniso;
    params.dimension = dimension;
    params.wrapU = wraps[0];
    params.wrapV = wraps[1];
    params.wrapW = wraps[2];
    params.mipBias = m_MipBias;
    params.hasMipMap = hasMipMap ? 1 : 0;
    params.colorSpace = colorSpace;
    params.shadowSamplingMode = shadowSamplingMode;
    device.SetTextureParams(id, params);
}

template<class TransferFunction>
void GLTextureSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_FilterMode, "m_FilterMode");
    transfer.Transfer(m_Aniso, "m_Aniso");
    transfer.Transfer(m_MipBias, "m_MipBias");
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
    {
        // Version 1 data has a single wrap mode, which is spread to all three axes. The early
        // return keeps the per-axis fields, absent from that version, from being read.
        if (transfer.IsOldVersion(1))
        {
            int32_t wrap = m_WrapU;
            transfer.Transfer(wrap, "m_WrapMode");
            m_WrapU = m_WrapV = m_WrapW = wrap;
            return;
        }
    }
    transfer.Transfer(m_WrapU, "m_WrapU");
    transfer.Transfer(m_WrapV, "m_WrapV");
    transfer.Transfer(m_WrapW, "m_WrapW");
}
ZERUZ_INSTANTIATE_TRANSFER(GLTextureSettings)

// ---- Texture -------------------------------------------------------------

Texture::Texture(MemLabelId label) : NamedObject(label), m_StreamData()
{
    // Textures can be made before a device exists; the id then comes from the shared allocator
    // instead of the device.
    GfxDevice* device = PeekRealGfxDevice();
    m_TexID = device != nullptr ? device->CreateTextureID() : AllocateTextureID();
}

Texture::~Texture() = default;

void Texture::CleanupBeforeDestroy()
{
    // The registry entry goes before the id is freed, since a freed id may be handed to another
    // texture and a lookup would then find this one.
    UnregisterTextureID(m_TexID);
    if (m_TexID.IsValid())
    {
        if (GfxDevice* device = PeekRealGfxDevice())
            device->FreeTextureID(m_TexID);
        else
            ReleaseTextureID(m_TexID);
    }
    // An invalid id makes a second cleanup skip the freeing above.
    m_TexID = TextureID();
    NamedObject::CleanupBeforeDestroy();
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_UsageMode = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // Has to run before the base stores the name, because it compares the new name with the old
    // m_Name to avoid needless device calls.
    if (m_TexID.IsValid() && name != nullptr && m_Name != name && IsGfxDeviceCreated())
        GetGfxDevice().SetTextureName(m_TexID, name);
    NamedObject::SetName(name);
}

template<class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
    transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback", kAlignBytesFlag);
}
ZERUZ_IMPLEMENT_TRANSFER(Texture)

static bool IsPowerOfTwoOrZero(int v) { return (v & (v - 1)) == 0; }

// In a project that is not linear, each texture counts as colour space 0, whatever is stored in
// m_ColorSpace.
int Texture::GetActiveTextureColorSpace() const { return GetActiveColorSpace() == 1 ? m_ColorSpace : 0; }

void Texture::ApplySettings()
{
    if (!IsGfxDeviceCreated())
        return;
    // Judged by the size on the device, not the stored one: a 100 pixel wide image held as 128 on
    // the device counts as a power of two here.
    const bool npot = !IsPowerOfTwoOrZero(GetGPUWidth()) || !IsPowerOfTwoOrZero(GetGPUHeight());
    m_TextureSettings.Apply(GetGfxDevice(), m_TexID, GetDimension(), HasMipMap(), GetActiveTextureColorSpace(), GetShadowSamplingMode(), npot);
}

void Texture::SetFilterMode(int mode)
{
    if (m_TextureSettings.m_FilterMode == mode)
        return;
    m_TextureSettings.m_FilterMode = mode;
    ApplySettings();
}

void Texture::SetAnisoLevel(int level)
{
    if (m_TextureSettings.m_Aniso == level)
        return;
    m_TextureSettings.m_Aniso = level;
    ApplySettings();
}

void Texture::SetWrapMode(int mode)
{
    GLTextureSettings& s = m_TextureSettings;
    // The comparison must come before the assignment, which would make it true every time.
    const bool same = s.m_WrapU == mode && s.m_WrapV == mode && s.m_WrapW == mode;
    s.m_WrapU = s.m_WrapV = s.m_WrapW = mode;
    if (!same)
        ApplySettings();
}

void Texture::SetUsageMode(int mode)
{
    if (m_UsageMode == mode)
        return;
    m_UsageMode = mode;
    ApplySettings();
}

void Texture::SetColorSpace(int space)
{
    if (m_ColorSpace == space)
        return;
    m_ColorSpace = space;
    ApplySettings();
}

Texture* Texture::FindTextureByID(TextureID id)
{
    auto& map = TextureIdMapInstance();
    auto it = map.find(id.m_ID);
    return it == map.end() ? nullptr : it->second;
}

// emplace keeps an entry that is already there, so registering the same texture again is harmless,
// but an id changes its texture only after UnregisterTextureID.
void Texture::RegisterTextureID(TextureID id, Texture* texture) { TextureIdMapInstance().emplace(id.m_ID, texture); }

void Texture::UnregisterTextureID(TextureID id)
{
    // Does not create the map just to erase from it.
    if (g_TextureIdMap != nullptr)
        g_TextureIdMap->erase(id.m_ID);
}

int Texture::GetMasterTextureLimit() { return g_MasterTextureLimit; }

namespace
{
TextureReloadSpriteHook s_TextureReloadSpriteHook = nullptr;
}

void SetTextureReloadSpriteHook(TextureReloadSpriteHook hook)
{
    s_TextureReloadSpriteHook = hook;
}

// Sets how many top mip levels uploads leave out. With reloadTextures false, textures already on
// the device keep their levels until something uploads them again.
void Texture::SetMasterTextureLimit(int limit, bool reloadTextures)
{
    if (limit == g_MasterTextureLimit)
        return;
    g_MasterTextureLimit = limit;
    if (!reloadTextures)
        return;
    std::vector<Texture*> all, kept;
    CollectLiveTextures(all);
    // The limit affects mip levels only, so textures without mips are left alone, as are those
    // that could not get their pixels back after an unload.
    for (Texture* t : all)
        if (t->HasMipMap() && t->CanReload())
        {
            t->UnloadFromGfxDevice(false);
            kept.push_back(t);
        }
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        // The fence is inserted after all the unloads and waited for before the first upload, so
        // no upload starts until the device has passed it.
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    for (Texture* t : kept)
        t->UploadToGfxDevice();
    // Sprites derive their texture coordinates from texture sizes: rebuild.
    if (s_TextureReloadSpriteHook != nullptr)
        s_TextureReloadSpriteHook();
}

int Texture::GetAnisotropicFilteringMode() { return g_AnisoFilteringMode; }

// Picks the anisotropy range for the mode and applies it to all live textures. Pass force to apply
// new values from SetAnisoLimits while the mode stays 2, since an unchanged mode otherwise returns
// early.
void Texture::SetAnisotropicFilteringMode(int mode, bool force)
{
    if (mode == g_AnisoFilteringMode && !force)
        return;
    g_AnisoFilteringMode = mode;
    if (mode == 0)
        g_AnisoClampMin = g_AnisoClampMax = 1;
    else if (mode == 2)
    {
        g_AnisoClampMin = g_UserMinAniso;
        g_AnisoClampMax = g_UserMaxAniso;
    }
    else
    {
        g_AnisoClampMin = 1;
        g_AnisoClampMax = 16;
    }
    std::vector<Texture*> all;
    CollectLiveTextures(all);
    for (Texture* t : all)
        t->ApplySettings();
}

// Stores the range for mode 2 without touching the active one; the next
// SetAnisotropicFilteringMode call that gets past its early return brings it in.
void Texture::SetAnisoLimits(int minimum, int maximum)
{
    if (minimum < 1)
        ErrorString("gUserMinAniso < 1");
    if (maximum > 16)
        ErrorString("gUserMaxAniso > 16");
    g_UserMinAniso = minimum;
    g_UserMaxAniso = maximum;
}

void Texture::GetAnisoLimits(int& minimum, int& maximum)
{
    minimum = g_UserMinAniso;
    maximum = g_UserMaxAniso;
}

void Texture::ReloadAll(bool unload, bool load, bool forceUnload)
{
    std::vector<int32_t> ids;
    Object::FindInstanceIDsOfType(TypeOf<Texture>(), ids, true);
    for (int32_t id : ids)
    {
        // The pointer is looked up anew for each id, so a texture that disappears during the walk
        // is skipped.
        Object* object = Object::IDToPointer(id);
        if (object == nullptr)
            continue;
        Texture* t = static_cast<Texture*>(object);
        if (unload)
            t->UnloadFromGfxDevice(forceUnload);
        if (load)
            t->UploadToGfxDevice();
    }
    // Sprites derive their texture coordinates from texture sizes: rebuild.
    if (s_TextureReloadSpriteHook != nullptr)
        s_TextureReloadSpriteHook();
}

bool Texture::ScheduleAsyncUpload(int mipsToSkip, bool notify)
{
    // Refuses when there is no file to read or when an earlier request is still running. A
    // finished request that was not collected is released below and replaced.
    if (m_StreamData.path.empty() || (m_AsyncRequest != nullptr && !IsAsyncUploadComplete()))
        return false;
    if (m_AsyncRequest != nullptr)
        GetTextureUploadService().Release(m_AsyncRequest);
    m_AsyncRequest = nullptr;
    // Cleared before the request is made, because the upload side may set it as soon as the
    // request exists.
    m_AsyncUploadDone.store(0, std::memory_order_relaxed);
    TextureUploadInstruction* request = GetTextureUploadService().RequestUpload(*this, mipsToSkip, notify);
    if (request == nullptr)
        return false;
    m_AsyncRequest = request;
    // Kept beside the pointer because the service asks for both when it tells whether the request
    // is complete.
    m_AsyncSequence = request->sequence;
    return true;
}

bool Texture::IsAsyncUploadComplete() const
{
    return m_AsyncRequest == nullptr || GetTextureUploadService().IsRequestComplete(m_AsyncRequest, m_AsyncSequence);
}

void Texture::FillUploadInstructionCommon(TextureUploadInstruction& r, int mipsToSkip, bool notify)
{
    r.textureID = m_TexID;
    r.mainImage = TextureImageDescription();
    r.unscaledImage = TextureImageDescription();
    r.loaded.pixels = nullptr;
    r.temporaryPixels = nullptr;
    r.name = GetName();
    r.forcedFallbackFormat = m_ForcedFallbackFormat;
    // Bits 0 and 1 hold the active colour space and bit 5 the downscale fallback; Texture2D adds
    // bits 2 and 3 later.
    r.flags = uint8_t((m_DownscaleFallback ? 1u << 5 : 0u) | (uint32_t(GetActiveTextureColorSpace()) & 3u));
    r.imageCount = 1;
    r.width = r.dataWidth = GetDataWidth();
    r.height = r.dataHeight = GetDataHeight();
    r.mipBias = m_TextureSettings.m_MipBias;
    const GLTextureSettings& s = m_TextureSettings;
    // Packs the sampler state into one word: mip count in bits 0 to 7, anisotropy 8 to 13,
    // dimension 14 to 17, usage mode 18 to 21, filter 22 to 24, and the U, V and W wrap modes in
    // two bits each from 25. Eleven mips, anisotropy 1 and bilinear filtering add 0xB, 0x100 and
    // 0x400000.
    r.settings = (uint32_t(m_MipCount) & 0xFFu) | ((uint32_t(s.m_Aniso) & 0x3Fu) << 8) | ((uint32_t(GetDimension()) & 0xFu) << 14) |
                 ((uint32_t(m_UsageMode) & 0xFu) << 18) | ((uint32_t(s.m_FilterMode) & 0x7u) << 22) | ((uint32_t(s.m_WrapU) & 3u) << 25) |
                 ((uint32_t(s.m_WrapV) & 3u) << 27) | ((uint32_t(s.m_WrapW) & 3u) << 29);
    r.mipsToSkip = mipsToSkip;
    r.callbackKind = 0;
    r.notify = notify ? this : nullptr;
    // Called last so that a subclass can replace the general values set above with its own.
    FillUploadInstruction(r, mipsToSkip);
}

void Texture::OnAsyncUploadComplete()
{
    // The flag is set before the signal; the other way round, the waiter could wake, still see 0
    // and go back to sleep. The release store pairs with the acquire load in AwaitAsyncUpload.
    m_AsyncUploadDone.store(1, std::memory_order_release);
    TextureUploadSemaphore().Signal(1);
}

// Blocks until the scheduled upload has ended, releases its request and tells whether it worked.
// False without an error means there is no streamed data, and the caller should look for pixels
// elsewhere.
bool Texture::AwaitAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    RegisterTextureID(m_TexID, this);
    if (m_AsyncRequest == nullptr)
    {
        DebugStringToFile("No texture data available. Please mark the texture readable or don't instantiate it.", 0, __FILE__, __LINE__, kError,
                          GetInstanceID());
        return false;
    }
    if (!IsAsyncUploadComplete())
    {
        TextureUploadService& service = GetTextureUploadService();
        // The device runs the pending upload with the current level's buffer
        // settings, on the render thread when rendering is threaded, and the
        // completion wakes this thread.  A request the upload manager does
        // not hold, or one without a completion to wait for, is uploaded here.
        const bool onDevice = m_AsyncRequest->notify != nullptr && IsGfxDeviceCreated() &&
                              service.SyncUploadOnDevice(m_AsyncRequest, GetGfxDevice(), ReadCurrentAsyncUploadSettings());
        if (!onDevice)
            service.SyncUpload(m_AsyncRequest);
        // The flag is tested again after each wake-up, since the semaphore is shared. Without a
        // notify target no flag would ever be set, so the loop is skipped.
        while (m_AsyncRequest->notify != nullptr && m_AsyncUploadDone.load(std::memory_order_acquire) == 0)
        {
            // No upload step runs for a failed read: it is reported here.
            if (!service.ProcessFailedRead(m_AsyncRequest))
                TextureUploadSemaphore().WaitForSignal();
        }
    }
    // Read before Release, after which the request no longer belongs to this texture.
    const bool failed = m_AsyncRequest->failed;
    GetTextureUploadService().Release(m_AsyncRequest);
    m_AsyncRequest = nullptr;
    if (failed)
    {
        DebugStringToFile("No texture data available. Please mark the texture readable or don't instantiate it.", 0, __FILE__, __LINE__, kError,
                          GetInstanceID());
        return false;
    }
    return true;
}

// ---- binding record -------------------------------------------------------

TextureFormat GetTextureFormatOfTexture(const Texture& texture)
{
    if (!texture.IsRenderTexture())
        return texture.GetTextureFormat();
    // A render texture has its own format kind, so its equivalent is found by way of the graphics
    // format, with the colour space deciding which variant.
    const TextureColorSpace space = texture.GetStoredColorSpaceIsSRGB() ? kTexColorSpaceSRGB : kTexColorSpaceLinear;
    return GetTextureFormatFromGraphicsFormat(GetGraphicsFormat(texture.GetRenderTextureFormat(), space));
}

void FillTextureBindingInfo(TextureBindingInfo& out, const Texture* texture, bool useStoredID)
{
    if (texture == nullptr)
    {
        // Only the id is reset; the other fields keep what they held, so readers must test the id
        // first.
        out.textureID = 0;
        return;
    }
    out.textureID = texture->GetTextureID(useStoredID);
    out.dimension = texture->GetDimension();
    out.property0 = texture->GetBindingProperty(0);
    out.property1 = texture->GetBindingProperty(1);
    out.texelSizeX = texture->GetTexelSizeX();
    out.texelSizeY = texture->GetTexelSizeY();
    out.width = texture->GetBindingWidth(useStoredID);
    out.height = texture->GetBindingHeight(useStoredID);
    const bool linear = GetActiveColorSpace() == 1;
    // The sRGB flag counts only in a linear project; in any other the decode values are those of a
    // texture that is not sRGB.
    const DecodeValues values = GetTextureDecodeValues(texture->GetUsageMode(), linear && texture->GetStoredColorSpaceIsSRGB());
    for (int i = 0; i < 4; ++i)
        out.decodeValues[i] = values.v[i];
}

void RegisterTextureClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    // No producer is given, because Texture has pure virtual methods and cannot be created by
    // itself.
    RegisterObjectClass(&Texture::s_TypeRecord, {"Texture", "", 27, TypeOf<NamedObject>(), true, false}, nullptr, sizeof(Texture), "Core");
    // The device reloads every texture after it lost its resources.
    GfxReloadHooks hooks;
    hooks.reloadTextures = [] { Texture::ReloadAll(true, true, false); };
    SetGfxReloadHooks(hooks);
}
