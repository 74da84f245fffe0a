// GUI styles drawn on the GLES device over Mesa's software rasteriser,
// inside the clip set-up a repaint makes: a nine-slice background whose
// texels name their column and row, a label in a dynamic font, the clip
// texture masking clipped text, half alpha when disabled; the GUI
// materials and the clip texture made and forgotten.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Modules/IMGUI/GUIResources.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyle.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextRendering.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/TextureBindingFacts.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ParsedShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "tests/Modules/IMGUI/IMGUITestEngine.h"
#include "tests/Runtime/Camera/RenderLoops/RenderLoopTestScene.h"
#include "tests/Runtime/GfxDevice/opengles/MesaGfxDevice.h"
#include "tests/Runtime/GfxDevice/opengles/MesaPackedShader.h"
#include "tests/Runtime/Utilities/LogCapture.h"

void RegisterTexture2DClass();
Object* MakeIMGUIBackground(int size);
TextRendering::Font* MakeIMGUITestFont(int fontSize, int glyphTextureSize, std::vector<Object*>& owned);

namespace imguigles
{
class StyleGlesEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        StartIMGUITestEngine();
    }
    void TearDown() override
    {
        TextRendering::TextRenderingModuleEnd();
        CleanupRenderManager();
        ShutdownObjectModel();
        ExecuteStaticCleanups();
    }
};
[[maybe_unused]] testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new StyleGlesEnvironment);

int g_ColorSpace = 0;
int ColorSpace() { return g_ColorSpace; }

constexpr int kScreen = 96;

struct Pixel
{
    int r, g, b;
};

class GUIStyleOnGles : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateJobQueue("Job", "Worker", 1);
        ASSERT_NO_FATAL_FAILURE(m_Gles.Create());
        m_Device = m_Gles.Device();
        InstallRenderLoopTestTargets();
        SetGlobalMaximumShaderLOD(2147483647);
        m_Mapper = InstallTestScriptMapper();
        Shader* error = PackGlesTestShader(DataShaderPath("Internal-ErrorShader.shader"));
        ASSERT_NE(error, nullptr);
        m_Owned.push_back(error);
        Shader::SetDefaultRuntimeShader(error->GetShaderFormShader());
        for (const char* name : {"Internal-GUITextureClip", "Internal-GUITextureBlit", "Internal-GUITextureClipText", "Internal-GUIRoundedRect"})
        {
            Shader* s = PackGlesTestShader(DataShaderPath(std::string(name) + ".shader"));
            ASSERT_NE(s, nullptr) << name;
            m_Owned.push_back(s);
            m_Mapper->AddShader(s, (std::string("Hidden/") + name).c_str());
        }
        m_Target = MakeRenderLoopTestCamera(kScreen);
        BindRenderLoopTestTarget(m_Target);
        m_Device->SetViewport(RectInt{0, 0, kScreen, kScreen});
        m_Device->DisableScissor();
        m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
        ResetGUIResources();
        CreateGUIStates();
        MakeFont();
        m_Background = MakeIMGUIBackground(32);
        m_Owned.push_back(m_Background);
    }
    void TearDown() override
    {
        DestroyGUIStates();
        TextRendering::FlushCachedTextGenerators();
        for (Material* m : {GetIMGUIClipMaterial(), GetIMGUIBlitMaterial(), GetIMGUIClipTextMaterial(), GetIMGUIRoundedRectMaterial()})
            if (m != nullptr)
                DestroySingleObject(m);
        if (Object* clip = GetGUIClipTexture())
            DestroySingleObject(clip);
        ResetGUIResources();
        SetStyleDefaultFont(0);
        Matrix4x4f identity;
        identity.SetIdentity();
        SetDevicePixelAlignment(0, 0, identity, identity);
        DestroyRenderLoopTestCamera(m_Target);
        ClearStaticVertexFormats();
        if (m_Device != nullptr)
        {
            m_Device->ReleasePerFrameGeometry();
            m_Device->ReleaseSharedGeometryBuffers();
        }
        Shader::SetDefaultRuntimeShader(nullptr);
        for (size_t i = m_Owned.size(); i-- > 0;)
            DestroySingleObject(m_Owned[i]);
        m_Owned.clear();
        RemoveTestScriptMapper(m_Mapper);
        ResetRenderLoopTestTargets();
        m_Gles.Destroy();
        DestroyJobQueue();
    }

    // A dynamic font over the installed face; styles without a font of
    // their own use it.
    void MakeFont()
    {
        m_Font = MakeIMGUITestFont(16, 256, m_Owned);
        ASSERT_NE(m_Font, nullptr);
        SetStyleDefaultFont(m_Font->GetInstanceID());
    }

    // A repaint of display 0 with the mouse far away: the clip frame sets up
    // the projection, viewport and clip texture for the whole target.
    GUIState& BeginRepaint()
    {
        GUIState& s = *GetGUIStateForDisplay(0);
        s.Event() = InputEvent(0);
        s.Event().type = InputEvent::kRepaint;
        s.Event().mousePosition[0] = s.Event().mousePosition[1] = -500;
        s.Clip().BeginOnGUI(s.Event());
        return s;
    }

    // GUI coordinates have y down; the target's rows are read from the bottom.
    Pixel At(int x, int y)
    {
        uint8_t p[4] = {};
        ReadRenderLoopTestPixel(*m_Device, m_Target, x, kScreen - 1 - y, p);
        return Pixel{p[0], p[1], p[2]};
    }
    // The background's texel (column, row) as the test texture holds it;
    // row 0 is the texture's bottom row, drawn at the rect's bottom edge.
    static Pixel Texel(int column, int row) { return Pixel{4 + 8 * column, 4 + 8 * row, 0}; }
    void ExpectTexel(int x, int y, int column, int row, float scale, const char* what)
    {
        const Pixel got = At(x, y), want = Texel(column, row);
        EXPECT_NEAR(got.r, want.r * scale, 2) << what << " at " << x << ", " << y;
        EXPECT_NEAR(got.g, want.g * scale, 2) << what << " at " << x << ", " << y;
        EXPECT_EQ(got.b, 0) << what << " at " << x << ", " << y;
    }
    // Text is drawn white; the background has no blue.
    bool IsText(int x, int y) { return At(x, y).b > 60; }

    GUIStyle BoxStyle()
    {
        GUIStyle style;
        style.m_States[GUIStyle::kNormal].m_Background = m_Background->GetInstanceID();
        style.m_States[GUIStyle::kNormal].m_TextColor = ColorRGBAf(1, 1, 1, 1);
        style.m_Offsets[GUIStyle::kBorder] = RectOffset{8, 8, 8, 8};
        style.m_Offsets[GUIStyle::kPadding] = RectOffset{10, 10, 6, 6};
        style.m_Alignment = 4;  // middle centre
        return style;
    }
    static GUIContent Text(const char16_t* text)
    {
        GUIContent c;
        c.text = text;
        return c;
    }

    MesaGfxDevice m_Gles;
    GfxDeviceGLES* m_Device = nullptr;
    ScriptMapper* m_Mapper = nullptr;
    RenderLoopTestCamera m_Target;
    std::vector<Object*> m_Owned;
    TextRendering::Font* m_Font = nullptr;
    Object* m_Background = nullptr;
};

