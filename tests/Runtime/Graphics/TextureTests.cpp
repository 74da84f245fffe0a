// The texture base and the 2D texture on the null device: sampler settings
// as they reach the device, initialisation limits, uploads with padding,
// scaling and dropped levels, and the stored form in every transfer kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Serialize/MemoryCacheReader.h"
#include "Runtime/Serialize/TransferImplementation.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Graphics/GraphicsLogCapture.h"
#include "tests/Runtime/Graphics/MadeBuiltinTextures.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
using namespace texturetest;
// The initialiser runs before main, which puts the environment in place before the tests start.
// GoogleTest owns the object from then on, so it must not be deleted here.
const testing::Environment* const s_TextureEnvironment = testing::AddGlobalTestEnvironment(new TextureEnvironment);

// The four empty fixtures add nothing to TextureTest; they give each group of tests its own name
// to report and filter by.
class TextureSampler : public TextureTest
{
};
class Texture2DInit : public TextureTest
{
};
class Texture2DUpload : public TextureTest
{
};
class Texture2DStoredForm : public TextureTest
{
};

TEST_F(TextureSampler, WrapModeAppliesOnlyWhenAWrapChanges)
{
    // MakePattern and the direct writes to the settings come before the clear, so a sampler state
    // recorded afterwards can come from SetWrapMode alone.
    Texture2D* t = MakePattern(4, 4, false);
    t->GetSettings().m_WrapU = t->GetSettings().m_WrapV = t->GetSettings().m_WrapW = 1;
    m_Device.samplers.clear();
    t->SetWrapMode(1);
    EXPECT_TRUE(m_Device.samplers.empty());
    // One axis out of three is made to differ. U and V already hold 1, so the single sampler call
    // shows that W is compared too and that the state is sent once, not once per axis.
    t->GetSettings().m_WrapW = 0;
    t->SetWrapMode(1);
    ASSERT_EQ(m_Device.samplers.size(), 1u);
    EXPECT_EQ(m_Device.samplers[0].id, t->GetTextureIDValue().m_ID);
    EXPECT_EQ(m_Device.samplers[0].params.wrapW, 1);
}

TEST_F(TextureSampler, DeviceLimitsShapeTheAppliedState)
{
    // Inputs come first, then the want fields. All three wraps are set to 2 in each case, so
    // wantWrap 1 means clamped and 2 means kept.
    struct Case
    {
        const char* what;
        int npot, width, filter, aniso, anisoMode, mips;
        int wantFilter, wantAniso, wantWrap;
    };
    // The anisotropy rows fix the order of the rules. In mode 2 a value of 0 becomes 1 and is not
    // raised to 9, while 2 is raised to 9 and 20 is cut to 16. With a point filter even 8 becomes
    // 1. The first two rows differ only in npotSupport, so the clamp depends on the capability and
    // not on the width of 100 alone.
    const Case cases[] = {
        {"restricted support clamps a non-power-of-two texture", 1, 100, 1, 1, 1, 0, 1, 1, 1},
        {"full support keeps the wrap", 2, 100, 1, 1, 1, 0, 1, 1, 2},
        {"trilinear without mips is bilinear", 2, 64, 2, 1, 1, 0, 1, 1, 2},
        {"trilinear with mips stays", 2, 64, 2, 1, 1, 1, 2, 1, 2},
        {"anisotropy 0 is 1", 2, 64, 1, 0, 2, 0, 1, 1, 2},
        {"a point filter has no anisotropy", 2, 64, 0, 8, 1, 0, 0, 1, 2},
        {"forced mode raises 2 to 9", 2, 64, 1, 2, 2, 0, 1, 9, 2},
        {"forced mode lowers 20 to 16", 2, 64, 1, 20, 2, 0, 1, 16, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Capability and mode are set before the texture is made, so its initialisation already
        // sees them.
        GetGraphicsCaps().npotSupport = c.npot;
        Texture::SetAnisotropicFilteringMode(c.anisoMode, true);
        Texture2D* t = MakePattern(c.width, 64, c.mips != 0);
        GLTextureSettings& s = t->GetSettings();
        s.m_FilterMode = c.filter;
        s.m_Aniso = c.aniso;
        s.m_WrapU = s.m_WrapV = s.m_WrapW = 2;
        // Drops whatever the mode change and the set-up of the texture sent, leaving ApplySettings
        // as the sole source of the one expected entry.
        m_Device.samplers.clear();
        t->ApplySettings();
        ASSERT_EQ(m_Device.samplers.size(), 1u);
        const TextureSamplerParams& p = m_Device.samplers[0].params;
        EXPECT_EQ(p.filter, c.wantFilter);
        EXPECT_EQ(p.anisotropy, c.wantAniso);
        EXPECT_EQ(p.wrapU, c.wantWrap);
        EXPECT_EQ(p.wrapV, c.wantWrap);
        EXPECT_EQ(p.wrapW, c.wantWrap);
    }
}

TEST_F(TextureSampler, MirrorOnceFallsBackToMirrorWithAWarning)
{
    // The fixture turns mirror once on, so the fallback has to be asked for. Wrap mode 3 on V is
    // then expected to arrive as 2.
    GetGraphicsCaps().hasMirrorOnce = false;
    Texture2D* t = MakePattern(4, 4, false);
    t->GetSettings().m_WrapV = 3;
    LogCapture log;
    m_Device.samplers.clear();
    t->ApplySettings();
    ASSERT_EQ(m_Device.samplers.size(), 1u);
    EXPECT_EQ(m_Device.samplers[0].params.wrapV, 2);
    ASSERT_EQ(LogCount(), 1u);
    // rfind with start position 0 can match only at the beginning, so this is a prefix test and
    // whatever follows the sentence in the message does not matter.
    EXPECT_EQ(LogLast().rfind("Using mirror once texture wrap mode which is not supported by the platform.", 0), 0u);
}

TEST_F(TextureSampler, AnisoLimitsComplainButKeepTheirValues)
{
    LogCapture log;
    // Both ends are out of range by one, which gives one message for each. The values are stored
    // all the same: the getter returns 0 and 17, not 1 and 16.
    Texture::SetAnisoLimits(0, 17);
    int lo = 0, hi = 0;
    Texture::GetAnisoLimits(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 17);
    ASSERT_EQ(LogCount(), 2u);
    EXPECT_EQ(LogCapture::Entries()[0].message, "gUserMinAniso < 1");
    EXPECT_EQ(LogCapture::Entries()[1].message, "gUserMaxAniso > 16");
    // The limits are static and TearDown does not reset them. The forced anisotropy cases in
    // DeviceLimitsShapeTheAppliedState count on 9 and 16, so leaving 0 and 17 here would break
    // them when they run later.
    Texture::SetAnisoLimits(9, 16);
}

// The version-1 record: one wrap mode for all three axes.
struct StoredSettingsV1
{
    // The defaults are chosen to be recognisable after the read. m_WrapMode is 2, so an axis that
    // the conversion missed would stand out unless its default were 2 as well.
    int32_t m_FilterMode = 2, m_Aniso = 3;
    float m_MipBias = 0.5f;
    int32_t m_WrapMode = 2;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version goes in ahead of the fields. It is what lets the reader tell this layout
        // from the current one, which has m_WrapU, m_WrapV and m_WrapW instead of m_WrapMode.
        transfer.SetVersion(1);
        transfer.Transfer(m_FilterMode, "m_FilterMode");
        transfer.Transfer(m_Aniso, "m_Aniso");
        transfer.Transfer(m_MipBias, "m_MipBias");
        transfer.Transfer(m_WrapMode, "m_WrapMode");
    }
};

