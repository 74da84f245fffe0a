// Texture copies on the null device: argument checks and their messages,
// the readable CPU copies, and the device calls each form issues.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Graphics/CopyTexture.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tests/Runtime/Graphics/RenderTextureTestSupport.h"

using namespace rendertexturetest;

namespace
{
// Type registration for the whole test program: gtest runs SetUp once before the first test and
// TearDown once after the last. Teardown goes in reverse, closing the object model before the
// static cleanups run.
class CopyTextureEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        ExecuteStaticInitializers();
        RegisterCoreModuleTypes();
        RegisterTexture2DClass();
        RegisterCubemapClass();
        RegisterTexture3DClass();
        RegisterTexture2DArrayClass();
        RegisterRenderTextureClass();
        RegisterPlayerSettingsClass();
        // All registrations come before InitializeObjectModel. This one is spelled out by hand: it
        // gives NamedObject as the base class, plus the factory function and object size for the
        // type.
        RegisterObjectClass(&RendererStandIn::s_TypeRecord, {"Renderer", "", 25, TypeOf<NamedObject>(), false, false},
                            &ProduceObjectOfClass<RendererStandIn>, sizeof(RendererStandIn), "Core");
        InitializeObjectModel();
    }
    void TearDown() override
    {
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
// Initialising this constant is what adds the environment, ahead of RUN_ALL_TESTS. gtest takes
// ownership of the object, so nothing here may delete it.
const testing::Environment* const s_CopyTextureEnvironment = testing::AddGlobalTestEnvironment(new CopyTextureEnvironment);

class CopyTextureTest : public RenderTextureTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, so nothing it writes to the capabilities can undo the
        // values set below.
        RenderTextureTest::SetUp();
        GetGraphicsCaps().has3DAndArrayTextures = true;
        GetGraphicsCaps().maxTextureArraySlices = 64;
        GetGraphicsCaps().maxTextureSize = 4096;
        // DeviceCopies reads this log. Without it, the tests that count copies on the device would
        // find an empty list.
        m_Device.EnableCallLog(true);
    }
    // Makes a square texture with one level or, with mips set, a chain down to 1 x 1: size 256
    // gives 9 levels, size 8 gives 4. A failed init is reported with EXPECT_TRUE because gtest's
    // ASSERT macros need a function returning void, so the texture is returned either way.
    Texture2D* Make2D(int size, TextureFormat format, bool mips)
    {
        Texture2D* t = Texture2D::CreateFromCode(0x20, kMemBaseObject);
        EXPECT_TRUE(t->InitTexture(size, size, format, mips ? kTexInitMipChain : 0u));
        m_Objects.push_back(t);
        return t;
    }
    // Creates an array or volume texture through the generic object factory. It gets its instance
    // ID here, which the log checks compare against, but no size or format: the caller must call
    // InitTexture before using the pixels.
    template<class T>
    T* MakeLayered()
    {
        T* t = static_cast<T*>(ProduceObjectOfClass<T>(kMemBaseObject, ObjectCreationMode(0)));
        Object::AllocateAndAssignInstanceID(t);
        t->Reset();
        m_Objects.push_back(t);
        return t;
    }
    // The copy calls that reached the device, as "name(arguments)".
    std::vector<std::string> DeviceCopies() const
    {
        // Comparing 11 characters matches the prefix "CopyTexture", so CopyTextureRegion and
        // CopyTextureElement are collected as well. Callers tell the forms apart by the start of
        // the string.
        std::vector<std::string> out;
        for (const GfxCallRecord& r : m_Device.GetCallLog())
            if (std::strncmp(r.name, "CopyTexture", 11) == 0)
                out.push_back(std::string(r.name) + "(" + r.arguments + ")");
        return out;
    }
};

// Gives the live CPU pixels of element 0, starting at mip 0, so writes through the pointer are
// seen by a later CopyTexture. The format that comes back is dropped.
uint8_t* PixelsOf(Texture2D* t)
{
    int format = 0;
    return GetReadableTextureData(t, 0, format);
}
} // namespace

// Textures shared by the argument cases. They are handed to each case as a parameter because the
// cases are plain function pointers, which cannot capture locals.
struct CopyTexturePool
{
    // a9 and b9 are 256 x 256 with 9 mips, c1 is the same size with one mip, and small is 128 x
    // 128 with one mip. Pairing them differently breaks one rule at a time: a9 with c1 differs in
    // mip count, c1 with small in size.
    Texture2D *a9, *b9, *c1, *small;
    Texture2DArray* array;
    Cubemap* cube;
};

