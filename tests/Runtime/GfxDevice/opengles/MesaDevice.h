// A device on a real ES 3 context of Mesa's software rasteriser: the table
// loaded while the recorder records (so every entry is wrapped), the
// capabilities and the translation filled as device creation does.
#pragma once
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GlesCaps.h"
#include "Runtime/GfxDevice/opengles/GlesExtensions.h"
#include "Runtime/GfxDevice/opengles/GlesFunctionTable.h"
#include "Runtime/GfxDevice/opengles/GlesState.h"
#include "Runtime/GfxDevice/opengles/GlesTranslation.h"
#include "Runtime/Logging/LogAssert.h"
#include "platform/gl/EAGLContext.h"
#include "platform/gl/GLESCallRecorder.h"
#include "tests/Runtime/GfxDevice/opengles/LoadGlesTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// SetUp makes the context current before CreateDevice, because the table can only be loaded on a
// current context. A test that edits m_Caps must call Retranslate before the change shows in the
// translation, and it brackets the calls it wants to inspect with Record and Calls.
class MesaDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IsEGLAvailable()) << "EGL with Mesa's surfaceless platform is needed";
        m_Context = CreateEAGLContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(m_Context, nullptr);
        ASSERT_TRUE(SetCurrentEAGLContext(m_Context));
        CreateDevice(2);
    }
    void TearDown() override
    {
        // The callback was registered with this fixture as its user pointer, so it has to go
        // before the object does; a later log entry would otherwise write into a destroyed vector.
        if (m_LogRegistered)
            UnregisterLogCallback(&CollectLog, this);
        // Recording is still on here when a test called Record without Calls, or when the
        // assertion in CreateDevice returned ahead of its own stop.
        if (IsGLESCallRecording())
            StopGLESCallRecording();
        ClearGlExtensionBits();
        SetCurrentEAGLContext(nullptr);
    }

    void CreateDevice(int level)
    {
        // LoadGlesTable takes m_Level by reference, so after the load it may differ from the
        // argument.
        m_Level = level;
        StartGLESCallRecording();
        ASSERT_TRUE(LoadGlesTable(m_Table, m_Extensions, m_Caps, m_Level));
        ResetGlState(m_Table);
        // The calls made by the load and the state reset are returned here and dropped.
        StopGLESCallRecording();
    }

    // Refills the translation after a test changed capability flags.
    void Retranslate(int level) { m_Table.CreateTranslation(m_Caps, level); }

    void Record() { StartGLESCallRecording(); }
    std::vector<std::string> Calls() { return StopGLESCallRecording(); }

    // The recorded calls whose text starts with `prefix`.
    static std::vector<std::string> Only(const std::vector<std::string>& calls, const std::string& prefix)
    {
        std::vector<std::string> out;
        // rfind with position 0 can match only at the start of the text, so "glBind" keeps
        // "glBindBuffer" but not a call that merely contains it. An empty prefix keeps every call.
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    // Messages are gathered only from this call on, so what SetUp logged is not in m_Errors or
    // m_Warnings.
    void CollectErrors()
    {
        m_LogRegistered = RegisterLogCallback(&CollectLog, this);
    }

    GLenum GlError() { return m_Table.glGetError(); }

    // Static because the log takes a plain function; `self` is the fixture passed at registration.
    // Types other than error and warning are ignored.
    static void CollectLog(const LogEntry& entry, LogType type, bool, void* self)
    {
        if (type == LogType_Error)
            static_cast<MesaDevice*>(self)->m_Errors.push_back(entry.message);
        else if (type == LogType_Warning)
            static_cast<MesaDevice*>(self)->m_Warnings.push_back(entry.message);
    }

    std::shared_ptr<EAGLContext> m_Context;
    GlesFunctionTable m_Table;
    GlExtensionList m_Extensions;
    GraphicsCaps m_Caps;
    int m_Level = 0;
    bool m_LogRegistered = false;
    std::vector<std::string> m_Errors;
    std::vector<std::string> m_Warnings;
};
