// A scene object's text drawn glyph by glyph: the engine text mesh set in
// the scene gives the font, size and anchor once and is then removed, and
// the localized text is laid out as quads of the shared glyph pool so that
// the game can colour, fade and move every glyph.  The front end draws the
// texts that refreshed themselves this frame.
//
// Thread rule: main thread.
#pragma once
#include <cstdint>

#include "game/scene/SceneNode.h"
#include "game/text/GlyphDrawItem.h"
#include "game/text/GlyphTextBuilder.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Color.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/Behaviour.h"

namespace Game
{
struct GlyphTextMesh : ZeruzEngine::MonoBehaviour
{
    // The engine's nine text anchors: upper, middle, lower rows of left,
    // centre, right.
    static constexpr int32_t kHorizontal[9] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    static constexpr int32_t kVertical[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
    static constexpr int32_t kMiddleCentre = 4;
    // Change flags that make the layout stale: a layout request or glyphs
    // destroyed.
    static constexpr int32_t kRelayoutFlags = 6;
    // The glyph shaders' colour and alpha entries of the shared property ids.
    static constexpr int32_t kColourEntry = 0;
    static constexpr int32_t kAlphaEntry = 4;

    Ref<System::String> m_sSerializedKey;
    Ref<System::String> m_sKey;
    float m_fAlpha;
    ZeruzEngine::Color m_colour;
    bool m_bTinted;
    ZeruzEngine::Color m_tint;
    int32_t m_iFontSize;
    Ref<ZeruzEngine::Font> m_hFont;
    float m_fWidestLine;
    int32_t m_iAnchor;
    Ref<SceneNode> m_hNode;
    Ref<GlyphTextBuilder> m_hBuilder;
    Ref<GlyphQuadPool> m_hPool;
    Ref<List<Ref<GlyphQuad>>> m_hGlyphs;
    Ref<FontsChangedHandler> m_hOnGlyphsChanged;

    void Ctor();
    void Init();
    void SetKey(Ref<System::String> key);
    Ref<System::String> GetKey() { return m_sKey; }
    Ref<SceneNode> GetNode() { return m_hNode; }
    float GetMaxLineWidth() { return m_fWidestLine; }
    ZeruzEngine::Color GetColor() { return m_colour; }
    float GetAlpha() { return m_fAlpha; }
    void SetColor(ZeruzEngine::Color colour);
    void SetTint(ZeruzEngine::Color tint);
    void SetAlpha(float alpha);
    void SetPosition(float x, float y);
    void Nudge(float dx, float dy);
    void Refresh();
    void Draw();
    void ReleaseGlyphs();
    void OnGlyphsChanged(int32_t flags);
    void Dispose();
    void Layout();
    Ref<List<Ref<GlyphQuad>>> GetGlyphs() { return m_hGlyphs; }
    // The colour the glyph materials receive: the colour's red, green and
    // blue blended towards the tint by the tint's alpha when tinted.
    ZeruzEngine::Color GetWrittenColor();

    // The names the flow's banners use for the same operations.
    void Initialise() { Init(); }
    void SetText(Ref<System::String> key) { SetKey(key); }
    void SetColour(ZeruzEngine::Color colour) { SetColor(colour); }
    void SetOffset(float dx, float dy) { Nudge(dx, dy); }
    float GetWidth() { return GetMaxLineWidth(); }

    ZERUZ_CLASS(GlyphTextMesh, ZeruzEngine::MonoBehaviour, "Game.dll", "Game", "GlyphTextMesh");
};

using MeshTextLabel = GlyphTextMesh;
}  // namespace Game
