// The glyph tests' world: the object model with fonts, meshes, renderers
// and materials over a null device that keeps glyph texels, the scripting
// runtime with the game's classes, a fresh localization service and a UI
// scale of 1 for each test, and FontsChanged heard into a list.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMesh.h"
#include "PlatformDependent/iPhonePlayer/ScreenManagerIPhone.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ObjectModel.h"
#include "Runtime/File/FileSystem.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderer/Renderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/StaticInitializer.h"
#include "Runtime/Mono/ManagedAttributeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Shaders/ShaderRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "game/services/Localization.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "game/text/GlyphTextBuilder.h"
#include "platform/managed/ManagedRuntime.h"
#include "tests/Modules/TextRendering/FontTestSupport.h"


namespace glyphtest
{
// A material of no shader (made where the engine's material header does
// not meet the scripting headers).
Object* NewNativeMaterial();

namespace ZE = ZeruzEngine;
using Game::GlyphEntry;
using Game::GlyphTextBuilder;
using Game::Ref;

inline const char* const kDejaVuPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// FontsChanged as a text object hears it.
inline std::vector<int32_t>* g_Heard = nullptr;
inline void Hear(int32_t reasons)
{
    if (g_Heard != nullptr)
        g_Heard->push_back(reasons);
}

// What a text object does between a language change's notifications:
// rebuild its texts with glyphs of a size the glyph texture lacks room for.
inline GlyphTextBuilder* g_Rebuilding = nullptr;
inline void RebuildTexts(Ref<Game::Localization>)
{
    if (g_Rebuilding != nullptr)
        for (int32_t size : {60, 70, 80})
            g_Rebuilding->Prefetch(rt::NewString(" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"),
                                   size, false);
}

inline std::string Printable()
{
    std::string s;
    for (char c = 32; c < 127; ++c)
        s += c;
    return s;
}

class GlyphTest : public fonttest::FontTest
{
protected:
    void SetUp() override
    {
        fonttest::FontTest::SetUp();
        GlyphTextBuilder::ResetClassState();
        Game::Services::m_hLocalization = rt::New<Game::Localization>();
        Game::Services::GetScreenMetrics()->SetUiScale(1.0f);
        m_Handler = Game::FontsChangedHandler::Bind<&Hear>();
        GlyphTextBuilder::add_FontsChanged(m_Handler);
        g_Heard = &m_Heard;
    }
    void TearDown() override
    {
        g_Heard = nullptr;
        g_Rebuilding = nullptr;
        GlyphTextBuilder::remove_FontsChanged(m_Handler);
        GlyphTextBuilder::ResetClassState();
        Game::Services::m_hLocalization = nullptr;
        fonttest::FontTest::TearDown();
    }
    ZE::Font* Wrap(TextRendering::Font* font) { return rt::FromObject<ZE::Font>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(font))); }
    ZE::Font* Dynamic(const char* name = "DejaVu", int size = 16)
    {
        return Wrap(NewDynamicFont(fonttest::ReadFileBytes(kDejaVuPath), {}, size, name));
    }
    // A bitmap font of size 32 with the one glyph 'x'.
    ZE::Font* Bitmap()
    {
        TextRendering::Font* font = NewFont("Bitmap");
        font->m_FontSize = 32;
        TextRendering::CharacterInfo c;
        c.index = 'x';
        c.advance = 19;
        c.vert = {3, 25, 14, -27};
        c.uv = {0.25f, 0.5f, 0.125f, 0.25f};
        font->GetImpl().m_CharacterRects.push_back(c);
        font->AwakeFromLoad(0);
        return Wrap(font);
    }
    static TextRendering::Font* Native(ZE::Font* font) { return static_cast<TextRendering::Font*>(GetCachedPtrFromScriptingWrapper(font)); }
    // A material of no shader, as the text-mesh component's renderer shares.
    ZE::Material* NewMaterial()
    {
        Object* m = NewNativeMaterial();
        m_Objects.push_back(m);
        return rt::FromObject<ZE::Material>(static_cast<System::Object*>(GetOrCreateScriptingWrapper(m)));
    }
    static std::string Utf8(Ref<System::String> s) { return s == nullptr ? std::string("<none>") : rt::ToUtf8(s.Get()); }

    Ref<Game::FontsChangedHandler> m_Handler;
    std::vector<int32_t> m_Heard;
};

}  // namespace glyphtest
