#include "Runtime/Graphics/ScreenManager.h"

#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/CommandLine.h"
#include "Runtime/Misc/ProjectSettings/PlayerSettings.h"
#include "Runtime/Utilities/InstanceIDMap.h"

RuntimeTypeRecord LowerResBlitTexture::s_TypeRecord;

namespace
{
ScreenManager* s_ScreenManagerInstance = nullptr;
DisplaySizeQuery s_ScreenDisplaySizeQuery = nullptr;
}

void LowerResBlitTexture::CleanupBeforeDestroy()
{
    GetResourceIdMap().UpdateResource(GetTextureIDValue().m_ID, nullptr);
    Texture::CleanupBeforeDestroy();
}

void RegisterLowerResBlitTextureClass()
{
    static uint32_t s_RegisteredIn = 0;
    if (!BeginClassRegistration(s_RegisteredIn))
        return;
    RegisterTextureClass();
    RegisterObjectClass(&LowerResBlitTexture::s_TypeRecord, {"LowerResBlitTexture", "", 1480428607, TypeOf<Texture>(), false, false},
        &ProduceObjectOfClass<LowerResBlitTexture>, sizeof(LowerResBlitTexture), "Core");
}

// The engine's shutdown may have destroyed the texture with every other
// object; only a live one is ours to destroy.
LowerResBlitTexture* ScreenManager::LiveLowerResBlitTexture() const
{
    if (m_LowerResBlitTexture == nullptr)
        return nullptr;
    ObjectRegistryLock lock;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr)
        return nullptr;
    InstanceIDToObjectMap::iterator it = map->find(m_LowerResBlitTextureID);
    return it != map->end() && it->value() == m_LowerResBlitTexture ? m_LowerResBlitTexture : nullptr;
}

ScreenManager::~ScreenManager()
{
    if (LowerResBlitTexture* texture = LiveLowerResBlitTexture())
        DestroySingleObject(texture);
    m_LowerResBlitTexture = nullptr;
}

void ScreenManager::SetRequestedResolution(int width, int height, int fullScreenMode, int refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreenMode = fullScreenMode;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::SetResolutionImmediate(int, int, int, int)
{
    return false;
}

bool ScreenManager::ApplyRequestedResolution()
{
    if (!CanApplyResolution())
        return false;
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreenMode == -1 && m_RequestedRefreshRate == -1)
        return false;
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int mode = m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode();
    const int rate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0;
    SetResolutionImmediate(width, height, mode, rate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreenMode = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::RequestCurrentResolution()
{
    const int width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    const int height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    const int mode = m_RequestedFullScreenMode != -1 ? m_RequestedFullScreenMode : GetFullScreenMode();
    const int rate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : 0;
    SetRequestedResolution(width, height, mode, rate);
}

void ScreenManager::SetCursorInsideWindow(bool inside)
{
    m_CursorInsideWindow = inside;
    SetCursorVisible(GetCursorVisible() && m_CursorLockState != 1);
}

void ScreenManager::SetIsOrientationEnabled(unsigned orientationBits, bool enabled)
{
    if (enabled)
        m_EnabledOrientations |= orientationBits;
    else
        m_EnabledOrientations &= ~orientationBits;
}

void ScreenManager::UpdateCursorInsideWindow()
{
    const InputManager::Point p = GetInputManager().mousePosition;
    const bool inside = p.x >= 0.0f && p.y >= 0.0f && p.x < float(GetWidth()) && p.y < float(GetHeight());
    SetCursorInsideWindow(inside);
}

void ScreenManager::SetCursorLockState(int state)
{
    m_CursorLockState = state;
    UpdateCursorLock();
}

void ScreenManager::SetCursorLockSuppressed(bool allowed, uint32_t mask)
{
    if (allowed)
        m_CursorLockSuppression &= ~mask;
    else
        m_CursorLockSuppression |= mask;
    UpdateCursorLock();
}

void ScreenManager::UpdateCursorLock()
{
    int effective;
    if (IsCursorLockManagedByPlatform())
    {
        // The platform keeps a lock it holds while nothing suppresses it.
        if (m_CursorLockSuppression == 0 && m_CursorLockState != 0)
            return;
        effective = 0;
    }
    else
        effective = m_CursorLockSuppression != 0 ? 0 : m_CursorLockState;
    if (effective == m_AppliedCursorLockState)
        return;
    m_AppliedCursorLockState = effective;
    ApplyCursorLock(effective);
}

void ScreenManager::InitOrientationsFromPlayerSettings()
{
    const PlayerSettings* loaded = GetPlayerSettingsPtr();
    if (loaded == nullptr)
        return;
    const PlayerSettings& settings = *loaded;
    SetIsOrientationEnabled(1u, settings.allowedAutorotateToPortrait);
    SetIsOrientationEnabled(2u, settings.allowedAutorotateToPortraitUpsideDown);
    SetIsOrientationEnabled(8u, settings.allowedAutorotateToLandscapeRight);
    SetIsOrientationEnabled(4u, settings.allowedAutorotateToLandscapeLeft);
}

void ScreenManager::RequestDefaultOrientation(int defaultOrientation)
{
    static const int kRequested[] = {1, 2, 4, 3};
    if (defaultOrientation >= 0 && defaultOrientation <= 3)
        RequestOrientation(kRequested[defaultOrientation]);
}

ScreenRect ScreenManager::GetDisplayRect(int displayIndex) const
{
    if (displayIndex == 0)
        return {0.0f, 0.0f, float(GetWidth()), float(GetHeight())};
    int width = 0, height = 0;
    if (s_ScreenDisplaySizeQuery != nullptr && s_ScreenDisplaySizeQuery(displayIndex, width, height))
        return {0.0f, 0.0f, float(width), float(height)};
    // A display the platform does not know has no area.
    return {};
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture()
{
    if (LiveLowerResBlitTexture() == nullptr)
    {
        // Before the object model is up (a start that failed early) there is
        // nothing to make it in.
        if (GetInstanceIDToObjectMap() == nullptr || LowerResBlitTexture::s_TypeRecord.runtimeTypeIndex == kRuntimeTypeIndexUnset)
            return nullptr;
        auto* texture = static_cast<LowerResBlitTexture*>(ProduceObjectOfClass<LowerResBlitTexture>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(texture);
        texture->Reset();
        texture->AwakeFromLoad(4);
        texture->SetHideFlags(61);
        m_LowerResBlitTexture = texture;
        m_LowerResBlitTextureID = texture->GetInstanceID();
    }
    return m_LowerResBlitTexture;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManagerInstance;
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManagerInstance;
}

void SetScreenManager(ScreenManager* manager)
{
    s_ScreenManagerInstance = manager;
}

void SetDisplaySizeQuery(DisplaySizeQuery query)
{
    s_ScreenDisplaySizeQuery = query;
}

void UpdateCursorInsideWindowStep()
{
    if (IsBatchModeActive())
        return;
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->UpdateCursorInsideWindow();
}
