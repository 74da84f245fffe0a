// A glyph material pool for a font with a language fallback, over
// materials whose shader keeps the font texture: its variant's materials
// (free, in use and the variant's own copy of the source) take the language
// font's texture when the language changes; without a language font they
// keep the source's, and the pool without the fallback never changes.
#include "game/scoring/ShaderPropertyIds.h"
#include "game/text/GlyphDrawItem.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "tests/game/text/GlyphFixture.h"

namespace glyphtest
{
Object* NewShadedMaterial();

namespace
{
using namespace Game;

class GlyphMaterialPoolTest : public GlyphTest
{
protected:
    void SetUp() override
    {
        GlyphTest::SetUp();
        GlyphMaterialPool::ResetClassState();
    }
    void TearDown() override
    {
        GlyphMaterialPool::ResetClassState();
        Localization::SetSource(nullptr);
        GlyphTest::TearDown();
    }
    ZE::Material* Shaded()
    {
        Object* m = NewShadedMaterial();
        EXPECT_NE(m, nullptr) << "the menu text shader did not pack";
        if (m == nullptr)
            return nullptr;
        m_Objects.push_back(m);
        return rt::FromObject<ZE::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(m)));
    }
    // A texture of its own: a fresh dynamic font's, its glyphs rendered.
    Ref<ZE::Texture> FontTexture(ZE::Font* font)
    {
        font->RequestCharactersInTexture(rt::NewString("ab"), 16);
        Texture* t = Native(font)->GetFontTexturePtr();
        EXPECT_NE(t, nullptr);
        return t == nullptr ? nullptr : rt::FromObject<ZE::Texture>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(t)));
    }
    static int32_t MainTex() { return ZE::Shader::PropertyToID(rt::NewString("_MainTex")); }
};

TEST_F(GlyphMaterialPoolTest, ALanguageChangeGivesTheFallbackMaterialsTheLanguageFontsTexture)
{
    ASSERT_EQ(ShaderPropertyIds::Get(3), MainTex());
    Ref<ZE::Texture> own = FontTexture(Dynamic("Own")), language = FontTexture(Dynamic("Language"));
    ASSERT_TRUE(own != nullptr && language != nullptr);
    ASSERT_NE(own.Get(), language.Get());
    ZE::Material* source = Shaded();
    ZE::Material* plainSource = Shaded();
    ASSERT_TRUE(source != nullptr && plainSource != nullptr);
    source->SetTexture(MainTex(), own);
    plainSource->SetTexture(MainTex(), own);

    // No language font yet: the variant keeps the source's texture.
    Ref<GlyphMaterialPool> pool = GlyphMaterialPool::Get(source, 0);
    Ref<GlyphMaterialPool> plain = GlyphMaterialPool::Get(plainSource, GlyphMaterialPool::kNoFallback);
    Ref<GlyphMaterialPool> variant = pool->GetVariant();
    ASSERT_NE(variant.Get(), pool.Get());
    EXPECT_EQ(variant->m_hSource->get_mainTexture().Get(), own.Get());
    Ref<GlyphDrawItem> fallbackItem = pool->Acquire(true), ownItem = pool->Acquire(false), plainItem = plain->Acquire(true);
    EXPECT_EQ(fallbackItem->m_hMaterial->get_mainTexture().Get(), own.Get());

    // The language's font, with a material of its texture, comes with a
    // language change through the localization service.
    ZE::Font* languageFont = Dynamic("Language");
    ZE::Material* fontMaterial = Shaded();
    ASSERT_NE(fontMaterial, nullptr);
    fontMaterial->SetTexture(MainTex(), language);
    Native(languageFont)->SetDefaultMaterial(static_cast<Object*>(GetCachedPtrFromScriptingWrapper(fontMaterial))->GetInstanceID());
    ASSERT_EQ(languageFont->get_material()->get_mainTexture().Get(), language.Get());
    Ref<ZE::GameObject> go = rt::New<ZE::GameObject>(rt::NewString("Localization"));
    Ref<LocalizationSource> fonts = go->AddComponent<LocalizationSource>();
    fonts->m_hFonts->Add(languageFont);
    Localization::SetSource(fonts);
    Services::GetLocalization()->SetLanguage(1, true);
    ASSERT_EQ(Services::GetLocalization()->GetFont().Get(), languageFont);

    // The variant's source, its material in use and every free one.
    EXPECT_EQ(variant->m_hSource->get_mainTexture().Get(), language.Get());
    EXPECT_EQ(fallbackItem->m_hMaterial->get_mainTexture().Get(), language.Get());
    ASSERT_GT(variant->FreeCount(), 0);
    for (int32_t i = 0; i < variant->FreeCount(); ++i)
        EXPECT_EQ(variant->m_hFree->get_Item(i)->get_mainTexture().Get(), language.Get()) << i;
    Ref<GlyphDrawItem> later = pool->Acquire(true);
    EXPECT_EQ(later->m_hMaterial->get_mainTexture().Get(), language.Get());
    // The pool's own materials and the plain pool's keep the source's.
    EXPECT_EQ(source->get_mainTexture().Get(), own.Get());
    EXPECT_EQ(ownItem->m_hMaterial->get_mainTexture().Get(), own.Get());
    EXPECT_EQ(plainItem->m_hMaterial->get_mainTexture().Get(), own.Get());
    pool->Release(later);
    pool->Release(ownItem);
    pool->Release(fallbackItem);
    plain->Release(plainItem);
}
}  // namespace
}  // namespace glyphtest