TEST_F(TextureSampler, VersionOneWrapModeFillsAllThreeAxes)
{
    StoredSettingsV1 old;
    TypeTree tree;
    // The tree is generated under the name of the current type, so the reader matches the old
    // record to GLTextureSettings and goes through its version handling.
    serializetest::GenerateStructTree(old, tree, "GLTextureSettings");
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(old);
    GLTextureSettings read;
    // The bytes are read by field name against the old tree, not by position. A plain streamed
    // read would take the single wrap mode for the first of three.
    ASSERT_TRUE(serializetest::SafeReadStruct(read, tree, bytes, "GLTextureSettings"));
    EXPECT_EQ(read.m_FilterMode, 2);
    EXPECT_EQ(read.m_Aniso, 3);
    EXPECT_EQ(read.m_MipBias, 0.5f);
    EXPECT_EQ(read.m_WrapU, 2);
    EXPECT_EQ(read.m_WrapV, 2);
    EXPECT_EQ(read.m_WrapW, 2);
}

TEST_F(TextureSampler, SameMasterLimitDoesNothingEvenWithReload)
{
    Texture2D* t = MakePattern(8, 8, true);
    t->UploadTexture();
    m_Device.ClearCallLog();
    // The limit is already 0, as the fixture leaves it, so the reload argument has no effect and
    // the call log stays empty.
    Texture::SetMasterTextureLimit(0, true);
    EXPECT_TRUE(m_Device.GetCallLog().empty());
    // A new limit reloads the texture with mips: delete, fence, upload.
    Texture::SetMasterTextureLimit(1, true);
    std::vector<std::string> names;
    for (const GfxCallRecord& r : m_Device.GetCallLog())
        names.push_back(r.name);
    // The size is asserted before the first four names are indexed. More calls may follow the
    // upload, so the test demands at least four and not exactly four.
    ASSERT_GE(names.size(), 4u);
    // The order matters: the delete is issued first, then the fence is inserted and waited on, and
    // only then does the new upload begin.
    EXPECT_EQ(names[0], "DeleteTexture");
    EXPECT_EQ(names[1], "InsertCPUFence");
    EXPECT_EQ(names[2], "WaitOnCPUFence");
    EXPECT_EQ(names[3], "UploadTexture2D");
}

TEST_F(TextureSampler, DeviceResourceReloadUnloadsAndUploadsEveryTexture)
{
    Texture2D* a = MakePattern(4, 4, false);
    Texture2D* b = MakePattern(8, 8, true);
    // Both textures have to be on the device before the reload. The records of these first uploads
    // are then cleared, so what remains belongs to ReloadResources.
    a->UploadTexture();
    b->UploadTexture();
    m_Device.uploads.clear();
    m_Device.deleted.clear();
    m_Device.ReloadResources(4);
    // In ascending instance-id order.
    Texture2D* first = a->GetInstanceID() < b->GetInstanceID() ? a : b;
    Texture2D* second = first == a ? b : a;
    // The deleted list is compared as a whole, which checks order and count together: each texture
    // is deleted exactly once, the lower instance id first.
    EXPECT_EQ(m_Device.deleted, (std::vector<uint32_t>{first->GetTextureIDValue().m_ID, second->GetTextureIDValue().m_ID}));
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    EXPECT_EQ(m_Device.uploads[0].id, first->GetTextureIDValue().m_ID);
    EXPECT_EQ(m_Device.uploads[1].id, second->GetTextureIDValue().m_ID);
}

TEST_F(TextureSampler, RegistryKeepsTheFirstEntryAndForgetsDestroyedTextures)
{
    Texture2D* a = MakePattern(4, 4, false);
    Texture2D* b = MakePattern(4, 4, false);
    const TextureID id = a->GetTextureIDValue();
    a->UploadTexture();
    EXPECT_EQ(Texture::FindTextureByID(id), a);
    // The id already belongs to a, so registering b under it changes nothing; the lookup
    // afterwards still gives a.
    Texture::RegisterTextureID(id, b);
    EXPECT_EQ(Texture::FindTextureByID(id), a);
    // Forget has to come before the destruction, because TearDown would otherwise destroy a for a
    // second time through its list.
    Forget(a);
    DestroySingleObject(a);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
}

