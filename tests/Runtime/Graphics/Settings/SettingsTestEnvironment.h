// The object model with the texture, quality, lightmap and screen classes,
// a preferences sandbox in a temporary folder, and a null device that keeps
// the uploads and sampler states reaching it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/foundation/Foundation.h"
#include "tests/support/TempDir.h"

namespace settingstest
{
// Runs settings tests against a null graphics device that notes sampler and upload calls after
// passing them to its base. The fixture installs that device as both the real and the current one,
// points preferences at a temporary folder and opens up the graphics caps. Objects made through
// the fixture are destroyed in TearDown, before the device is removed and the saved caps return.
class SettingsRecordingDevice : public GfxDeviceNull
{
public:
    void SetTextureParams(TextureID texture, const TextureSamplerParams& params) override
    {
        GfxDeviceNull::SetTextureParams(texture, params);
        samplers.push_back({texture.m_ID, params});
    }
    void UploadTexture2D(TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount,
                         uint32_t uploadFlags) override
    {
        GfxDeviceNull::UploadTexture2D(texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags);
        // Only the ID is kept, so the pixel data need not outlive the call.
        uploads.push_back(texture.m_ID);
    }
    struct Sampler
    {
        uint32_t id;
        TextureSamplerParams params;
    };
    std::vector<Sampler> samplers;
    std::vector<uint32_t> uploads;
};

// The messages logged while it lives.
class SettingsLogCapture
{
public:
    // One capture may live at a time: the callback finds it through a single static pointer, and
    // the destructor removes the callback altogether.
    SettingsLogCapture() { s_Active = this, SetLogEntryCallback(&Capture); }
    ~SettingsLogCapture() { SetLogEntryCallback(nullptr), s_Active = nullptr; }
    std::vector<std::string> lines;

private:
    static bool Capture(const LogEntry& entry)
    {
        if (s_Active != nullptr)
            s_Active->lines.push_back(entry.message);
        return true;
    }
    static inline SettingsLogCapture* s_Active = nullptr;
};

class SettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("ZERUZ_SANDBOX_ROOT", m_Dir.File("sandbox").c_str(), 1);
        // The sandbox variable has to be set before the folders are installed and the defaults
        // reset.
        foundation::InstallStandardFolders();
        foundation::ResetStandardUserDefaults();
        // Saved by value, because the reference taken next edits the shared caps in place.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.npotSupport = 2;
        caps.maxTextureSize = 16384;
        for (uint32_t& usage : caps.formatUsage)
            usage = 0xFFFFFFFFu;
        SetRealGfxDevice(&m_Device);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // Objects go first, while the device they may have used is still installed.
        for (Object* o : m_Objects)
            DestroySingleObject(o);
        // These texture settings are static and would otherwise carry over into the next test.
        Texture::SetMasterTextureLimit(0, false);
        Texture::SetAnisoLimits(1, 16);
        Texture::SetAnisotropicFilteringMode(1, true);
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
        foundation::ResetStandardUserDefaults();
        ::unsetenv("ZERUZ_SANDBOX_ROOT");
    }
    // The fixture owns the result and destroys it in TearDown.
    template<class T>
    T* MakeObject()
    {
        auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Objects.push_back(o);
        return o;
    }
    // Call this for an object the test destroys itself, or TearDown would destroy it a second
    // time. Nothing is destroyed here, and an unknown pointer is ignored.
    void Forget(Object* o)
    {
        for (size_t i = 0; i < m_Objects.size(); ++i)
            if (m_Objects[i] == o)
                m_Objects.erase(m_Objects.begin() + long(i));
    }

    zeruz_test::TempDir m_Dir;
    SettingsRecordingDevice m_Device;
    GraphicsCaps m_SavedCaps;
    std::vector<Object*> m_Objects;
};
} // namespace settingstest