TEST_F(GUIStyleOnGles, ANineSliceBackgroundKeepsItsBorderTexelsAndTheLabelStaysInsideThePadding)
{
    // The box from (8, 10), 72 x 56: 8-pixel corners one texel a pixel.
    const GUIRect box{8, 10, 72, 56};
    GUIState& s = BeginRepaint();
    {
        LogCapture log;
        BoxStyle().Draw(s, box, Text(u"Hi"), false, false, false, false);
        for (const CapturedLog& e : LogCapture::Entries())
            ADD_FAILURE() << e.message;
    }
    for (int i = 0; i < 8; i += 7)
        for (int j = 0; j < 8; j += 7)
        {
            ExpectTexel(8 + i, 10 + j, i, 31 - j, 1.0f, "top left corner");
            ExpectTexel(72 + i, 10 + j, 24 + i, 31 - j, 1.0f, "top right corner");
            ExpectTexel(8 + i, 58 + j, i, 7 - j, 1.0f, "bottom left corner");
            ExpectTexel(72 + i, 58 + j, 24 + i, 7 - j, 1.0f, "bottom right corner");
        }
    // Outside the box the clear colour stays.
    for (const auto& p : {Pixel{7, 30, 0}, Pixel{80, 30, 0}, Pixel{40, 9, 0}, Pixel{40, 66, 0}})
    {
        const Pixel got = At(p.r, p.g);
        EXPECT_EQ(got.r + got.g + got.b, 0) << p.r << ", " << p.g;
    }
    // The label: text pixels only inside the box less its padding.
    int inside = 0, outside = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
            if (IsText(x, y))
            {
                const bool in = x >= 18 && x < 70 && y >= 16 && y < 60;
                (in ? inside : outside) += 1;
            }
    EXPECT_GT(inside, 10) << "the label is drawn";
    EXPECT_EQ(outside, 0);
    s.Clip().EndOnGUI(s.Event());
}

