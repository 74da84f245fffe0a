// The texture-sheet module: its clamps and reset, the sheet positions of the
// lifetime, speed and FPS modes over the three layouts (expected values from
// the module's arithmetic), the one-lane twins, and the sprite tiles over
// real sprites and textures on the null device; every member of the kernel
// family against the frame value worked out one particle at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Math/AnimationCurveKeys.h"
#include "Runtime/ParticleSystem/MinMaxCurve.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/ParticleSystem/Modules/UVModuleSpriteTiles.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleSystemParticles.h"
#include "tests/Runtime/2D/SpriteTestSupport.h"
#include "tests/Runtime/ParticleSystem/ParticleTestSupport.h"

namespace
{
using namespace serializetest;
using particletest::FloatBits;
using particletest::StreamRead;

[[maybe_unused]] testing::Environment* const s_SheetEnvironment = testing::AddGlobalTestEnvironment(new spritetest::SpriteEnvironment);

// n particles (padded to four) at the given ages, seeds 1.., lifetime 2 s.
void FillSheetStore(ParticleSystemParticles& ps, const std::vector<float>& ages)
{
    const size_t n = ages.size();
    ps.Resize((n + 3) & ~size_t(3));
    for (size_t i = 0; i < ps.GetParticleCount(); ++i)
    {
        ps.agePercent[i] = i < n ? ages[i] : 0.0f;
        ps.invStartLifetime[i] = 0.5f;
        ps.randomSeed[i] = static_cast<uint32_t>(i + 1) * 2654435761u;
        for (int a = 0; a < 3; ++a)
            ps.velocity[a][i] = ps.animatedVelocity[a][i] = 0.0f;
    }
    ps.Resize(n);
}

std::vector<float> Positions(const UVModule& m, ParticleSystemParticles& ps, bool oneLane = false)
{
    std::vector<float> out((ps.GetParticleCount() + 3) & ~size_t(3), -1.0f);
    m.Update(ps, out.data(), oneLane);
    out.resize(ps.GetParticleCount());
    return out;
}
}

TEST(ParticleTextureSheet, ResetAndClamps)
{
    UVModule m(kMemDefault);
    EXPECT_FALSE(m.enabled);
    EXPECT_EQ(m.tilesX * m.tilesY, 1);
    EXPECT_EQ(m.fps, 30.0f);
    EXPECT_EQ(m.cycles, 1.0f);
    EXPECT_EQ(m.uvChannelMask, -1);
    EXPECT_TRUE(m.randomRow);
    ASSERT_EQ(m.sprites.size(), 1u);
    EXPECT_EQ(m.sprites[0].sprite.m_InstanceID, 0);
    EXPECT_EQ(m.frameOverTime.GetState(), kMinMaxCurveCurve);
    EXPECT_EQ(m.frameOverTime.GetScalar(), 0.9999f);
    // Reset keeps the first of three references.
    m.sprites.resize_initialized(3);
    m.sprites[0].sprite.m_InstanceID = 5;
    m.sprites[2].sprite.m_InstanceID = 9;
    m.Reset();
    ASSERT_EQ(m.sprites.size(), 1u);
    EXPECT_EQ(m.sprites[0].sprite.m_InstanceID, 5);

    m.tilesX = -3;
    m.tilesY = 0;
    m.cycles = 0.5f;
    m.fps = 0.0f;
    m.mode = 7;
    m.timeMode = 5;
    m.speedRange.x = -2.0f;
    m.speedRange.y = 3.0f;
    m.frameOverTime.SetScalar(1.5f);
    m.startFrame.SetScalar(-0.2f);
    m.rowIndex = 9;
    const std::vector<uint8_t> bytes = WriteStruct(m);
    EXPECT_EQ(m.tilesX, 1) << "the writer clamps after writing";
    UVModule read(kMemDefault);
    size_t end = 0;
    ASSERT_TRUE(StreamRead(read, bytes, &end));
    EXPECT_EQ(end, bytes.size());
    EXPECT_EQ(read.tilesX, 1);
    EXPECT_EQ(read.tilesY, 1);
    EXPECT_EQ(read.cycles, 1.0f);
    EXPECT_EQ(read.fps, 0.0001f);
    EXPECT_EQ(read.mode, 1);
    EXPECT_EQ(read.timeMode, 2);
    EXPECT_EQ(read.speedRange.x, 0.0f);
    EXPECT_EQ(read.speedRange.y, 3.0f);
    EXPECT_EQ(read.frameOverTime.GetScalar(), 0.9999f);
    EXPECT_EQ(read.startFrame.GetScalar(), 0.0f);
    EXPECT_EQ(read.rowIndex, 9) << "a transfer alone leaves the row";
    read.tilesY = 4;
    read.CheckConsistency();
    EXPECT_EQ(read.rowIndex, 3);
    read.rowIndex = -2;
    read.CheckConsistency();
    EXPECT_EQ(read.rowIndex, 0);
    m.fps = 1e9f;
    ASSERT_TRUE(StreamRead(read, WriteStruct(m)));
    EXPECT_EQ(read.fps, 100000.0f);
}