TEST_F(Texture2DInit, SizeAndFormatLimits)
{
    LogCapture log;
    // 16384 is the maxTextureSize set by the fixture, so the limit itself is accepted and 16385
    // below is the first refused width.
    EXPECT_TRUE(Make()->InitTexture(16384, 1, kTexFormatAlpha8, 0));
    EXPECT_EQ(LogCount(), 0u);
    // One value lies just above the limit and one is negative. Both give the same message, tied to
    // the texture's instance id, and no pixel storage is left behind.
    for (int bad : {16385, -1})
    {
        Texture2D* t = Make();
        EXPECT_FALSE(t->InitTexture(bad, 4, kTexFormatRGBA32, 0));
        EXPECT_EQ(LogLast(), "Texture has out of range width / height");
        EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
        EXPECT_EQ(t->GetTextureData(), nullptr);
    }
    // Both values are refused as formats before any storage question arises. The number in the
    // message is the plain integer value of the format.
    for (int bad : {36, 60})
    {
        Texture2D* t = Make();
        EXPECT_FALSE(t->InitTexture(4, 4, TextureFormat(bad), 0));
        EXPECT_EQ(LogLast(), "Invalid texture format (" + std::to_string(bad) + ") for Texture2D");
        EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
    }

    // Half formats are checked against the device; the float formats 6 and
    // 23 are not.
    for (uint32_t& usage : GetGraphicsCaps().formatUsage)
        usage = 0;
    // Earlier refusals have already filled the log, so the count is taken here and compared after
    // the two float formats to show that they added nothing.
    const size_t before = LogCount();
    EXPECT_TRUE(Make()->InitTexture(4, 4, kTexFormatRGBFloat, 0));
    EXPECT_TRUE(Make()->InitTexture(4, 4, kTexFormatARGBFloat, 0));
    EXPECT_EQ(LogCount(), before);
    Texture2D* half = Make();
    EXPECT_FALSE(half->InitTexture(4, 4, kTexFormatRHalf, 0));
    EXPECT_EQ(LogLast(), "TextureFormat 15 is not supported on this platform");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, half->GetInstanceID());
}

TEST_F(Texture2DInit, MipCountsAndGPUSizes)
{
    Texture2D* t = Make();
    // Extra arguments 1 and 20 leave a single mip even though the chain flag is set. The next call
    // initialises the same texture again without them and gets 7 levels: 64, 32, 16, 8, 4, 2, 1.
    ASSERT_TRUE(t->InitTexture(64, 64, kTexFormatRGBA32, kTexInitMipChain, 1, 20));
    EXPECT_EQ(t->GetMipmapCount(), 1);
    ASSERT_TRUE(t->InitTexture(64, 64, kTexFormatRGBA32, kTexInitMipChain));
    EXPECT_EQ(t->GetMipmapCount(), 7);
    EXPECT_EQ(t->GetTextureData()->GetImageSize(), CalculateImageMipMapsSize(64, 64, kTexFormatRGBA32, 7));
    // New storage is filled with 205.
    EXPECT_EQ(t->GetTextureData()->GetData()[0], 205);

    Texture2D* dxt = Make();
    // DXT1 stores blocks of 4x4 texels, so 6 texels take two blocks in each direction and the size
    // on the device is 8.
    ASSERT_TRUE(dxt->InitTexture(6, 6, kTexFormatDXT1, 0));
    EXPECT_EQ(dxt->GetGPUWidth(), 8);
    EXPECT_EQ(dxt->GetGPUHeight(), 8);

    // With restricted support and a mip chain, 100x60 grows to 128x64 on the device. The mip count
    // follows the enlarged size: 128 down to 1 is 8 levels, while 100 down to 1 would be 7.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D* npot = Make();
    ASSERT_TRUE(npot->InitTexture(100, 60, kTexFormatRGBA32, kTexInitMipChain));
    EXPECT_EQ(npot->GetGPUWidth(), 128);
    EXPECT_EQ(npot->GetGPUHeight(), 64);
    EXPECT_EQ(npot->GetMipmapCount(), 8);

    Texture2D* crunched = Make();
    // The crunched flag turns the requested DXT5 into its crunched counterpart. The layout size is
    // 0 here, unlike that of the plain formats above.
    ASSERT_TRUE(crunched->InitTexture(8, 8, kTexFormatDXT5, kTexInitCrunched));
    EXPECT_EQ(crunched->GetStoredTextureFormat(), int(kTexFormatDXT5Crunched));
    EXPECT_EQ(crunched->GetTextureData()->GetImageSize(), 0);
}

TEST_F(Texture2DUpload, NonPowerOfTwoWithFullSupportUploadsAsIs)
{
    Texture2D* t = MakePattern(100, 60, true);
    t->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 100);
    EXPECT_EQ(m_Device.uploads[0].height, 60);
    // Halving and rounding down gives 100, 50, 25, 12, 6, 3, 1, so the chain has 7 levels.
    EXPECT_EQ(m_Device.uploads[0].mipCount, 7);
    EXPECT_EQ(m_Device.uploads[0].flags, 3u) << "on the device, readable";
    // The compared 24000 bytes are mip 0 alone. They must equal the texture's own pixels, which
    // shows that no scaling or padding took place.
    EXPECT_EQ(0, std::memcmp(m_Device.uploads[0].bytes.data(), t->GetTextureData()->GetData(), 100 * 60 * 4));
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 100);
}

