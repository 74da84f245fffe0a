// The engine's view of the screen: requested and current resolution, the
// full-screen mode, orientation requests and enabled orientations, the
// cursor's visibility and lock state, and the safe area.  A platform layer
// derives from it and answers what only it knows (the size above all).  Main
// thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "Runtime/Graphics/Texture.h"

struct ScreenResolution
{
    int width = 0;
    int height = 0;
    int refreshRate = 0;
};

struct ScreenRect
{
    float x = 0, y = 0, width = 0, height = 0;
};

// A texture that owns no storage: its id names the display's colour surface
// once the platform layer publishes it there.
class LowerResBlitTexture : public Texture
{
    ZERUZ_OBJECT_TYPE(LowerResBlitTexture)
public:
    explicit LowerResBlitTexture(MemLabelId label) : Texture(label) {}
    // The id's resource entry goes with the texture.
    void CleanupBeforeDestroy() override;
    void ApplySettings() override {}
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetDataDepth() const override { return 1; }
    TextureDimension GetDimension() const override { return kTexDim2D; }
    bool IsReadable() const override { return true; }
    void UnloadFromGfxDevice(bool) override {}
    void UploadToGfxDevice() override {}
    bool ExtractImage(ImageReference&, int, bool, int) const override { return false; }

    void SetDataSize(int width, int height) { m_Width = width, m_Height = height; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
void RegisterLowerResBlitTextureClass();

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    virtual void SetRequestedResolution(int width, int height, int fullScreenMode, int refreshRate);
    virtual bool ApplyRequestedResolution();
    virtual bool CanApplyResolution() { return true; }
    virtual bool SetResolutionImmediate(int width, int height, int fullScreenMode, int refreshRate);
    virtual void ResolutionChangedHook() {}
    virtual void GetResolutions(std::vector<ScreenResolution>& resolutions) { resolutions.clear(); }
    virtual ScreenResolution GetCurrentResolutionPacked() { return GetCurrentResolution(); }
    virtual ScreenResolution GetCurrentResolution() const { return {GetWidth(), GetHeight(), 0}; }
    virtual bool GetCursorVisible() const { return true; }
    virtual void SetCursorVisible(bool visible) { (void)visible; }
    virtual void CursorHook() {}
    virtual bool IsCursorLockManagedByPlatform() const { return false; }
    virtual bool AllowsCursorLock() const { return true; }
    virtual void CursorUpdateHook() {}
    virtual int GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int timeout) { (void)timeout; }
    virtual bool GetCursorInsideWindow() const { return m_CursorInsideWindow; }
    virtual void SetCursorInsideWindow(bool inside);
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    virtual ScreenRect GetSafeArea() const { return {0.0f, 0.0f, float(GetWidth()), float(GetHeight())}; }
    virtual void GetResolutionsForDisplay(std::vector<ScreenResolution>& resolutions) { resolutions.clear(); }
    virtual void RequestCurrentResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool IsFullScreen() const { return m_FullScreenMode >= -1 && m_FullScreenMode <= 2; }
    virtual int GetFullScreenMode() const { return m_FullScreenMode; }
    virtual int GetMonitorQuery() const { return 0; }
    virtual int GetDisplayQuery() const { return 0; }
    virtual void RequestOrientation(int orientation) { m_RequestedOrientation = orientation; }
    virtual int GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int orientation) { m_ScreenOrientation = orientation; }
    virtual void SetIsOrientationEnabled(unsigned orientationBits, bool enabled);
    virtual void ApplyCursorLock(int state) { (void)state; }

    int GetRequestedWidth() const { return m_RequestedWidth; }
    int GetRequestedHeight() const { return m_RequestedHeight; }
    int GetRequestedFullScreenMode() const { return m_RequestedFullScreenMode; }
    int GetRequestedRefreshRate() const { return m_RequestedRefreshRate; }
    int GetRequestedOrientationValue() const { return m_RequestedOrientation; }
    unsigned GetEnabledOrientations() const { return m_EnabledOrientations; }

    // Reads the input manager's mouse position against the screen size.
    void UpdateCursorInsideWindow();
    void SetCursorLockState(int state);
    int GetCursorLockState() const { return m_CursorLockState; }
    int GetAppliedCursorLockState() const { return m_AppliedCursorLockState; }
    void SetCursorLockSuppressed(bool allowed, uint32_t mask);
    // The four autorotation switches of the loaded player settings.
    void InitOrientationsFromPlayerSettings();
    void RequestDefaultOrientation(int defaultOrientation);
    ScreenRect GetDisplayRect(int displayIndex) const;
    // Made on first request, kept until the manager goes; null while the
    // object model is not up.
    LowerResBlitTexture* GetLowerResBlitTexture();
    bool HasLowerResBlitTexture() const { return LiveLowerResBlitTexture() != nullptr; }

protected:
    int m_RequestedWidth = -1;
    int m_RequestedHeight = -1;
    int m_RequestedFullScreenMode = -1;
    int m_RequestedRefreshRate = -1;
    int m_CursorLockState = 0;
    int m_AppliedCursorLockState = 0;
    uint32_t m_CursorLockSuppression = 0;
    bool m_CursorVisible = true;
    bool m_CursorInsideWindow = false;
    int m_FullScreenMode = -1;
    unsigned m_EnabledOrientations = 0;
    int m_ScreenOrientation = 1;
    int m_RequestedOrientation = 0;
    LowerResBlitTexture* m_LowerResBlitTexture = nullptr;
    int32_t m_LowerResBlitTextureID = 0;

private:
    void UpdateCursorLock();
    LowerResBlitTexture* LiveLowerResBlitTexture() const;
};

// The process-wide instance: null before start-up made one and after
// shut-down.  The manager set here is owned by its maker.
ScreenManager* GetScreenManagerPtr();
ScreenManager& GetScreenManager();
void SetScreenManager(ScreenManager* manager);

// The rendering size of a display other than the main one, answered by the
// platform layer; false for a display that is out of range or not connected.
using DisplaySizeQuery = bool (*)(int displayIndex, int& width, int& height);
void SetDisplaySizeQuery(DisplaySizeQuery query);

// The player-loop step that keeps the cursor-inside flag current; nothing
// in batch mode.
void UpdateCursorInsideWindowStep();