// Table-driven: each case makes one bad call and expects false, exactly one log entry with the
// exact text and context object, and no copy on the device.
TEST_F(CopyTextureTest, ArgumentChecksLogTheirReasonWithTheTextureAndIssueNothing)
{
    CopyTexturePool p{Make2D(256, kTexFormatRGBA32, true), Make2D(256, kTexFormatRGBA32, true), Make2D(256, kTexFormatRGBA32, false),
                      Make2D(128, kTexFormatRGBA32, false), MakeLayered<Texture2DArray>(), Cubemap::CreateFromCode(0x20, kMemBaseObject)};
    // Three layers make element 3 the first invalid index, which the destination element case
    // uses.
    ASSERT_TRUE(p.array->InitTexture(16, 16, 3, kTexFormatRGBA32, false));
    m_Objects.push_back(p.cube);
    ASSERT_TRUE(p.cube->InitTexture(16, 16, kTexFormatRGBA32, 0));

    struct Case
    {
        const char* what;
        // Lambdas without captures convert to this pointer type, which lets the table stay a plain
        // const array.
        bool (*run)(CopyTexturePool&);
        const char* message;
        Texture* (*context)(CopyTexturePool&);  // null: no object
    };
    // Marks the cases whose message carries no object; the loop then expects instance ID 0.
    auto none = static_cast<Texture* (*)(CopyTexturePool&)>(nullptr);
    auto a9 = [](CopyTexturePool& q) -> Texture* { return q.a9; };
    auto b9 = [](CopyTexturePool& q) -> Texture* { return q.b9; };
    auto c1 = [](CopyTexturePool& q) -> Texture* { return q.c1; };
    auto arr = [](CopyTexturePool& q) -> Texture* { return q.array; };
    auto cube = [](CopyTexturePool& q) -> Texture* { return q.cube; };
    // Region cases by their numbers: 250 + 10 = 260 exceeds 256; mip 3 is 256 >> 3 = 32 wide and
    // 30 + 3 = 33; mip 5 is 8 wide and 1 + 8 = 9. In the wrapping case 2147483632 + 32 does not
    // fit a signed 32-bit int, so a plain sum could turn negative and pass a bounds test. Order
    // matters too: a9 and the array differ in size as well as type, yet the type message is the
    // one expected. Faults found on the destination name the destination texture as context.
    const Case cases[] = {
        {"identical whole", [](CopyTexturePool& q) { return CopyTexture(q.a9, q.a9); },
         "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", a9},
        {"null source", [](CopyTexturePool& q) { return CopyTexture(nullptr, q.a9); }, "Graphics.CopyTexture called with null source texture", none},
        {"null destination", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, nullptr, 0, 0); },
         "Graphics.CopyTexture called with null destination texture", none},
        {"mip counts", [](CopyTexturePool& q) { return CopyTexture(q.a9, q.c1); },
         "Graphics.CopyTexture called with mismatching mip counts (src 9 dst 1)", a9},
        {"mip counts of one element", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, q.c1, 0); },
         "Graphics.CopyTexture called with mismatching mip counts (src 9 dst 1)", a9},
        {"types", [](CopyTexturePool& q) { return CopyTexture(q.a9, q.array); },
         "Graphics.CopyTexture called with mismatching texture types (src=2 dst=5)", a9},
        {"sizes", [](CopyTexturePool& q) { return CopyTexture(q.c1, q.small); },
         "Graphics.CopyTexture called with mismatching texture sizes (src 256x256x1 dst 128x128x1)", c1},
        {"same element and mip", [](CopyTexturePool& q) { return CopyTexture(q.array, 1, 0, q.array, 1, 0); },
         "Graphics.CopyTexture called with identical source and destination element (srcElement 1, srcMip 0, dstElement 1, dstMip 0).", arr},
        {"mip 0 to mip 1 of one texture", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, q.a9, 0, 1); },
         "Graphics.CopyTexture called with mismatching sizes (src 256x256 dst 128x128)", a9},
        {"cube face 6", [](CopyTexturePool& q) { return CopyTexture(q.cube, 6, q.b9, 0); },
         "Graphics.CopyTexture called with invalid source element index (got 6, have 6 elements/layers)", cube},
        {"destination element", [](CopyTexturePool& q) { return CopyTexture(q.cube, 0, 0, q.array, 3, 0); },
         "Graphics.CopyTexture called with invalid destination element index (got 3, have 3 elements/layers)", arr},
        {"destination mip", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 1, q.c1, 0, 1); },
         "Graphics.CopyTexture called with invalid destination mip level (got 1, have 1 mips)", c1},
        {"source mip", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, -1, q.b9, 0, 0); },
         "Graphics.CopyTexture called with invalid source mip level (got -1, have 9 mips)", a9},
        {"region past the source", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, 250, 0, 10, 4, q.b9, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 250, srcY 0, srcWidth 10, srcHeight 4, srcMip 0)", a9},
        {"region at mip 3 is 32 wide", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 3, 30, 0, 3, 1, q.b9, 0, 3, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 30, srcY 0, srcWidth 3, srcHeight 1, srcMip 3)", a9},
        {"region past the destination", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, 0, 0, 8, 8, q.b9, 0, 5, 1, 0); },
         "Graphics.CopyTexture called with region not fitting in destination element (dstX 1, dstY 0, srcWidth 8, srcHeight 8, dstMip 5)", b9},
        {"negative region", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, 0, 0, 4, 4, q.b9, 0, 0, 0, -2); },
         "Graphics.CopyTexture called with negative region coordinate or size (srcX 0, srcY 0, srcWidth 4, srcHeight 4, dstX 0, dstY -2)", a9},
        {"region that would wrap", [](CopyTexturePool& q) { return CopyTexture(q.a9, 0, 0, 0x7FFFFFF0, 0, 0x20, 1, q.b9, 0, 0, 0, 0); },
         "Graphics.CopyTexture called with region not fitting in source element (srcX 2147483632, srcY 0, srcWidth 32, srcHeight 1, srcMip 0)", a9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        // Drops whatever earlier work left in the log, so the check at the end of the pass sees
        // just this case.
        m_Device.ClearCallLog();
        EXPECT_FALSE(c.run(p));
        // Fatal on purpose: the next lines index entry 0, which must exist.
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message, c.message);
        EXPECT_EQ(LogCapture::Entries()[0].instanceID, c.context != nullptr ? c.context(p)->GetInstanceID() : 0);
        EXPECT_TRUE(DeviceCopies().empty());
    }
}