TEST_F(Texture2DUpload, WithoutSupportTheMainTextureIsScaledAndTheUnscaledOnePadded)
{
    // No support at all, together with a size that is not a power of two, makes a single
    // UploadTexture send two images. The main one goes first and the unscaled one second, each
    // under its own texture id.
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* t = MakePattern(100, 60, true);
    t->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    const RecordedUpload& main = m_Device.uploads[0];
    const RecordedUpload& unscaled = m_Device.uploads[1];
    EXPECT_EQ(main.id, t->GetTextureIDValue().m_ID);
    EXPECT_EQ(unscaled.id, t->GetUnscaledTextureIDValue().m_ID);
    // The two getters are compared because they have to agree once a separate unscaled texture
    // exists.
    EXPECT_EQ(t->GetUnscaledTextureID(), t->GetUnscaledTextureIDValue());
    for (const RecordedUpload* u : {&main, &unscaled})
    {
        EXPECT_EQ(u->width, 128);
        EXPECT_EQ(u->height, 64);
    }
    EXPECT_EQ(unscaled.flags, 1u);
    // The scaled image stretches x over 100 texels into 128: its last column
    // shows the source's last column, its middle one about the middle.
    const uint8_t* m = main.bytes.data();
    // Texels are indexed as (row * 128 + column) * 4 + channel; channel 0 holds the source x and
    // channel 1 the source y. Column 64 of 128 corresponds to 64 * 100 / 128 = 50. The tolerance
    // of 1 leaves room for rounding in the filter.
    EXPECT_NEAR(m[(0 * 128 + 127) * 4 + 0], 99, 1);
    EXPECT_NEAR(m[(0 * 128 + 64) * 4 + 0], 50, 1);
    // The last of the 64 rows shows the last source row, 59, so the height is stretched in the
    // same way as the width.
    EXPECT_NEAR(m[(63 * 128 + 0) * 4 + 1], 59, 1);
    // The unscaled image holds the texels where they were and repeats the
    // edge beyond them.
    const uint8_t* u = unscaled.bytes.data();
    // Texel (42, 10) lies inside the 100x60 source and is unchanged. Column 120 is beyond the last
    // source column and repeats 99; row 63 is beyond the last source row and repeats 59.
    EXPECT_EQ(u[(10 * 128 + 42) * 4 + 0], 42);
    EXPECT_EQ(u[(10 * 128 + 42) * 4 + 1], 10);
    EXPECT_EQ(u[(10 * 128 + 120) * 4 + 0], 99);
    EXPECT_EQ(u[(63 * 128 + 5) * 4 + 1], 59);
    // The texel size still follows the source size of 100x60, although both images on the device
    // measure 128x64.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 100);
    EXPECT_FLOAT_EQ(t->GetTexelSizeY(), 1.0f / 60);
}

TEST_F(Texture2DUpload, AlwaysPaddedUsageUploadsOnePaddedTexture)
{
    GetGraphicsCaps().npotSupport = 0;
    Texture2D* t = MakePattern(100, 60, true);
    // The usage mode is set before the upload because it decides there between scaling and
    // padding. With mode 6 the padded image is the main texture and no second one is sent.
    t->SetUsageMode(6);
    t->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 128);
    EXPECT_EQ(m_Device.uploads[0].height, 64);
    // Column 127 lies in the padding to the right of the 100 source columns, so it repeats the
    // last value, 99.
    EXPECT_EQ(m_Device.uploads[0].bytes[(3 * 128 + 127) * 4], 99);
    // Here the texel size follows the padded 128x64, unlike in the scaled case above, where it
    // stays at 1/100 and 1/60.
    EXPECT_FLOAT_EQ(t->GetTexelSizeX(), 1.0f / 128);
    EXPECT_FLOAT_EQ(t->GetTexelSizeY(), 1.0f / 64);
}

TEST_F(Texture2DUpload, ReadabilityDecidesWhetherPixelsStay)
{
    Texture2D* kept = MakePattern(4, 4, false);
    kept->UploadTexture();
    EXPECT_NE(kept->GetTextureData(), nullptr);
    Texture2D* dropped = MakePattern(4, 4, false);
    // The flag is cleared before the upload, since it is the upload that lets go of the pixels
    // when the texture is not readable.
    dropped->SetIsReadable(false);
    dropped->UploadTexture();
    EXPECT_EQ(dropped->GetTextureData(), nullptr);
    EXPECT_TRUE(dropped->IsUploadedToDevice());
    LogCapture log;
    // The pixels are gone after the first upload, so a second one has nothing to send and ends in
    // a logged message. The texture on the device was uploaded before that.
    dropped->UploadTexture();
    EXPECT_EQ(LogLast(), "No texture data available to upload");
}

TEST_F(Texture2DUpload, MasterLimitSkipsOnlyLevelsOfAtLeastEightTexels)
{
    // The limit is set without a reload and before either texture is uploaded, so both uploads see
    // a limit of 2.
    Texture::SetMasterTextureLimit(2, false);
    Texture2D* small = Make();
    ASSERT_TRUE(small->InitTexture(4, 4, kTexFormatRGBA32, kTexInitMipChain));
    ASSERT_EQ(small->GetMipmapCount(), 3);
    small->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    // A 4x4 texture is below eight texels already at its top level, so nothing is dropped and all
    // three levels are sent.
    EXPECT_EQ(m_Device.uploads[0].width, 4);
    EXPECT_EQ(m_Device.uploads[0].mipCount, 3);

    Texture2D* large = MakePattern(64, 64, true);
    large->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 2u);
    // Two levels are skipped, 64 and 32, so the upload starts at 16 and 7 - 2 = 5 levels remain.
    EXPECT_EQ(m_Device.uploads[1].width, 16);
    EXPECT_EQ(m_Device.uploads[1].mipCount, 5);
    // The first two levels take 64 * 64 * 4 + 32 * 32 * 4 = 20480 bytes. The full chain has 21844,
    // which leaves 1364 to upload. The CPU copy keeps the whole chain.
    const int64_t skipped = CalculateImageMipMapsSize(64, 64, kTexFormatRGBA32, 2);
    EXPECT_EQ(int64_t(m_Device.uploads[1].bytes.size()), large->GetTextureData()->GetImageSize() - skipped);
}