// "speedRange" is a vector node: it carries the vector meta flag, its two
// floats four bytes each; its neighbours carry no such flag.
TEST(ParticleTextureSheet, SpeedRangeNodeCarriesTheVectorFlag)
{
    UVModule m(kMemDefault);
    TypeTree tree;
    GenerateStructTree(m, tree, "UVModule");
    const std::vector<TypeTreeNode>& nodes = tree.Nodes();
    bool found = false;
    for (uint32_t i = 0; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Level != 1)
            continue;
        TypeTreeIterator it(&tree, i);
        const std::string name = it.Name();
        const uint32_t flag = nodes[i].m_MetaFlag & kTransferAsArrayEntryFlag;
        if (name != "speedRange")
        {
            EXPECT_EQ(flag, 0u) << name;
            continue;
        }
        found = true;
        EXPECT_EQ(std::string(it.TypeName()), "Vector2f");
        EXPECT_EQ(flag, uint32_t(kTransferAsArrayEntryFlag));
        ASSERT_LT(i + 2, nodes.size());
        for (uint32_t c = i + 1; c <= i + 2; ++c)
        {
            EXPECT_EQ(nodes[c].m_Level, 2);
            EXPECT_EQ(nodes[c].m_ByteSize, 4);
        }
    }
    EXPECT_TRUE(found);
}

TEST(ParticleTextureSheet, LifetimeModeAndLayouts)
{
    UVModule m(kMemDefault);
    m.enabled = true;
    ParticleSystemParticles ps(kMemDefault);
    FillSheetStore(ps, {0.0f, 50.0f, 100.0f, 100.00001f, 75.0f});
    // The default ramp times 0.9999: the last frame at the end, no wrap.
    std::vector<float> p = Positions(m, ps);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_NEAR(p[1], 0.49995f, 1e-5f);
    EXPECT_NEAR(p[2], 0.9999f, 1e-6f);
    EXPECT_EQ(p[3], p[2]) << "100.00001 % rounds to the same time";
    m.cycles = 2.0f;
    p = Positions(m, ps);
    EXPECT_NEAR(p[4], 0.49985f, 1e-5f);
    // Constants: 0.5 + 3 x 0.25 = 1.25, wrapped to 0.25 for every age.
    m.startFrame.Reset(kMinMaxCurveConstant, 0.5f);
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.25f);
    m.cycles = 3.0f;
    for (float v : Positions(m, ps))
        EXPECT_EQ(v, 0.25f);
    // Two constants 0 and 0.5: a fixed value per particle, by its seed.
    m.startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    m.frameOverTime.Reset(kMinMaxCurveTwoConstants, 0.5f);
    m.frameOverTime.SetMinScalar(0.0f);
    m.cycles = 1.0f;
    p = Positions(m, ps);
    for (size_t i = 0; i < p.size(); ++i)
        EXPECT_FLOAT_EQ(p[i], 0.5f * ParticleRandom01(ps.randomSeed[i], 326370691u)) << i;
    // Single row of a 4 x 2 grid, row 1: a wrapped 0.5 lands on 0.75.
    m.animationType = UVModule::kSingleRow;
    m.randomRow = false;
    m.tilesX = 4;
    m.tilesY = 2;
    m.rowIndex = 1;
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.5f);
    for (float v : Positions(m, ps))
        EXPECT_EQ(v, 0.75f);
    // Row 7 of 2 rows uses the last row.
    m.rowIndex = 7;
    EXPECT_EQ(Positions(m, ps)[0], 0.75f);
    // 1 x 25 tiles, row 5: single precision puts the start on row 4.
    m.tilesX = 1;
    m.tilesY = 25;
    m.rowIndex = 5;
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    EXPECT_FLOAT_EQ(Positions(m, ps)[0], 4.0f * (1.0f / 25.0f));
    // A random row: the row the seed draws, and the position within it.
    m.randomRow = true;
    m.tilesX = 4;
    m.tilesY = 2;
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.5f);
    p = Positions(m, ps);
    for (size_t i = 0; i < p.size(); ++i)
    {
        const float q = ParticleRandom01(ps.randomSeed[i], 2941263940u);
        const float a = 0.5f * std::floor(2.0f * q);
        EXPECT_FLOAT_EQ(p[i], a + 0.5f * 0.5f) << i;
    }
    // Sprites mode ignores the animation type and wraps like the sheet.
    m.mode = UVModule::kModeSprites;
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.startFrame.Reset(kMinMaxCurveConstant, 0.0f);
    for (float v : Positions(m, ps))
        EXPECT_EQ(v, 0.0f);
}