TEST_F(GUIStyleOnGles, ClippedTextNeverLeavesTheContentRect)
{
    GUIStyle style = BoxStyle();
    style.m_TextClipping = 1;
    style.m_Alignment = 3;  // middle left: the long text runs out to the right
    const GUIRect box{8, 20, 60, 40};
    GUIState& s = BeginRepaint();
    style.Draw(s, box, Text(u"WWWWWWWWWWWWWWWW"), false, false, false, false);
    int inside = 0, outside = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 0; x < kScreen; ++x)
            if (IsText(x, y))
            {
                // The content rect: x 18..58, y 26..54.
                const bool in = x >= 18 && x < 58 && y >= 26 && y < 54;
                (in ? inside : outside) += 1;
            }
    EXPECT_GT(inside, 40);
    EXPECT_EQ(outside, 0);
    // Without clipping the same text runs past the box.
    m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    style.m_TextClipping = 0;
    style.Draw(s, box, Text(u"WWWWWWWWWWWWWWWW"), false, false, false, false);
    int beyond = 0;
    for (int y = 0; y < kScreen; ++y)
        for (int x = 70; x < kScreen; ++x)
            beyond += IsText(x, y);
    EXPECT_GT(beyond, 10);
    s.Clip().EndOnGUI(s.Event());
}

TEST_F(GUIStyleOnGles, ADisabledGUIDrawsAtHalfAlphaAndAGroupClipsItsContent)
{
    GUIState& s = BeginRepaint();
    s.enabled = 0;
    GUIStyle style = BoxStyle();
    style.Draw(s, GUIRect{8, 10, 72, 56}, GUIContent(), true, true, false, true);
    ExpectTexel(8, 10, 0, 31, 0.5f, "disabled corner");
    s.enabled = 1;
    // Inside a group at (40, 40) the background is cut at the group's edge.
    m_Device->Clear(7, GfxColor(0, 0, 0, 1), 1.0f, 0);
    s.Clip().Push(s.Event(), GUIRect{40, 40, 20, 20}, GUIPoint{}, GUIPoint{}, false);
    style.Draw(s, GUIRect{-32, -30, 72, 56}, GUIContent(), false, false, false, false);
    // The same box as above in absolute terms; only the group's 20 x 20
    // pixels of it show.
    const Pixel inside = At(50, 50);
    EXPECT_GT(inside.r + inside.g, 0) << "inside the group";
    for (const auto& p : {Pixel{39, 50, 0}, Pixel{60, 50, 0}, Pixel{50, 39, 0}, Pixel{50, 60, 0}, Pixel{20, 20, 0}})
    {
        const Pixel got = At(p.r, p.g);
        EXPECT_EQ(got.r + got.g, 0) << "past the group's edge at " << p.r << ", " << p.g;
    }
    s.Clip().Pop(s.Event());
    s.Clip().EndOnGUI(s.Event());
}

TEST_F(GUIStyleOnGles, MaterialsTakeTheColourSpaceAndComeBackAfterAReset)
{
    static const FastPropertyName kManual("_ManualTex2SRGB");
    SetShaderColorSpaceQuery(&ColorSpace);
    g_ColorSpace = 1;
    Material* clip = GetIMGUIClipMaterial();
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetFloat(kManual), 1.0f) << "linear colour space";
    Material* blit = GetIMGUIBlitMaterial();
    ASSERT_NE(blit, nullptr);
    EXPECT_EQ(blit->GetFloat(kManual), 1.0f);
    Object* texture = GetGUIClipTexture();
    ASSERT_NE(texture, nullptr);
    TextureBindingFacts facts;
    ASSERT_TRUE(GetTextureBindingFacts(texture->GetInstanceID(), facts));
    EXPECT_EQ(facts.dataWidth, 16);
    EXPECT_EQ(facts.dataHeight, 16);
    EXPECT_STREQ(texture->GetName(), "ZeruzGUIClip");
    const int32_t clipID = clip->GetInstanceID(), textureID = texture->GetInstanceID();
    ResetGUIResources();
    g_ColorSpace = 0;
    Material* again = GetIMGUIClipMaterial();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetInstanceID(), clipID) << "made again";
    EXPECT_EQ(again->GetFloat(kManual), 0.0f) << "gamma colour space";
    EXPECT_NE(GetGUIClipTexture()->GetInstanceID(), textureID) << "the clip texture too";
    // The forgotten ones are the test's to destroy.
    DestroySingleObject(clip);
    DestroySingleObject(blit);
    DestroySingleObject(texture);
    SetShaderColorSpaceQuery(nullptr);
}
}  // namespace imguigles