TEST_F(Texture2DUpload, TooLargeForTheDeviceShowsTheOneTexelFallback)
{
    // The limit is lowered, but the InitTexture in MakePattern still has to succeed at 64x32. The
    // refusal is expected at upload time, where one RGBA texel replaces the image.
    GetGraphicsCaps().maxTextureSize = 16;
    Texture2D* t = MakePattern(64, 32, false);
    t->UploadTexture();
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].width, 1);
    EXPECT_EQ(m_Device.uploads[0].height, 1);
    EXPECT_EQ(m_Device.uploads[0].bytes, (std::vector<uint8_t>{255, 128, 128, 255}));
}

TEST_F(Texture2DUpload, SharedPixelsAreCopiedBeforeAWrite)
{
    Texture2D* a = MakePattern(4, 4, false);
    Texture2D* b = Make();
    ASSERT_TRUE(b->InitTexture(4, 4, kTexFormatRGBA32, 0));
    // After sharing, both textures point to the same data object, which the pointer comparison on
    // the next line confirms.
    ASSERT_TRUE(b->ShareTextureData(a->GetTextureData()));
    EXPECT_EQ(a->GetTextureData(), b->GetTextureData());
    const uint32_t version = b->GetContentVersion();
    ImageReference view;
    // Asking for a writable view is already enough to separate b from a and to raise the content
    // version by one, before a single byte is written.
    ASSERT_TRUE(b->GetWritableImageReference(view, 0, 0));
    EXPECT_EQ(b->GetContentVersion(), version + 1);
    EXPECT_NE(a->GetTextureData(), b->GetTextureData());
    // The first byte is the red channel of texel (0, 0), which MakePattern set to x = 0. It must
    // still be 0 in a after b has received 77.
    view.GetImageData()[0] = 77;
    EXPECT_EQ(a->GetTextureData()->GetData()[0], 0);
    // Layouts must match to share.
    Texture2D* c = MakePattern(8, 4, false);
    EXPECT_FALSE(c->ShareTextureData(a->GetTextureData()));
}