TEST(ParticleTextureSheet, SpeedAndFpsModes)
{
    UVModule m(kMemDefault);
    m.enabled = true;
    ParticleSystemParticles ps(kMemDefault);
    FillSheetStore(ps, {50.0f, 50.0f, 50.0f, 50.0f, 50.0f});
    // Speed mode over (0, 10): rest 0, speed 5 about 0.5, full speed just
    // below 1.
    m.timeMode = UVModule::kTimeSpeed;
    m.speedRange.x = 0.0f;
    m.speedRange.y = 10.0f;
    ps.velocity[0][1] = 3.0f;
    ps.animatedVelocity[1][1] = 4.0f;
    ps.velocity[2][2] = 10.0f;
    ps.velocity[2][3] = 30.0f;
    std::vector<float> p = Positions(m, ps);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_NEAR(p[1], 0.4999995f, 1e-6f);
    EXPECT_NEAR(p[2], 0.999999f, 1e-6f);
    EXPECT_NEAR(p[3], 0.999999f, 1e-6f);
    m.cycles = 2.0f;
    EXPECT_NEAR(Positions(m, ps)[2], 0.999998f, 1e-6f);
    // FPS 30 on 4 x 4 tiles: k = 1.875; ages 0.5 s and 0.6 s.
    m.timeMode = UVModule::kTimeFPS;
    m.tilesX = m.tilesY = 4;
    ps.agePercent[0] = 25.0f;  // 0.25 / 0.5 = 0.5 s
    ps.agePercent[1] = 30.0f;  // 0.6 s
    ps.agePercent[2] = 50.0f;  // 1 s
    p = Positions(m, ps);
    EXPECT_FLOAT_EQ(p[0], 0.9375f);
    EXPECT_NEAR(p[1], 0.125f, 1e-5f);
    EXPECT_FLOAT_EQ(p[2], 0.875f);
    m.startFrame.Reset(kMinMaxCurveConstant, 0.5f);
    ps.agePercent[4] = 0.0f;
    EXPECT_EQ(Positions(m, ps)[4], 0.5f);
}

TEST(ParticleTextureSheet, EveryModeEqualsItsOneLaneTwin)
{
    ParticleSystemParticles ps(kMemDefault);
    std::vector<float> ages;
    for (int i = 0; i < 37; ++i)
        ages.push_back(static_cast<float>(i) * 2.9f);
    FillSheetStore(ps, ages);
    for (size_t i = 0; i < ages.size(); ++i)
        ps.velocity[i % 3][i] = static_cast<float>(i) * 0.3f;
    for (int timeMode = 0; timeMode < 3; ++timeMode)
        for (int layout = 0; layout < 3; ++layout)
        {
            UVModule m(kMemDefault);
            m.timeMode = timeMode;
            m.mode = layout == 2 ? UVModule::kModeSprites : UVModule::kModeGrid;
            m.animationType = layout == 1 ? UVModule::kSingleRow : UVModule::kWholeSheet;
            m.tilesX = 3;
            m.tilesY = 5;
            m.cycles = 2.5f;
            m.startFrame.Reset(kMinMaxCurveTwoConstants, 0.75f);
            m.speedRange.y = 7.0f;
            const std::vector<float> four = Positions(m, ps), one = Positions(m, ps, true);
            for (size_t i = 0; i < four.size(); ++i)
                EXPECT_EQ(FloatBits(four[i]), FloatBits(one[i])) << timeMode << " " << layout << " " << i;
        }
}

