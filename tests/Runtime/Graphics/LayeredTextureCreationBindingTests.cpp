// The cube map, volume and array textures' creation from scripts by name:
// each made texture is shaped by its arguments, coloured by its graphics
// format, linked to its wrapper and woken; a refused one stays unlinked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Runtime/Export/BindingFrame.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/InternalCall.h"
#include "tests/Runtime/Mono/MonoTestSupport.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace
{
// Producing a texture by its type and creating one from a script call both depend on the class
// being registered, so these four are registered here rather than left to the test body.
void LayeredCreationTestRegisterClasses(void*)
{
    RegisterCubemapClass();
    RegisterTexture3DClass();
    RegisterTexture2DArrayClass();
    RegisterCubemapArrayClass();
}
ZERUZ_STATIC_INITIALIZER(s_LayeredCreationTestClasses, &LayeredCreationTestRegisterClasses, nullptr, 100, nullptr);

// The managed class of T's wrappers, taken from a throwaway object.
template<class T>
ScriptingClassPtr LayeredCreationWrapperClass()
{
    // The donor is made, given an instance ID and reset before its wrapper is asked for. The class
    // pointer read from the wrapper describes the type and not this object, so it can still be
    // used once the donor is destroyed.
    T* donor = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
    Object::AllocateAndAssignInstanceID(donor);
    donor->Reset();
    ScriptingClassPtr klass = ScriptingObjectGetClass(GetOrCreateScriptingWrapper(donor));
    DestroySingleObject(donor);
    return klass;
}
} // namespace

TEST(LayeredTextureCreationBinding, EachKindIsMadeShapedColouredAndLinkedOrRefusedUnlinked)
{
    RegisterAllInternalCalls();
    GfxDeviceNull device;
    SetRealGfxDevice(&device);
    SetGfxDevice(&device);
    // A copy by value, not a reference: the lines below write to the live capabilities, and this
    // copy is what puts them back at the end.
    const GraphicsCaps saved = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.npotSupport = 2;
    caps.has3DAndArrayTextures = true;
    caps.hasCubeArrayTextures = true;
    caps.maxTextureSize = 4096;
    caps.maxCubeMapSize = 4096;
    caps.maxTextureArraySlices = 64;
    // With each usage mask full, no format is turned down for lack of support, which leaves the
    // size limits as the reason for a refusal.
    for (uint32_t& usage : caps.formatUsage)
        usage = 0xFFFFFFFFu;

    // The signature given here must match the registered function's parameters, because the call
    // is made through it with raw integers and pointers.
    auto& cube = ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t, int32_t, int32_t, void*), "ZeruzEngine.Cubemap::Internal_CreateImpl");
    auto& volume = ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.Texture3D::Internal_CreateImpl");
    auto& array = ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.Texture2DArray::Internal_CreateImpl");
    auto& cubeArray = ZERUZ_INTERNAL_CALL(int32_t(void*, int32_t, int32_t, int32_t, int32_t), "ZeruzEngine.CubemapArray::Internal_CreateImpl");

    struct Case
    {
        const char* name;
        ScriptingClassPtr klass;
        // (wrapper, graphics format, scale of the width): a scale of 4000 is
        // beyond every kind's size limit.
        std::function<int32_t(ScriptingObjectPtr, int, int)> create;
        int width, height, elements, mips;
    };
    // The expected shapes follow from the arguments. The 8x4x2 volume with mips has levels of 8,
    // 4, 2 and 1 along its longest side, so 4. The cube array of 2 cubes has 2 x 6 = 12 faces, and
    // its side of 4 gives 3 levels.
    const Case cases[] = {
        {"cube map", LayeredCreationWrapperClass<Cubemap>(), [&](ScriptingObjectPtr w, int f, int k) { return cube(w, 8 * k, f, 0, nullptr); }, 8, 8,
         6, 1},
        {"volume", LayeredCreationWrapperClass<Texture3D>(), [&](ScriptingObjectPtr w, int f, int k) { return volume(w, 8 * k, 4, 2, f, 1); }, 8, 4,
         2, 4},
        {"array", LayeredCreationWrapperClass<Texture2DArray>(), [&](ScriptingObjectPtr w, int f, int k) { return array(w, 4 * k, 8, 3, f, 0); },
         4, 8, 3, 1},
        {"cube array", LayeredCreationWrapperClass<CubemapArray>(), [&](ScriptingObjectPtr w, int f, int k) { return cubeArray(w, 4 * k, 2, f, 1); },
         4, 4, 12, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both graphics formats end up as the same RGBA32 texture format, so the colour space is
        // the one property that tells the two results apart.
        for (const int format : {int(kFormatR8G8B8A8_SRGB), int(kFormatR8G8B8A8_UNorm)})
        {
            ScriptingObjectPtr wrapper = ScriptingObjectNew(c.klass);
            ASSERT_EQ(c.create(wrapper, format, 1), 1);
            // The native object is reached through the wrapper's own pointer, which proves the
            // link as well as the creation.
            Texture* made = static_cast<Texture*>(GetCachedPtrFromScriptingWrapper(wrapper));
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->GetDataWidth(), c.width);
            EXPECT_EQ(made->GetDataHeight(), c.height);
            EXPECT_EQ(made->GetDataDepth(), c.elements);
            EXPECT_EQ(made->GetMipmapCount(), c.mips);
            EXPECT_EQ(made->GetTextureFormat(), kTexFormatRGBA32);
            EXPECT_EQ(made->GetColorSpace(), format == int(kFormatR8G8B8A8_SRGB) ? 1 : 0);
            DestroySingleObject(made);
        }
    }

    // A refused texture leaves its wrapper empty.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture capture;
        ScriptingObjectPtr wrapper = ScriptingObjectNew(c.klass);
        // A scale of 4000 asks for a width of 32000 or 16000, well past the limit of 4096 set
        // above.
        EXPECT_EQ(c.create(wrapper, int(kFormatR8G8B8A8_UNorm), 4000), 0);
        EXPECT_EQ(GetCachedPtrFromScriptingWrapper(wrapper), nullptr);
        EXPECT_FALSE(LogCapture::Entries().empty());
    }
    // The device is a local of this test, so both global pointers to it must be cleared before it
    // goes out of scope.
    GetGraphicsCaps() = saved;
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
}
