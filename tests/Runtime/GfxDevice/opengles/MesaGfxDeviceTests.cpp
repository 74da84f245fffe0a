// The shared Mesa device fixture: what it installs while it holds the device,
// and that it leaves the process as it found it for the next test.
#include "MesaGfxDevice.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/GfxDeviceStats.h"
#include "Runtime/Shaders/Material.h"

#include <gtest/gtest.h>

namespace
{
// Reads the process-wide state first, checks what Create replaced, then compares again after an
// explicit Destroy while the fixture object is still in scope.
TEST(MesaGfxDeviceFixture, InstallsTheDeviceWithItsHooksAndPutsEverythingBack)
{
    // Taken before Create, since making the device overwrites the global capabilities.
    const int levelBefore = GetGraphicsCaps().gles.level;
    // With no store active, the process-wide one serves.
    const BuiltinValueStore* fallback = &GetBuiltinValueStore();
    const MaterialTextureQuery materialTexturesBefore = GetMaterialTextureQuery();
    const ComputeTextureQuery computeTexturesBefore = GetComputeTextureQuery();
    {
        MesaGfxDevice gles;
        // A fatal assertion inside Create only returns from Create; the wrapper is what stops this
        // test from going on with a null device.
        ASSERT_NO_FATAL_FAILURE(gles.Create({.jobWorkers = 2}));
        EXPECT_EQ(PeekGfxDevice(), gles.Device());
        EXPECT_EQ(PeekRealGfxDevice(), gles.Device());
        EXPECT_NE(GetGlesPlatformHooks().eaglContext, nullptr);
        EXPECT_NE(GetGfxDeviceShellHooks().selectedRenderingAPI, nullptr);
        EXPECT_TRUE(JobQueueExists());
        EXPECT_EQ(&GetBuiltinValueStore(), &gles.Device()->GetBuiltinValues()) << "passes read the device's built-in values, as in the player";
        EXPECT_EQ(GetGraphicsCaps().gles.level, 2) << "the device fills the capabilities: ES 3";
        // Without these a material's or a kernel's texture binds its
        // instance id as its device name: a draw samples nothing.
        EXPECT_NE(GetMaterialTextureQuery(), nullptr) << "materials bind their textures' device names, as in the player";
        EXPECT_NE(GetComputeTextureQuery(), nullptr) << "kernels bind their textures' device names";
        // The device object must start on a 64-byte boundary, so its address leaves no remainder.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(gles.Device()) % 64, 0u);
        // The check of the owning allocator is made only when the manager is not running on malloc
        // alone.
        if (!GetMemoryManager().IsMallocOnly())
        {
            EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemGfxDevice)->Contains(gles.Device())) << "graphics-device memory";
        }
        // Guards the last level check below: had the level been 2 already, that check would pass
        // even if Destroy restored nothing.
        ASSERT_NE(levelBefore, 2);
        gles.Destroy();
        // Without currentOnly, Destroy clears both device pointers instead of bringing back
        // earlier ones.
        EXPECT_EQ(PeekGfxDevice(), nullptr);
        EXPECT_EQ(PeekRealGfxDevice(), nullptr);
        EXPECT_EQ(GetGlesPlatformHooks().eaglContext, nullptr);
        EXPECT_EQ(GetGfxDeviceShellHooks().selectedRenderingAPI, nullptr);
        EXPECT_FALSE(JobQueueExists());
        EXPECT_EQ(&GetBuiltinValueStore(), fallback);
        EXPECT_EQ(GetMaterialTextureQuery(), materialTexturesBefore);
        EXPECT_EQ(GetComputeTextureQuery(), computeTexturesBefore);
        EXPECT_EQ(GetGraphicsCaps().gles.level, levelBefore);
        // A second Destroy, as the destructor makes, changes nothing.
        GfxDeviceNull other;
        // Destroy returns at once when m_Created is false. A second run that did its work again
        // could clear the current device, and this stand-alone null device would reveal it.
        SetGfxDevice(&other);
        gles.Destroy();
        EXPECT_EQ(PeekGfxDevice(), &other);
        // Cleared before `other` leaves the scope, so the current device pointer does not dangle.
        SetGfxDevice(nullptr);
    }
}

// Uses a null device as both the real and the current one, so that a changed pointer can be told
// from one left alone.
TEST(MesaGfxDeviceFixture, CurrentOnlyLeavesTheRealDeviceAndPutsTheCurrentOneBack)
{
    // Declared ahead of the fixture so that it is destroyed after it; Destroy hands this device
    // and its store back as the active ones.
    GfxDeviceNull null;
    SetRealGfxDevice(&null);
    SetGfxDevice(&null);
    // With a store active, Create remembers that store. With none active it would remember null,
    // and the check on the store after Destroy would only cover the fallback.
    SetActiveBuiltinValueStore(&null.GetBuiltinValues());
    MesaGfxDevice gles;
    ASSERT_NO_FATAL_FAILURE(gles.Create({.currentOnly = true}));
    EXPECT_EQ(PeekGfxDevice(), gles.Device());
    EXPECT_EQ(PeekRealGfxDevice(), &null);
    EXPECT_EQ(&GetBuiltinValueStore(), &gles.Device()->GetBuiltinValues());
    gles.Destroy();
    EXPECT_EQ(PeekGfxDevice(), &null);
    EXPECT_EQ(PeekRealGfxDevice(), &null);
    EXPECT_EQ(&GetBuiltinValueStore(), &null.GetBuiltinValues()) << "the store active before is active again";
    // The three globals still point into the local null device, so they are emptied before it goes
    // out of scope.
    SetActiveBuiltinValueStore(nullptr);
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
}  // namespace