namespace
{
// The five forms a sheet curve takes, each built from values in [0, 0.9]:
// constant, two constants, two optimised curves, one optimised curve and a
// four-key curve that only evaluates (its state 2, so it blends by r).
enum SheetForm
{
    kFormConstant,
    kFormTwoConstants,
    kFormTwoCurvesOptimized,
    kFormCurveOptimized,
    kFormEvaluated,
};

void AssignSheetKeys(AnimationCurve& c, std::initializer_list<Keyframe> keys)
{
    c.Assign(keys.begin(), keys.size());
    c.InvalidateCache();
}

void SetSheetForm(MinMaxCurve& c, SheetForm form, float base)
{
    switch (form)
    {
    case kFormConstant:
        c.Reset(kMinMaxCurveConstant, base);
        break;
    case kFormTwoConstants:
        c.Reset(kMinMaxCurveTwoConstants, base + 0.4f);
        c.SetMinScalar(base);
        break;
    case kFormTwoCurvesOptimized:
    case kFormCurveOptimized:
        c.Reset(form == kFormCurveOptimized ? kMinMaxCurveCurve : kMinMaxCurveTwoCurves, 0.9f);
        AssignSheetKeys(c.EditMaxCurve(), {Keyframe(0.0f, base), Keyframe(1.0f, 1.0f)});
        AssignSheetKeys(c.EditMinCurve(), {Keyframe(0.0f, 0.0f), Keyframe(1.0f, base)});
        break;
    case kFormEvaluated:
        c.Reset(kMinMaxCurveTwoCurves, 0.9f);
        AssignSheetKeys(c.EditMaxCurve(), {Keyframe(0.0f, base), Keyframe(0.3f, 1.0f), Keyframe(0.6f, 0.2f), Keyframe(1.0f, 0.7f)});
        AssignSheetKeys(c.EditMinCurve(), {Keyframe(0.0f, 0.0f), Keyframe(0.5f, base), Keyframe(0.7f, 0.1f), Keyframe(1.0f, 0.4f)});
        break;
    }
    c.SetOptimized(c.BuildCurves());
}

// The form's value at t with the random value r, one particle at a time.
float SheetFormValue(const MinMaxCurve& c, SheetForm form, float t, float r)
{
    switch (form)
    {
    case kFormConstant:
        return c.GetScalar();
    case kFormTwoConstants:
        return c.GetMinScalar() + r * (c.GetScalar() - c.GetMinScalar());
    case kFormTwoCurvesOptimized:
    {
        const float m = c.GetMinPolynomial()->Evaluate(t), M = c.GetMaxPolynomial()->Evaluate(t);
        return m + r * (M - m);
    }
    case kFormCurveOptimized:
        return c.GetMaxPolynomial()->Evaluate(t);
    default:
    {
        const float m = c.GetMinCurve()->EvaluateWithoutCache(t) * c.GetScalar(), M = c.GetMaxCurve()->EvaluateWithoutCache(t) * c.GetScalar();
        return m + r * (M - m);
    }
    }
}
}

