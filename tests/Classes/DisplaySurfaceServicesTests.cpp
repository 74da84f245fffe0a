// The engine's answers for display surfaces: the settings a surface is built
// with, texture entries in the resource table, the back buffer's texel
// scale, and memoryless attachments.
#include "Classes/DisplaySurface.h"
#include "Classes/Zeruz/DisplaySurfaceServices.h"
#include "Classes/ZeruzAppController.h"
#include "Runtime/BaseClasses/GameManagers.h"
#include "Runtime/Camera/RenderUtilities/MemorylessDepth.h"
#include "Runtime/GfxDevice/ResourceIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Utilities/LogMessageOnce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Checks the answers a display surface gets from process-wide state: quality and player settings,
// graphics caps, the resource table and the log callback. The settings tests write through the
// references those getters return, query the services, then write the saved values back. The
// surface tests create or refresh a surface or back buffer record and look its id up in the
// resource table. The last test records log messages while render target attachments are adjusted.
// Since this state outlives a test, the restoring lines at the end of a body must still run when a
// check fails, so checks made while settings are altered use EXPECT, not ASSERT.
TEST(DisplaySurfaceServices, AntiAliasingBecomesASampleCountAndTheGamutListFallsBackToSrgb)
{
    const QualitySettings savedQuality = GetQualitySettings();
    const PlayerSettings savedPlayer = GetPlayerSettings();
    // The count stays within 1 to 4: -3 and 0 give 1, 8 gives 4, and 5, which is no power of two,
    // also gives 4.
    for (auto [setting, samples] : std::vector<std::pair<int, int>>{{8, 4}, {0, 1}, {-3, 1}, {2, 2}, {4, 4}, {5, 4}})
    {
        GetQualitySettings().antiAliasing = setting;
        EXPECT_EQ(GetSurfaceAntiAliasing(1), samples) << setting;
    }
    // Without wide-colour rendering the list (3, 0) gives sRGB.
    GetPlayerSettings().colorGamuts = {3, 0};
    EXPECT_FALSE(IsWideColorSupported());
    EXPECT_EQ(GetActiveColorGamut(), 0);
    EXPECT_FALSE(IsWideColorActive());
    EXPECT_TRUE(IsColorGamutSupported(0));
    EXPECT_FALSE(IsColorGamutSupported(3));
    // An empty list must give 0 as well, so the fallback does not depend on 0 being listed.
    GetPlayerSettings().colorGamuts = {};
    EXPECT_EQ(GetActiveColorGamut(), 0);
    GetPlayerSettings().activeColorSpace = 1;
    EXPECT_TRUE(IsLinearColorSpace());
    GetQualitySettings() = savedQuality;
    GetPlayerSettings() = savedPlayer;
}

// A display's depth is memoryless by the player setting, only where the
// device has memoryless storage; the automatic mode stops after a grab
// needed the depth and starts again at the next scene unload.
TEST(DisplaySurfaceServices, MemorylessDepthFollowsTheSettingTheDeviceAndTheGrabs)
{
    const PlayerSettings savedPlayer = GetPlayerSettings();
    const bool savedStorage = GetGraphicsCaps().metal.memorylessStorage;
    // Starts from a cleared grab flag, whatever ran earlier in the process.
    ReleaseMemorylessDepthFlag();
    const struct
    {
        int mode;
        bool storage, grabbed, memoryless;
    } cases[] = {
        {0, true, false, false}, {1, true, false, true},  {1, false, false, false}, {2, true, false, true},
        {2, false, false, false}, {2, true, true, false}, {1, true, true, true},
    };
    for (const auto& c : cases)
    {
        GetPlayerSettings().framebufferDepthMemorylessMode = c.mode;
        GetGraphicsCaps().metal.memorylessStorage = c.storage;
        if (c.grabbed)
            ForbidMemorylessDepth();
        EXPECT_EQ(UseMemorylessDepth(), c.memoryless) << "mode " << c.mode << " storage " << c.storage << " grabbed " << c.grabbed;
        // Clears the grab made by this row, so that neither the next row nor a later test inherits
        // it.
        ReleaseMemorylessDepthFlag();
    }
    GetGraphicsCaps().metal.memorylessStorage = savedStorage;
    GetPlayerSettings() = savedPlayer;
}