// Checks both halves of an accepted copy: the call logged by the device and the same change in the
// CPU pixels.
TEST_F(CopyTextureTest, AcceptedCopiesReachTheDeviceAndKeepReadablePixelsInStep)
{
    Texture2DArray* array = MakeLayered<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(4, 4, 2, kTexFormatRGBA32, false));
    // Fills layer 0 alone: 4 x 4 texels of 4 bytes are 64 bytes, each holding its own index.
    for (int i = 0; i < 4 * 4 * 4; ++i)
        array->GetPixelData()[i] = uint8_t(i);
    {
        LogCapture capture;
        m_Device.ClearCallLog();
        EXPECT_TRUE(CopyTexture(array, 0, 0, array, 1, 0));
        EXPECT_TRUE(LogCapture::Entries().empty());
        ASSERT_EQ(DeviceCopies().size(), 1u);
        // Layer 1 starts GetSliceSize() bytes after layer 0, and after the copy its 64 bytes must
        // equal those of layer 0.
        EXPECT_EQ(std::memcmp(array->GetPixelData(), array->GetPixelData() + array->GetSliceSize(), 64), 0);
    }

    // A region of size 0 passes every check and still reaches the device.
    Texture2D* a = Make2D(16, kTexFormatRGBA32, false);
    Texture2D* b = Make2D(16, kTexFormatRGBA32, false);
    m_Device.ClearCallLog();
    // The arguments run source, element, mip, x, y, width, height, then destination, element, mip,
    // x, y. The corner (16, 16) lies just past the last texel, but 16 + 0 still does not exceed
    // 16, so the bounds check accepts it.
    EXPECT_TRUE(CopyTexture(a, 0, 0, 16, 16, 0, 0, b, 0, 0, 0, 0));
    ASSERT_EQ(DeviceCopies().size(), 1u);
    EXPECT_EQ(DeviceCopies()[0].substr(0, 17), "CopyTextureRegion");

    // A region lands at its place in the readable pixels and nowhere else.
    for (int i = 0; i < 16 * 16 * 4; ++i)
        PixelsOf(a)[i] = uint8_t(i * 7 + 1);
    // Zeroing the destination gives the texels outside the region a known value to be compared
    // with.
    std::memset(PixelsOf(b), 0, 16 * 16 * 4);
    // Copies 4 x 5 texels from (2, 3) to (9, 10), so columns 9 to 12 and rows 10 to 14 of the
    // destination change. The source and destination corners differ in both axes, so mixing up the
    // two offsets shows.
    EXPECT_TRUE(CopyTexture(a, 0, 0, 2, 3, 4, 5, b, 0, 0, 9, 10));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            const bool inside = x >= 9 && x < 13 && y >= 10 && y < 15;
            const uint8_t* got = PixelsOf(b) + (y * 16 + x) * 4;
            // Maps a destination texel back to its source: (9, 10) comes from (2, 3), at byte (3 *
            // 16 + 2) * 4 = 200. The value is used just for texels inside the region.
            const uint8_t* want = PixelsOf(a) + ((y - 10 + 3) * 16 + (x - 9 + 2)) * 4;
            ASSERT_EQ(std::memcmp(got, inside ? want : std::vector<uint8_t>(4, 0).data(), 4), 0) << x << "," << y;
        }

    // The all-mips form copies every level.
    Texture2D* m1 = Make2D(8, kTexFormatRGBA32, true);
    Texture2D* m2 = Make2D(8, kTexFormatRGBA32, true);
    const int64_t total = (64 + 16 + 4 + 1) * 4;  // 8x8 RGBA32 with its mips
    // The levels lie one after another in a single buffer, so one loop over 85 texels, or 340
    // bytes, fills the whole chain.
    for (int64_t i = 0; i < total; ++i)
        PixelsOf(m1)[i] = uint8_t(i * 3);
    m_Device.ClearCallLog();
    EXPECT_TRUE(CopyTexture(m1, 0, m2, 0));
    // This form issues one device copy per level, 4 for an 8 x 8 chain (8, 4, 2, 1), unlike the
    // whole-texture form, which the cube map test sees as a single call.
    EXPECT_EQ(DeviceCopies().size(), size_t(m1->GetMipmapCount()));
    EXPECT_EQ(std::memcmp(PixelsOf(m1), PixelsOf(m2), size_t(total)), 0);
}