// Pixels from outside: refused unless they match a texture without CPU data;
// a first upload is whole with one mip and the sampler state, later ones
// update mip 0 in place unless the device rules that out.
TEST_F(Texture2DUpload, ExternalPixelsReplaceOrUpdateATextureWithoutCpuData)
{
    uint8_t bytes[4 * 4 * 4];
    // The largest value is 63 * 3 = 189, so nothing wraps and all 64 bytes differ. A shifted or
    // swapped row would therefore show in the comparison.
    for (size_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = uint8_t(i * 3);
    // The row pitch is 16 bytes, 4 texels of 4 bytes. The view points into the local array, which
    // has to outlive the uploads below.
    const ImageReference pixels(4, 4, 16, kTexFormatRGBA32, bytes);
    Texture2D* withData = MakePattern(4, 4, false);
    EXPECT_FALSE(withData->UploadExternalPixels(pixels, 0));

    Texture2D* t = Make();
    ASSERT_TRUE(t->InitTexture(4, 4, kTexFormatRGBA32, kTexInitMipChain));
    // The pixels are released by hand because a texture that holds CPU data refuses external ones,
    // as the check on withData shows.
    t->ReleaseTextureData();
    m_Device.uploads.clear();
    m_Device.samplers.clear();
    // Three mismatches are tried in turn: a height of 2 instead of 4, a format with three bytes
    // per texel, and a negative pitch, which starts at the last row (byte 48) and walks upwards.
    // None may reach the device.
    EXPECT_FALSE(t->UploadExternalPixels(ImageReference(4, 2, 16, kTexFormatRGBA32, bytes), 0));
    EXPECT_FALSE(t->UploadExternalPixels(ImageReference(4, 4, 12, kTexFormatRGB24, bytes), 0));
    EXPECT_FALSE(t->UploadExternalPixels(ImageReference(4, 4, -16, kTexFormatRGBA32, bytes + 48), 0));
    EXPECT_TRUE(m_Device.uploads.empty());

    ASSERT_TRUE(t->UploadExternalPixels(pixels, 0));
    ASSERT_EQ(m_Device.uploads.size(), 1u);
    EXPECT_EQ(m_Device.uploads[0].id, t->GetTextureIDValue().m_ID);
    // The texture was initialised with a mip chain, but the external image supplies only the top
    // level, so only one mip is uploaded.
    EXPECT_EQ(m_Device.uploads[0].mipCount, 1);
    EXPECT_EQ(m_Device.uploads[0].bytes, std::vector<uint8_t>(bytes, bytes + sizeof(bytes)));
    EXPECT_EQ(m_Device.samplers.size(), 1u);
    EXPECT_TRUE(t->IsUploadedToDevice());
    EXPECT_EQ(Texture::FindTextureByID(t->GetTextureIDValue()), t);

    // The call log is cleared so that the next call can be judged on its own: the update must
    // consist of exactly one device call.
    m_Device.ClearCallLog();
    ASSERT_TRUE(t->UploadExternalPixels(pixels, 0));
    // The recorder overrides UploadTexture2D and not the sub-data call, so an unchanged count
    // means that the texture was not uploaded whole again.
    EXPECT_EQ(m_Device.uploads.size(), 1u) << "an update in place";
    ASSERT_EQ(m_Device.GetCallLog().size(), 1u);
    EXPECT_STREQ(m_Device.GetCallLog()[0].name, "UploadTextureSubData2D");

    // The fixture restores the whole capability record afterwards, so this flag does not reach
    // other tests.
    GetGraphicsCaps().noExternalPixelsSubImageUpdate = true;
    ASSERT_TRUE(t->UploadExternalPixels(pixels, 0));
    EXPECT_EQ(m_Device.uploads.size(), 2u) << "a whole upload again";
}

// The classes' start-up hook makes the built-in textures once, uploaded
// and hidden; the clean-up hook forgets them.
TEST_F(Texture2DUpload, BuiltinTexturesAreMadeOnceWhenGraphicsStart)
{
    // The test depends on starting without built-in textures. The reset at the end leaves the
    // globals empty again.
    ASSERT_EQ(GetWhiteTexture(), nullptr);
    m_Device.uploads.clear();
    GetRuntimeTypeRegistry()->RunPostInitCallbacks();
    Texture2D* white = GetWhiteTexture();
    Texture2D* black = GetBlackTexture();
    ASSERT_NE(white, nullptr);
    ASSERT_NE(black, nullptr);
    // The textures are handed to the fixture, which destroys them in TearDown. Resetting the
    // globals further down only clears the pointers and destroys nothing that this test relies on.
    for (Texture* t : MadeBuiltinTextures())
        m_Objects.push_back(t);
    struct Expected
    {
        Texture2D* texture;
        const char* name;
        uint8_t value;
    };
    for (const Expected& e : {Expected{white, "ZeruzWhite", 255}, Expected{black, "ZeruzBlack", 0}})
    {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(e.texture->GetName(), e.name);
        EXPECT_EQ(e.texture->GetDataWidth(), 4);
        EXPECT_EQ(e.texture->GetDataHeight(), 4);
        EXPECT_EQ(e.texture->GetStoredTextureFormat(), int(kTexFormatRGBA32));
        EXPECT_EQ(e.texture->GetColorSpace(), 1);
        EXPECT_EQ(e.texture->GetHideFlags(), 125u);
        EXPECT_EQ(e.texture->GetSettings().m_Aniso, 0);
        EXPECT_EQ(e.texture->GetMipmapCount(), 1);
        EXPECT_TRUE(e.texture->IsUploadedToDevice());
        bool found = false;
        // Other built-in textures may upload as well, so the record is looked up by texture id and
        // not by position.
        for (const RecordedUpload& u : m_Device.uploads)
            if (u.id == e.texture->GetTextureIDValue().m_ID)
            {
                found = true;
                // A 4x4 RGBA32 image without further mips is 64 bytes. Every channel has the same
                // value, so the black texture also has an alpha of 0.
                EXPECT_EQ(u.bytes, std::vector<uint8_t>(64, e.value));
            }
        EXPECT_TRUE(found);
    }
    const size_t uploads = m_Device.uploads.size();
    // A second initialisation has to keep the existing textures: same pointer, and no further
    // upload.
    InitializeBuiltinTextures();
    EXPECT_EQ(GetWhiteTexture(), white);
    EXPECT_EQ(m_Device.uploads.size(), uploads);
    ResetBuiltinTextureGlobals();
    EXPECT_EQ(GetWhiteTexture(), nullptr);
    EXPECT_EQ(GetBlackTexture(), nullptr);
}

// The stored bytes serve as the measure of equality in the tests below: two textures count as
// equal when they write the same vector.
std::vector<uint8_t> WriteTexture(Texture2D& t)
{
    std::vector<uint8_t> bytes;
    WriteObjectToVector(t, bytes);
    return bytes;
}

TEST_F(Texture2DStoredForm, EveryTransferKindRoundTripsToIdenticalBytes)
{
    // The settings are given values that a fresh texture is unlikely to have, so a field lost in a
    // transfer shows up as a difference. Levels below mip 0 are not part of the pattern but are
    // stored and compared too.
    Texture2D* t = MakePattern(12, 8, true);
    t->SetName("pattern");
    t->GetSettings().m_Aniso = 4;
    t->GetSettings().m_WrapV = 2;
    t->SetUsageMode(3);
    t->SetStoredColorSpace(1);
    const std::vector<uint8_t> bytes = WriteTexture(*t);

    // The first route is the plain stream, where fields are read in the order in which they were
    // written.
    Texture2D* streamed = Make();
    ReadObjectFromVector(*streamed, bytes);
    EXPECT_EQ(WriteTexture(*streamed), bytes);
    EXPECT_EQ(streamed->GetDataWidth(), 12);
    // For 12x8 the levels are 12, 6, 3 and 1 texels wide, which makes 4.
    EXPECT_EQ(streamed->GetMipmapCount(), 4);
    EXPECT_EQ(streamed->GetSettings().m_Aniso, 4);

    TypeTree tree;
    GenerateTypeTree(*t, tree, 0);
    // The type tree has to account for every byte written. If it did not, the read by name below
    // would look for fields at wrong offsets.
    ASSERT_EQ(serializetest::WalkBytes(tree.Root(), bytes, 0), bytes.size());
    // The second route finds fields by name through the tree. The tree and cache must stay alive
    // while the reader uses them.
    Texture2D* byName = Make();
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    byName->VirtualRedirectTransfer(reader);
    EXPECT_EQ(WriteTexture(*byName), bytes);

    Texture2D* copy = Make();
    // The third route copies directly from object to object, with no byte vector passed in by the
    // test.
    CopySerialized(*t, *copy);
    EXPECT_EQ(WriteTexture(*copy), bytes);
}

TEST_F(Texture2DStoredForm, TypeTreeCarriesTheStoredNamesTypesAndFlags)
{
    Texture2D* t = MakePattern(4, 4, false);
    TypeTree tree;
    GenerateTypeTree(*t, tree, 0);
    struct Field
    {
        const char* name;
        const char* type;
        uint32_t flags;
    };
    // The table is in stored order, which is part of what is tested: entry i is compared with
    // child i + 1, since m_Name comes first.
    const Field expected[] = {
        {"m_ForcedFallbackFormat", "int", 0},
        {"m_DownscaleFallback", "bool", kAlignBytesFlag},
        {"m_Width", "int", 16},
        {"m_Height", "int", 16},
        {"m_CompleteImageSize", "int", 16},
        {"m_TextureFormat", "int", 1},
        {"m_MipCount", "int", 16},
        {"m_IsReadable", "bool", 0},
        {"m_StreamingMipmaps", "bool", kAlignBytesFlag},
        {"m_StreamingMipmapsPriority", "int", kAlignBytesFlag},
        {"m_ImageCount", "int", 16},
        {"m_TextureDimension", "int", 1},
        {"m_TextureSettings", "GLTextureSettings", 0},
        {"m_LightmapFormat", "int", 0},
        {"m_ColorSpace", "int", 0},
        {"image data", "TypelessData", kAlignBytesFlag},
        {"m_StreamData", "StreamingInfo", 0},
    };
    std::vector<TypeTreeIterator> children;
    for (TypeTreeIterator it = tree.Root().FirstChild(); !it.IsNull(); it = it.NextSibling())
        children.push_back(it);
    ASSERT_EQ(children.size(), 18u) << "m_Name and the table's fields";
    EXPECT_STREQ(children[0].Name(), "m_Name");
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(children[i + 1].Name(), expected[i].name);
        EXPECT_STREQ(children[i + 1].TypeName(), expected[i].type);
        // The mask keeps the align flag and the bits 1 and 16. Other flags on a node are ignored,
        // so they can change without failing this test.
        EXPECT_EQ(children[i + 1].GetNode()->m_MetaFlag & (kAlignBytesFlag | 0x11u), expected[i].flags);
    }
    // The typeless bytes carry the hidden flag on their element.
    const TypeTreeIterator element = children[16].FindChildByPath("data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_EQ(element.GetNode()->m_MetaFlag & 1u, 1u);
    const std::vector<std::string> dump = serializetest::DumpTree(tree);
    bool settingsVersion2 = false;
    // Both marks have to appear on the same line of the dump, so a v2 that belongs to another node
    // does not count.
    for (const std::string& line : dump)
        if (line.find("m_TextureSettings:GLTextureSettings 24") != std::string::npos && line.find("v2") != std::string::npos)
            settingsVersion2 = true;
    EXPECT_TRUE(settingsVersion2);
}

TEST_F(Texture2DStoredForm, ReadingNormalisesColourSpaceAndMarksCrunchedData)
{
    // The raw value is written as it is and normalised on reading: 5 becomes 1 and -3 becomes 0.
    for (int stored : {5, -3})
    {
        Texture2D* t = MakePattern(4, 4, false);
        t->SetStoredColorSpace(stored);
        Texture2D* read = Make();
        ReadObjectFromVector(*read, WriteTexture(*t));
        EXPECT_EQ(read->GetColorSpace(), stored > 0 ? 1 : 0);
    }
    Texture2D* crunched = Make();
    ASSERT_TRUE(crunched->InitTexture(8, 8, kTexFormatDXT5, kTexInitCrunched));
    Texture2D* read = Make();
    ReadObjectFromVector(*read, WriteTexture(*crunched));
    // The crunched state is not stored as a flag of its own in the field table; after the read the
    // init flags have to agree with the stored format, 29.
    EXPECT_EQ(read->GetStoredTextureFormat(), 29);
    EXPECT_NE(read->GetInitFlags() & kTexInitCrunched, 0u);
}

// The first stored form: a mip flag in place of the mip count.
struct StoredTexture2DV1
{
    core::string m_Name;
    // Format 4 goes with the RGBA32 size that VersionOneMipFlagReadsAsTheFullChain computes. A
    // test that changes the format must set pixels and m_CompleteImageSize to match.
    int32_t m_Width = 8, m_Height = 8, m_CompleteImageSize = 0, m_TextureFormat = 4;
    bool m_MipMap = true, m_IsReadable = true;
    int32_t m_ImageCount = 1, m_TextureDimension = 2;
    std::vector<uint8_t> pixels;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_CompleteImageSize, "m_CompleteImageSize");
        transfer.Transfer(m_TextureFormat, "m_TextureFormat");
        transfer.Transfer(m_MipMap, "m_MipMap");
        // The align flag sits on the second of the two bools, so they are stored side by side and
        // the padding follows both. Moving it to m_MipMap would change the layout.
        transfer.Transfer(m_IsReadable, "m_IsReadable", kAlignBytesFlag);
        transfer.Transfer(m_ImageCount, "m_ImageCount");
        transfer.Transfer(m_TextureDimension, "m_TextureDimension");
        // The byte count is transferred first and the bytes after it, both from pixels, so the two
        // cannot disagree within this record.
        uint32_t size = uint32_t(pixels.size());
        transfer.TransferTypelessData(size, "image data", 1);
        transfer.TransferTypelessDataBytes(size, pixels.data());
    }
};