TEST(DisplaySurfaceServices, TexturedSurfacesKeepOneResourceEntryUntilTheyLoseTheirStorage)
{
    RenderSurfaceSize size;
    size.width = 64;
    size.height = 32;
    // A null first argument makes a new surface; passing an existing one, as below, reuses it. The
    // surface here wraps texture name 7.
    auto* s = static_cast<GLESRenderSurface*>(CreateExternalSurfaceGLES(nullptr, true, 7, 0, 0, size));
    ASSERT_NE(s->resourceId, 0u);
    // Kept apart from the surface, because its own id becomes 0 later and the table must still be
    // searched for the old one.
    const uint32_t id = s->resourceId;
    auto* entry = static_cast<GLESTextureEntry*>(GetResourceIdMap().GetResource(id));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, 7u);
    EXPECT_EQ(entry->target, 0x0DE1u);  // a two-dimensional texture
    // Refreshed in place: the same id now names the new texture.
    CreateExternalSurfaceGLES(s, true, 9, 0, 0, size);
    EXPECT_EQ(s->resourceId, id);
    // Read through the pointer fetched before the refresh, which shows the entry itself was
    // updated, not replaced.
    EXPECT_EQ(entry->name, 9u);
    // A surface made storage-less drops its entry.
    CreateDummySurface(s, true, size);
    EXPECT_EQ(s->resourceId, 0u);
    EXPECT_EQ(GetResourceIdMap().GetResource(id), nullptr);
    EXPECT_EQ(s->flags, kSurfaceFlagNoStorage);
    DestroyRenderSurface(s);

    // A renderbuffer surface has no texture entry.
    RenderSurfaceBase* rb = CreateExternalSurfaceGLES(nullptr, false, 0, 5, 0, size);
    EXPECT_EQ(static_cast<GLESRenderSurface*>(rb)->resourceId, 0u);
    DestroyRenderSurface(rb);
    DestroyRenderSurface(nullptr);
}

TEST(DisplaySurfaceServices, BackBufferTexelScaleFlipsOnMetalAndTheTextureIsRegistered)
{
    int texture = 0;
    BackbufferTexture record;
    // The record's id must be set first, as the texture is registered under it.
    record.resourceId = 4242;
    SetBackbufferSurfaceSize(record, apiMetal, &texture, 640, 480);
    EXPECT_EQ(record.width, 640);
    // The scale is one over the size: 1/640 = 0.0015625 across and 1/480 = 0.00208333 down, the
    // latter negative on Metal.
    EXPECT_FLOAT_EQ(record.texelScale[0], 0.0015625f);
    EXPECT_FLOAT_EQ(record.texelScale[1], -0.00208333333f);
    EXPECT_EQ(GetResourceIdMap().GetResource(4242), &texture);
    SetBackbufferSurfaceSize(record, apiOpenGLES3, &texture, 640, 480);
    EXPECT_FLOAT_EQ(record.texelScale[1], 0.00208333333f);
    // The table holds the address of a local variable, so the entry is emptied before that
    // variable goes out of scope.
    GetResourceIdMap().UpdateResource(4242, nullptr);
}

std::vector<std::string> g_Logged;

bool Capture(const LogEntry& entry)
{
    g_Logged.emplace_back(entry.message);
    return false;
}

TEST(DisplaySurfaceServices, MemorylessAttachmentsDropTheirLoadsAndStoresWithOneMessageEach)
{
    // The once-only memory is made by its static initialiser.
    ExecuteStaticInitializers();
    // A message already logged once in this process would otherwise be held back and missing from
    // the list.
    ClearLogMessageOnceCache();
    g_Logged.clear();
    SetLogEntryCallback(&Capture);
    RenderSurfaceBase memoryless, plain;
    memoryless.flags = kSurfaceFlagMemoryless;
    // The second round starts with fresh attachments and has its actions changed again, but must
    // add no message.
    for (int round = 0; round < 2; ++round)
    {
        RenderTargetAttachment colour[2];
        colour[0].surface = &memoryless;
        colour[1].surface = &plain;
        RenderTargetAttachment depth;
        depth.surface = &memoryless;
        // The depth store action already has the value it would be given, so no fourth message is
        // expected for it.
        depth.storeAction = 3;
        DisableMemorylessActions(colour, 2, &depth);
        EXPECT_EQ(colour[0].loadAction, 2);
        EXPECT_EQ(colour[0].storeAction, 3);
        EXPECT_EQ(colour[1].loadAction, 0) << "an ordinary surface keeps its actions";
        EXPECT_EQ(colour[1].storeAction, 0);
        EXPECT_EQ(depth.loadAction, 2);
        EXPECT_EQ(depth.storeAction, 3);
    }
    SetLogEntryCallback(nullptr);
    ExecuteStaticCleanups();
    const std::vector<std::string> expected = {"Ignoring color surface load action as it is memoryless",
                                               "Ignoring color surface store action as it is memoryless",
                                               "Ignoring depth surface load action as it is memoryless"};
    EXPECT_EQ(g_Logged, expected);
}
}