// The CPU side depends on the two formats: conversion when texel sizes differ, raw bytes when they
// match, and a warning when the destination is compressed. Whole copies between data sizes that
// differ are refused.
TEST_F(CopyTextureTest, ReadablePixelsConvertByBlitOrCopyBytesByFormat)
{
    // 4-byte into 3-byte: converted texel by texel.
    Texture2D* rgba = Make2D(4, kTexFormatRGBA32, false);
    Texture2D* rgb = Make2D(4, kTexFormatRGB24, false);
    for (int i = 0; i < 16; ++i)
    {
        uint8_t* t = PixelsOf(rgba) + i * 4;
        // Each channel has its own range, so swapped channels would show. The largest value, 200 +
        // 15 = 215, still fits a byte, and the alpha of 9 has no place in the 3-byte result.
        t[0] = uint8_t(i), t[1] = uint8_t(100 + i), t[2] = uint8_t(200 + i), t[3] = 9;
    }
    EXPECT_TRUE(CopyTexture(rgba, 0, 0, rgb, 0, 0));
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t* t = PixelsOf(rgb) + i * 3;
        EXPECT_EQ(t[0], i);
        EXPECT_EQ(t[1], 100 + i);
        EXPECT_EQ(t[2], 200 + i);
    }
    // Two 4-byte formats: the bytes move unchanged, no swizzle.
    Texture2D* argb = Make2D(4, kTexFormatARGB32, false);
    EXPECT_TRUE(CopyTexture(rgba, 0, 0, argb, 0, 0));
    EXPECT_EQ(std::memcmp(PixelsOf(rgba), PixelsOf(argb), 64), 0);

    // Into a compressed texture: the one-mip form warns and stops, the region
    // form warns and still copies on the device.
    Texture2D* dxt = Make2D(4, TextureFormat(10), false);
    {
        LogCapture capture;
        m_Device.ClearCallLog();
        EXPECT_FALSE(CopyTexture(rgba, 0, 0, dxt, 0, 0));
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message,
                  "Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination texture format 10)");
        EXPECT_EQ(LogCapture::Entries()[0].mode, int(kScriptingWarning));
        // The warning points at the destination, the texture whose compressed format prevents the
        // CPU copy.
        EXPECT_EQ(LogCapture::Entries()[0].instanceID, dxt->GetInstanceID());
        EXPECT_TRUE(DeviceCopies().empty());
    }
    {
        LogCapture capture;
        // The call log needs no clearing here, since the block above ended with no copies in it.
        // The single copy counted below therefore belongs to this call.
        EXPECT_TRUE(CopyTexture(rgba, 0, 0, 0, 0, 4, 4, dxt, 0, 0, 0, 0));
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(DeviceCopies().size(), 1u);
    }

    // Two volumes of one size whose formats give different data sizes.
    Texture3D* v4 = MakeLayered<Texture3D>();
    Texture3D* v1 = MakeLayered<Texture3D>();
    ASSERT_TRUE(v4->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(v1->InitTexture(4, 4, 4, kTexFormatAlpha8, false));
    {
        LogCapture capture;
        m_Device.ClearCallLog();
        // Both volumes are 4 x 4 x 4 with one level, so type, size and mip checks pass and the
        // byte count decides: 64 texels take 256 bytes in RGBA32 and 64 in Alpha8.
        EXPECT_FALSE(CopyTexture(v4, v1));
        ASSERT_EQ(LogCapture::Entries().size(), 1u);
        EXPECT_EQ(LogCapture::Entries()[0].message,
                  "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? (srcsize=256 dstsize=64)");
        EXPECT_TRUE(DeviceCopies().empty());
    }
}

