// The GLES device on Mesa made while the GL call recorder records (so that
// its calls can be recorded later), with the textures and surfaces a test
// makes released before the device goes.
#pragma once
#include "MesaGfxDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/GLESCallRecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GlesRecordedDevice : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(m_Mesa.Create({.recordCreation = true}));
        m_Device = m_Mesa.Device();
    }
    void TearDown() override
    {
        if (IsGLESCallRecording())
            StopGLESCallRecording();
        SetConsolePrintCallback(nullptr);
        for (RenderSurfaceBase* s : m_Surfaces)
            m_Device->DestroyRenderSurface(&s);
        for (TextureID t : m_Textures)
            m_Device->DeleteTexture(t);
        m_Mesa.Destroy();
    }
    TextureID NewTexture()
    {
        m_Textures.push_back(AllocateTextureID());
        return m_Textures.back();
    }
    // The recorded calls to one entry point.
    static std::vector<std::string> CallsNamed(const std::vector<std::string>& calls, const std::string& name)
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, name.size() + 1, name + "(") == 0)
                out.push_back(c);
        return out;
    }

    MesaGfxDevice m_Mesa;
    GfxDeviceGLES* m_Device = nullptr;
    std::vector<RenderSurfaceBase*> m_Surfaces;
    std::vector<TextureID> m_Textures;
};
