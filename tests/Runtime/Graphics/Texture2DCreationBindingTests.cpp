// The 2D texture's creation from scripts by name: a made texture is woken,
// linked and coloured by its graphics format; a refused one is not linked.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// Calls the script-side texture creation through the internal call table and checks the native
// object behind the managed wrapper. A static initializer registers the texture class, and the
// test then installs a null device and permissive caps. Two accepted formats must give a linked
// texture with the right colour space; an oversized request must return 0, log an error and leave
// the wrapper empty.
void Texture2DCreationTestRegisterClasses(void*)
{
    RegisterTexture2DClass();
}
ZERUZ_STATIC_INITIALIZER(s_Texture2DCreationTestClasses, &Texture2DCreationTestRegisterClasses, nullptr, 100, nullptr);
} // namespace

TEST(Texture2DCreationBinding, CreatesLinksAndColoursOrRefusesUnlinked)
{
    RegisterAllInternalCalls();
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // A full copy, written back at the end so that other tests see the caps unchanged.
    const GraphicsCaps saved = GetGraphicsCaps();
    // The 6 x 4 textures below are not powers of two, so full support is switched on.
    GetGraphicsCaps().npotSupport = 2;
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0xFFFFFFFFu;

    // A throwaway texture whose wrapper yields the managed class. The class is still used after
    // the donor is destroyed.
    Texture2D* donor = Texture2D::CreateFromCode(0x20, kMemBaseObject);
    ScriptingClassPtr klass = ScriptingObjectGetClass(GetOrCreateScriptingWrapper(donor));
    DestroySingleObject(donor);
    auto& create = ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t, int32_t, int32_t, int32_t, void*), "ZeruzEngine.Texture2D::Internal_CreateImpl");

    struct Case
    {
        // Both formats are stored as RGBA32 and differ only in the colour space the texture
        // reports.
        int graphicsFormat;
        int colourSpace;
    };
    for (const Case& c : {Case{kFormatR8G8B8A8_SRGB, 1}, Case{kFormatR8G8B8A8_UNorm, 0}})
    {
        ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
        EXPECT_EQ(create(wrapper, 6, 4, c.graphicsFormat, 0, nullptr), 1);
        Texture2D* made = static_cast<Texture2D*>(GetCachedPtrFromScriptingWrapper(wrapper));
        // Fatal on failure, since the lines below dereference the pointer.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetDataWidth(), 6);
        EXPECT_EQ(made->GetDataHeight(), 4);
        EXPECT_EQ(made->GetStoredTextureFormat(), int(kTexFormatRGBA32));
        EXPECT_EQ(made->GetColorSpace(), c.colourSpace);
        DestroySingleObject(made);
    }

    {
        LogCapture capture;
        ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
        EXPECT_EQ(create(wrapper, 20000, 4, kFormatR8G8B8A8_UNorm, 0, nullptr), 0);
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
        ASSERT_FALSE(LogCapture::Entries().empty());
        EXPECT_EQ(LogCapture::Entries().back().message, "Texture has out of range width / height");
    }
    GetGraphicsCaps() = saved;
    // The device is a local variable, so both global pointers are cleared before it goes out of
    // scope.
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