// CopyTexture creates the surfaces of a render texture on demand. If either side cannot be
// created, the copy ends with false before any device copy.
TEST_F(CopyTextureTest, RenderTexturesAreCreatedFirstAndOneThatCannotBeStopsTheCopy)
{
    RenderTexture* good = Make(16, 16);
    RenderTexture* other = Make(16, 16);
    // Makes sure the creation seen after the copy is the work of CopyTexture and not of Make.
    ASSERT_FALSE(good->IsCreated());
    EXPECT_TRUE(CopyTexture(good, other));
    EXPECT_TRUE(good->IsCreated());
    EXPECT_TRUE(other->IsCreated());

    // A colour format the device cannot render leaves the texture without surfaces.
    RenderTexture* broken = Make(16, 16);
    broken->SetColorFormat(2);
    // Clearing the usage of every format must wait until here: other already has its surfaces from
    // the copy above and stays usable, while broken has yet to be created and now fails.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0;
    struct Case
    {
        bool sourceIsBroken;
        const char* message;
    };
    for (const Case& c : {Case{true, "Graphics.CopyTexture source render texture could not be created."},
                          Case{false, "Graphics.CopyTexture destination render texture could not be created."}})
    {
        LogCapture capture;
        m_Device.ClearCallLog();
        // Puts the broken texture on either side in turn, with the same working partner, so each
        // message is tied to its side.
        EXPECT_FALSE(c.sourceIsBroken ? CopyTexture(broken, 0, 0, other, 0, 0) : CopyTexture(other, 0, 0, broken, 0, 0));
        // The failed creation may log entries of its own first, so the test asks for at least one
        // and compares the last.
        ASSERT_FALSE(LogCapture::Entries().empty());
        EXPECT_EQ(LogCapture::Entries().back().message, c.message);
        EXPECT_EQ(LogCapture::Entries().back().instanceID, 0);
        EXPECT_TRUE(DeviceCopies().empty());
    }
}