void ReadStoredTexture(Texture2D& texture, StoredTexture2DV1& stored)
{
    TypeTree tree;
    // The tree is named Texture2D after the class that reads it, although it describes the old
    // struct. The read goes by name, so fields that the old form lacks are simply not found.
    serializetest::GenerateStructTree(stored, tree, "Texture2D");
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(stored);
    MemoryCacheReader cache(bytes);
    SafeBinaryReader reader(0);
    reader.Init(tree.Root(), cache, 0, bytes.size());
    texture.VirtualRedirectTransfer(reader);
}

TEST_F(Texture2DStoredForm, VersionOneMipFlagReadsAsTheFullChain)
{
    StoredTexture2DV1 old;
    old.m_Name = "old";
    // Four levels of 8x8 RGBA32 take 256 + 64 + 16 + 4 = 340 bytes. The size has to match the full
    // chain, because the old record gives only a flag and no count.
    old.m_CompleteImageSize = int32_t(CalculateImageMipMapsSize(8, 8, kTexFormatRGBA32, 4));
    old.pixels.resize(size_t(old.m_CompleteImageSize));
    for (size_t i = 0; i < old.pixels.size(); ++i)
        old.pixels[i] = uint8_t(i);
    Texture2D* t = Make();
    ReadStoredTexture(*t, old);
    EXPECT_STREQ(t->GetName(), "old");
    EXPECT_EQ(t->GetMipmapCount(), 4);
    ASSERT_NE(t->GetTextureData(), nullptr);
    EXPECT_EQ(0, std::memcmp(t->GetTextureData()->GetData(), old.pixels.data(), old.pixels.size()));
    // Missing fields keep their defaults.
    EXPECT_EQ(t->GetSettings().m_FilterMode, 1);
}