// Every member of the kernel family against the frame value worked out one
// particle at a time: 3 time modes, 4 layouts (sprites, whole sheet, fixed
// and random row), 5 start-frame forms and, in the lifetime mode, 5
// frame-over-time forms; four lanes and the one-lane twin.
TEST(ParticleTextureSheet, EveryKernelMatchesTheFrameValueFormula)
{
    ParticleSystemParticles ps(kMemDefault);
    std::vector<float> ages;
    for (int i = 0; i < 11; ++i)
        ages.push_back(static_cast<float>(i) * 9.7f);
    FillSheetStore(ps, ages);
    for (size_t i = 0; i < ages.size(); ++i)
        ps.velocity[i % 3][i] = static_cast<float>(i) * 0.7f;
    const float fps = 7.0f, cycles = 1.5f;
    int checked = 0;
    for (int timeMode = 0; timeMode < 3; ++timeMode)
        for (int layout = 0; layout < 4; ++layout)
            for (int startForm = 0; startForm < 5; ++startForm)
                for (int overForm = 0; overForm < (timeMode == UVModule::kTimeLifetime ? 5 : 1); ++overForm)
                {
                    UVModule m(kMemDefault);
                    m.enabled = true;
                    m.timeMode = timeMode;
                    m.mode = layout == 0 ? UVModule::kModeSprites : UVModule::kModeGrid;
                    m.animationType = layout >= 2 ? UVModule::kSingleRow : UVModule::kWholeSheet;
                    m.randomRow = layout == 3;
                    m.tilesX = 3;
                    m.tilesY = 4;
                    m.rowIndex = 2;
                    m.cycles = cycles;
                    m.fps = fps;
                    m.speedRange.x = 1.0f;
                    m.speedRange.y = 6.0f;
                    SetSheetForm(m.startFrame, SheetForm(startForm), 0.3f);
                    SetSheetForm(m.frameOverTime, SheetForm(overForm), 0.1f);
                    const std::vector<float> four = Positions(m, ps), one = Positions(m, ps, true);
                    for (size_t i = 0; i < ages.size(); ++i)
                    {
                        const uint32_t seed = ps.randomSeed[i];
                        const float s = SheetFormValue(m.startFrame, SheetForm(startForm), 0.0f, ParticleRandom01(seed, 1454627760u));
                        float k = cycles, tau;
                        if (timeMode == UVModule::kTimeLifetime)
                            tau = SheetFormValue(m.frameOverTime, SheetForm(overForm), ps.agePercent[i] * 0.01f, ParticleRandom01(seed, 326370691u));
                        else if (timeMode == UVModule::kTimeSpeed)
                        {
                            k = cycles * 0.999999f;
                            const float v = std::sqrt(ps.velocity[0][i] * ps.velocity[0][i] + ps.velocity[1][i] * ps.velocity[1][i] +
                                                      ps.velocity[2][i] * ps.velocity[2][i]);
                            tau = std::clamp((v - 1.0f) / 5.0f, 0.0f, 1.0f);
                        }
                        else
                        {
                            k = fps / 12.0f;
                            tau = ps.agePercent[i] * 0.01f / ps.invStartLifetime[i];
                        }
                        const float f = s + k * tau;
                        float expected = f - std::floor(f);
                        if (layout >= 2)
                        {
                            const float rs = 0.25f;
                            const float q = layout == 3 ? ParticleRandom01(seed, 2941263940u) : rs * 2.0f;
                            const float a = rs * std::floor(4.0f * q);
                            expected = a + expected * rs;
                        }
                        EXPECT_NEAR(four[i], expected, 2e-5f) << timeMode << " " << layout << " " << startForm << " " << overForm << " " << i;
                        EXPECT_EQ(FloatBits(four[i]), FloatBits(one[i])) << timeMode << " " << layout << " " << startForm << " " << overForm;
                        ++checked;
                    }
                }
    EXPECT_EQ(checked, (4 * 5 * 5 + 4 * 5 + 4 * 5) * 11);
}

// A frame value a hair below 0 wraps to exactly 1 (the renderer bounds the
// frame it reads); -0.25 wraps to 0.75.
TEST(ParticleTextureSheet, FrameValuesBelowZeroWrap)
{
    UVModule m(kMemDefault);
    m.enabled = true;
    ParticleSystemParticles ps(kMemDefault);
    FillSheetStore(ps, {10.0f, 60.0f});
    m.frameOverTime.Reset(kMinMaxCurveConstant, 0.0f);
    m.startFrame.Reset(kMinMaxCurveConstant, -1e-9f);
    for (float v : Positions(m, ps))
        EXPECT_EQ(v, 1.0f);
    m.startFrame.Reset(kMinMaxCurveConstant, -0.25f);
    for (float v : Positions(m, ps))
        EXPECT_EQ(v, 0.75f);
}