// The whole-texture form copies the readable bytes of one image with its
// mips; for a cube map that is its first face, while the device copies all six.
TEST_F(CopyTextureTest, WholeCubeMapCopiesTheFirstReadableFaceAndEveryFaceOnTheDevice)
{
    Cubemap* src = Cubemap::CreateFromCode(0x20, kMemBaseObject);
    Cubemap* dst = Cubemap::CreateFromCode(0x20, kMemBaseObject);
    m_Objects.push_back(src);
    m_Objects.push_back(dst);
    ASSERT_TRUE(src->InitTexture(4, 4, kTexFormatRGBA32, 0));
    ASSERT_TRUE(dst->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // Face n of the source holds 10 + n in all 64 bytes and the destination starts at zero, so one
    // byte tells which face it came from.
    for (int face = 0; face < 6; ++face)
    {
        int format = 0;
        std::memset(GetReadableTextureData(src, face, format), 10 + face, 64);
        std::memset(GetReadableTextureData(dst, face, format), 0, 64);
    }
    m_Device.ClearCallLog();
    ASSERT_TRUE(CopyTexture(src, dst));
    ASSERT_EQ(DeviceCopies().size(), 1u);
    // Twelve characters include the opening bracket, which rules out the Region and Element calls
    // that share the prefix.
    EXPECT_EQ(DeviceCopies()[0].substr(0, 12), "CopyTexture(");
    int format = 0;
    // Byte 63 is the last of the 4 x 4 face, so the copy ran to its end; face 1 still being zero
    // shows it went no further.
    EXPECT_EQ(GetReadableTextureData(dst, 0, format)[63], 10);
    EXPECT_EQ(GetReadableTextureData(dst, 1, format)[0], 0);

    // One element at a time reaches every face.
    ASSERT_TRUE(CopyTexture(src, 3, dst, 3));
    // 13 is 10 + 3, the fill value of source face 3.
    EXPECT_EQ(GetReadableTextureData(dst, 3, format)[0], 13);
}

// A volume's readable copy follows its own layout: the one-mip form moves
// every slice of the level, the region form the slice of the element, as
// the device does.
TEST_F(CopyTextureTest, VolumeReadableCopiesFollowTheSlicesTheDeviceCopies)
{
    Texture3D* src = MakeLayered<Texture3D>();
    Texture3D* dst = MakeLayered<Texture3D>();
    ASSERT_TRUE(src->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    ASSERT_TRUE(dst->InitTexture(4, 4, 4, kTexFormatRGBA32, false));
    // Bytes per slice: 4 x 4 texels of 4 bytes, 64 in all. Slice z of the source is filled with 50
    // + z.
    const size_t slice = 4 * 4 * 4;
    for (int z = 0; z < 4; ++z)
        std::memset(src->GetPixelData() + slice * size_t(z), 50 + z, slice);
    std::memset(dst->GetPixelData(), 0, slice * 4);

    m_Device.ClearCallLog();
    // Takes the 2 x 2 block at (1, 1) of source slice 2 and puts it at (0, 0) of destination slice
    // 1.
    EXPECT_TRUE(CopyTexture(src, 2, 0, 1, 1, 2, 2, dst, 1, 0, 0, 0));
    ASSERT_EQ(DeviceCopies().size(), 1u);
    const uint8_t* d = dst->GetPixelData();
    EXPECT_EQ(d[slice * 1 + 0], 52) << "slice 2 of the source into slice 1";
    // Texel (1, 1) is the last one inside the region; (2, 2), checked next, is the first past its
    // corner and must stay zero.
    EXPECT_EQ(d[slice * 1 + (1 * 4 + 1) * 4], 52);
    EXPECT_EQ(d[slice * 1 + (2 * 4 + 2) * 4], 0) << "outside the 2 x 2 region";
    EXPECT_EQ(d[0], 0) << "slice 0 untouched";

    // Element 0 is named on both sides, yet all four slices, 256 bytes, must match afterwards.
    EXPECT_TRUE(CopyTexture(src, 0, 0, dst, 0, 0));
    EXPECT_EQ(std::memcmp(src->GetPixelData(), dst->GetPixelData(), slice * 4), 0);
}

// A depth texture can be copied through the region form when the region covers the whole level; a
// smaller one is refused.
TEST_F(CopyTextureTest, DepthRenderTexturesCopyOnlyWholeLevels)
{
    RenderTexture* depthA = Make(64, 64);
    RenderTexture* depthB = Make(64, 64);
    depthA->SetColorFormat(1);
    depthB->SetColorFormat(1);
    ASSERT_TRUE(depthA->IsDepthFormatTexture());
    {
        LogCapture capture;
        m_Device.ClearCallLog();
        // The region stays within bounds on both sides (0 + 63 and 1 + 63 are at most 64), so the
        // depth rule is what rejects it.
        EXPECT_FALSE(CopyTexture(depthA, 0, 0, 0, 0, 63, 64, depthB, 0, 0, 1, 0));
        ASSERT_FALSE(LogCapture::Entries().empty());
        EXPECT_EQ(LogCapture::Entries().back().message, "Graphics.CopyTexture called with depth resource with region not fitting whole subresource");
        EXPECT_TRUE(DeviceCopies().empty());
    }
    m_Device.ClearCallLog();
    EXPECT_TRUE(CopyTexture(depthA, 0, 0, 0, 0, 64, 64, depthB, 0, 0, 0, 0));
    ASSERT_EQ(DeviceCopies().size(), 1u);
    // A region covering the full level is sent on as an element copy, not as CopyTextureRegion.
    EXPECT_EQ(DeviceCopies()[0].substr(0, 19), "CopyTextureElement(");
}