// Crunched bytes that do not decompress: nothing reaches the device and the
// error names the texture.
TEST_F(Texture2DUpload, CrunchedDataThatDoesNotDecompressIsRefusedInTheTexturesName)
{
    StoredTexture2DV1 stored;
    stored.m_Name = "crunched";
    stored.m_TextureFormat = int32_t(kTexFormatDXT5Crunched);
    // With the mip flag off the texture has a single level, which is where the "mips 1" in the
    // expected message comes from.
    stored.m_MipMap = false;
    stored.pixels.assign(16, 0xAB);
    stored.m_CompleteImageSize = 16;
    Texture2D* t = Make();
    ReadStoredTexture(*t, stored);
    // The bytes must have survived the read. Otherwise the upload would stop for lack of data and
    // the test would never get to the decompression.
    ASSERT_NE(t->GetTextureData(), nullptr);
    ASSERT_NE(t->GetTextureData()->GetData(), nullptr);
    // The capture starts after the read, so messages from loading are not mistaken for the one
    // from the upload.
    LogCapture log;
    t->UploadTexture();
    EXPECT_TRUE(m_Device.uploads.empty());
    ASSERT_FALSE(LogCapture::Entries().empty());
    EXPECT_EQ(LogLast(), "Failed to decompress Crunch texture data (size 8x8 format " + std::to_string(int(kTexFormatDXT5Crunched)) +
                             " mips 1)");
    EXPECT_EQ(LogCapture::Entries().back().instanceID, t->GetInstanceID());
}

// A readable texture stored without its pixels: nothing would fill a buffer
// sized by the layout, so none is made (a huge claimed layout costs nothing
// and no uninitialised pixels are read or written back).
TEST_F(Texture2DStoredForm, AReadableTextureWithoutStoredPixelsKeepsNoBuffer)
{
    Texture2D* t = MakePattern(4, 4, false);
    ASSERT_TRUE(t->IsReadable());
    const std::vector<uint8_t> full = WriteTexture(*t);
    // The tail is the pixel byte count, 64 pixel bytes and the stream record
    // (offset, size, empty path).
    const size_t tail = 4 + 64 + 12;
    ASSERT_GT(full.size(), tail);
    uint32_t count = 0;
    // Reading the count back confirms that the computed tail starts where the test believes. If a
    // field is added after the pixels, this fails before the bytes are spliced wrongly.
    std::memcpy(&count, &full[full.size() - tail], 4);
    ASSERT_EQ(count, 64u);
    // The new record keeps everything before the tail, puts a zero count in place of the old one,
    // drops the 64 pixel bytes and keeps the 12-byte stream record. The layout fields still claim
    // 64 bytes.
    std::vector<uint8_t> bytes(full.begin(), full.end() - tail);
    bytes.insert(bytes.end(), 4, 0);
    bytes.insert(bytes.end(), full.end() - 12, full.end());

    Texture2D* read = Make();
    ReadObjectFromVector(*read, bytes);
    // The data object exists and carries the layout, but its buffer is null. Code that reads
    // pixels therefore has to check both pointers.
    ASSERT_NE(read->GetTextureData(), nullptr);
    EXPECT_EQ(read->GetTextureData()->GetData(), nullptr);
    EXPECT_EQ(read->GetDataWidth(), 4);
    const std::vector<uint8_t> again = WriteTexture(*read);
    // Writing the texture again gives the same bytes, so the zero count is kept and not replaced
    // by the size of the layout.
    EXPECT_EQ(again, bytes);
}

TEST_F(Texture2DStoredForm, ALayoutThatDisagreesWithItsBytesKeepsNoPixels)
{
    Texture2D* t = MakePattern(4, 4, false);
    t->SetName("broken");
    std::vector<uint8_t> bytes = WriteTexture(*t);
    // m_CompleteImageSize follows the name (4 + 8 bytes), the two base fields
    // and m_Width, m_Height.
    const size_t at = 4 + 8 + 4 + 4 + 4 + 4;
    int32_t size = 0;
    std::memcpy(&size, &bytes[at], 4);
    // Guards the offset: 4 * 4 texels of 4 bytes are 64, so any other value means that the wrong
    // field is about to be overwritten.
    ASSERT_EQ(size, 64);
    // One size is smaller than the 64 bytes present and one is close to the 32-bit maximum. The
    // second must be refused without an attempt to use it as a size.
    for (int32_t bad : {32, 0x7FFFFFF0})
    {
        std::memcpy(&bytes[at], &bad, 4);
        Texture2D* read = Make();
        // A new capture in each pass ties the expected single message to this one read.
        LogCapture log;
        ReadObjectFromVector(*read, bytes);
        // Unlike the record without pixels above, a contradictory layout leaves no data object at
        // all.
        EXPECT_EQ(read->GetTextureData(), nullptr);
        ASSERT_EQ(LogCount(), 1u);
        EXPECT_NE(LogLast().find("'broken'"), std::string::npos) << LogLast();
    }
}
} // namespace