class ParticleSheetSprites : public spritetest::SpriteTest
{
protected:
    Sprite* MakeSprite(Texture2D* texture, float x, float y, float w, float h)
    {
        Sprite* s = Make<Sprite>();
        s->GetRenderData().texture.m_InstanceID = texture != nullptr ? texture->GetInstanceID() : 0;
        s->GetRenderData().textureRect = SpriteRectf{x, y, w, h};
        s->m_Pivot = SpriteVector2f{0.5f, 0.5f};
        return s;
    }
    static void SetSprites(UVModule& m, std::initializer_list<Object*> sprites)
    {
        m.sprites.clear();
        for (Object* o : sprites)
            m.sprites.push_back(UVModuleSpriteData{PPtr<Object>{o != nullptr ? o->GetInstanceID() : 0}});
    }
};

TEST_F(ParticleSheetSprites, TilesOfThreeSpritesOnOneTexture)
{
    Texture2D* sheet = MakeTexture(256, 128);
    Texture2D* other = MakeTexture(64, 64);
    UVModule m(kMemDefault);
    m.enabled = true;
    m.mode = UVModule::kModeSprites;
    Sprite* a = MakeSprite(sheet, 0, 0, 64, 64);
    Sprite* b = MakeSprite(sheet, 64, 0, 64, 64);
    Sprite* c = MakeSprite(sheet, 128, 0, 128, 64);
    SetSprites(m, {a, b, c});
    BuildUVModuleSpriteTiles(m);
    ASSERT_EQ(m.spriteTiles.size(), 3u);
    EXPECT_EQ(m.GetFrameCount(), 3);
    const float uvMin[3] = {0.0f, 0.25f, 0.5f}, uvMax[3] = {0.25f, 0.5f, 1.0f}, scale[3] = {1.0f, 1.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
    {
        const UVModuleSpriteTile& t = m.spriteTiles[i];
        EXPECT_EQ(t.uvMin[0], uvMin[i]);
        EXPECT_EQ(t.uvMin[1], 0.0f);
        EXPECT_EQ(t.uvMax[0], uvMax[i]);
        EXPECT_EQ(t.uvMax[1], 0.5f);
        EXPECT_EQ(t.pivotOffset[0], 0.0f);
        EXPECT_EQ(t.sizeScale[0], scale[i]);
        EXPECT_EQ(t.sizeScale[1], 1.0f);
    }
    EXPECT_EQ(m.spriteTextureID, sheet->GetTextureID(false));
    // The second sprite on another texture: all three show the first.
    b->GetRenderData().texture.m_InstanceID = other->GetInstanceID();
    BuildUVModuleSpriteTiles(m);
    ASSERT_EQ(m.spriteTiles.size(), 3u);
    for (int i = 1; i < 3; ++i)
        EXPECT_EQ(m.spriteTiles[i].uvMax[0], 0.25f) << i;
    // A texture-less sprite first: two tiles, the second a copy of the
    // first, and the texture id from the first sprite's (empty) data.
    b->GetRenderData().texture.m_InstanceID = sheet->GetInstanceID();
    Sprite* bare = MakeSprite(nullptr, 0, 0, 8, 8);
    SetSprites(m, {bare, b, c});
    BuildUVModuleSpriteTiles(m);
    ASSERT_EQ(m.spriteTiles.size(), 2u);
    EXPECT_EQ(m.spriteTiles[1].uvMin[0], 0.25f);
    EXPECT_EQ(m.spriteTiles[1].uvMax[0], 0.5f);
    EXPECT_EQ(m.spriteTextureID, 0u);
    // Null entries, a non-sprite, or nothing: the single default tile.
    SetSprites(m, {nullptr, sheet});
    BuildUVModuleSpriteTiles(m);
    ASSERT_EQ(m.spriteTiles.size(), 1u);
    EXPECT_EQ(m.spriteTiles[0].uvMax[0], 0.0f);
    EXPECT_EQ(m.spriteTiles[0].sizeScale[0], 1.0f);
    EXPECT_EQ(m.spriteTextureID, 0u);
    SetSprites(m, {});
    BuildUVModuleSpriteTiles(m);
    EXPECT_EQ(m.spriteTiles.size(), 1u);
    // Grid mode leaves the table and clears the id.
    m.mode = UVModule::kModeGrid;
    m.spriteTextureID = 7;
    BuildUVModuleSpriteTiles(m);
    EXPECT_EQ(m.spriteTiles.size(), 1u);
    EXPECT_EQ(m.spriteTextureID, 0u);
}
