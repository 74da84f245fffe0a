/*
 * Turns a localized string into pooled glyph quads and keeps their place, colour and visibility
 * current. Init must run before anything that lays out, moves or draws, since it sets the node,
 * pool and builder used there. Layout rebuilds the quads from the key; it runs from Init, SetKey
 * and font change events, and ends in SetColor so that newly acquired quads get the current colour
 * and alpha. Refresh then puts the quads back at their base positions and registers an active text
 * with the front end, and Draw renders the visible ones.
 */
#include "game/services/GlyphTextMesh.h"

#include <limits>

#include "game/frontend/FrontEndController.h"
#include "game/scene/SceneUtil.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "scripting-api/ZeruzEngine.TextRenderingModule/TextRenderingModule.h"

namespace Z = ZeruzEngine;

namespace Game
{
void GlyphTextMesh::Ctor()
{
    m_sKey = rt::NewString("");
    m_fAlpha = 1.0f;
    m_colour = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_tint = Z::Color(0.0f, 0.0f, 0.0f, 0.0f);
    m_iFontSize = -1;
    m_iAnchor = kMiddleCentre;
    m_hGlyphs = rt::New<List<Ref<GlyphQuad>>>(16);
}

void GlyphTextMesh::Init()
{
    m_hNode = Services::GetObjectFactory()->GetSceneUtil()->WrapGameObject(get_gameObject());
    Ref<Z::Renderer> renderer = m_hNode->m_hRenderer;
    // The renderer's shared material selects the pool, so this has to happen before the renderer
    // is destroyed at the end of Init. The same holds for the font, size and anchor read from the
    // text mesh.
    m_hPool = GlyphQuadPool::Get(renderer->get_sharedMaterial(), 0);
    m_sKey = m_sSerializedKey != nullptr ? m_sSerializedKey : rt::NewString("");
    Ref<Z::TextMesh> textMesh = GetComponent<Z::TextMesh>();
    m_hFont = textMesh->get_font();
    m_iFontSize = textMesh->get_fontSize();
    m_iAnchor = static_cast<int32_t>(textMesh->get_anchor());
    m_hBuilder = GlyphTextBuilder::GetShared(m_hFont, 0, true);
    // Set before Layout, which reads the node's world matrix.
    m_hNode->m_hTransform->set_localScale(Z::Vector3(1.0f, 1.0f, 1.0f));
    Layout();
    SetColor(Z::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The handler is kept in a field so that Dispose can remove the same one. It is added after
    // the first Layout, so a change raised during that call does not re-enter this object.
    m_hOnGlyphsChanged = FontsChangedHandler::Bind<&GlyphTextMesh::OnGlyphsChanged>(this);
    GlyphTextBuilder::add_FontsChanged(m_hOnGlyphsChanged);
    // From here the glyphs are the text: the engine's own mesh would draw
    // it a second time.
    Z::Object::Destroy(textMesh.Get());
    Z::Object::Destroy(renderer.Get());
}

void GlyphTextMesh::SetKey(Ref<System::String> key)
{
    m_sKey = key != nullptr ? key : rt::NewString("");
    // The localized length is an upper bound: a character takes at most one quad, and spaces, line
    // breaks and markers take none.
    m_hPool->EnsureCapacity(Services::GetLocalization()->LocalizeName(m_sKey)->get_Length());
    Layout();
}

void GlyphTextMesh::ReleaseGlyphs()
{
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
        m_hPool->Release(m_hGlyphs->get_Item(i));
    // Emptying the list keeps a later call from releasing the same quads twice.
    m_hGlyphs->Clear();
}

void GlyphTextMesh::Layout()
{
    ReleaseGlyphs();
    Ref<System::String> text = Services::GetLocalization()->LocalizeName(m_sKey);
    const int32_t n = text->get_Length();
    const char16_t* chars = text->Chars();
    // The marker selects the mode only as the first character, though the loop below leaves it out
    // wherever it stands.
    const bool alternate = n == 0 || chars[0] != Localization::kPlainMarker;
    // The builder keeps one scaled size per font size: a line is as high
    // as the glyphs are large.
    const float size = float(m_hBuilder->ScaledSize(m_iFontSize, alternate));
    const float lineHeight = size;
    // Empty text never enters the loop, so the widest line then stays at the lowest float.
    m_fWidestLine = std::numeric_limits<float>::lowest();
    // An anchor outside 0 to 8 falls back to centred both ways. Anchor 5, for example, gives
    // horizontal 2 (right) and vertical 1 (middle).
    const bool known = m_iAnchor >= 0 && m_iAnchor <= 8;
    const int32_t horizontal = known ? kHorizontal[m_iAnchor] : 1;
    const int32_t vertical = known ? kVertical[m_iAnchor] : 1;
    const int32_t layer = m_hNode->m_hGameObject->get_layer();
    const Z::Matrix4x4 parent = m_hNode->m_hTransform->get_localToWorldMatrix();

    float pen = 0.0f, right = 0.0f;
    int32_t line = 0, lineStart = 0;
    for (int32_t k = 0; k < n; ++k)
    {
        const char16_t c = chars[k];
        if (c != Localization::kPlainMarker && c != u'\n')
        {
            // A character the font cannot give is left out, without advance.
            Ref<GlyphEntry> glyph = m_hBuilder->GetGlyph(m_iFontSize, uint16_t(c), alternate);
            const Z::CharacterInfo info = glyph != nullptr ? glyph->m_Info : Z::CharacterInfo();
            if (glyph != nullptr && c != u' ')
            {
                Ref<GlyphQuad> q = m_hPool->Acquire(alternate);
                q->SetTransform(Z::Vector3(pen, -size * float(line), 0.0f), Z::Quaternion::get_identity(), Z::Vector3(1.0f, 1.0f, 1.0f));
                q->SetPivot(float(info.get_minX() - info.get_maxX()) / 2.0f, float(info.get_maxY() - info.get_minY()) / 2.0f);
                q->m_hGlyph = glyph;
                q->m_line = line;
                // The line shift and dy move the quad after this call; Draw calls UpdateMatrix
                // again for visible quads.
                q->UpdateMatrix(parent);
                m_hGlyphs->Add(q);
            }
            if (glyph != nullptr)
            {
                // The line's width ends at the last glyph's right edge, not at its advance. Two
                // glyphs with maxX 9 and advance 10 give right 19 and pen 20, so a centred line
                // shifts by 9.5 and a right-aligned one by 19.
                right = pen + float(info.get_maxX());
                pen += float(info.get_advance());
            }
        }
        // A marker as the last character still ends the line it closes.
        if (c == u'\n' || k == n - 1)
        {
            // A trailing line break closes its line just once: "A\n" counts one line, "A\nB" two.
            m_fWidestLine = std::max(m_fWidestLine, right);
            const float shift = horizontal == 0 ? 0.0f : horizontal == 1 ? right / 2.0f : right;
            for (int32_t i = lineStart; i < m_hGlyphs->get_Count(); ++i)
            {
                GlyphQuad* q = m_hGlyphs->get_Item(i).Get();
                q->m_visible = true;
                q->m_layer = layer;
                q->m_position.x -= shift;
            }
            lineStart = m_hGlyphs->get_Count();
            line += 1;
            pen = 0.0f;
            right = 0.0f;
        }
    }

    const float lines = float(line);
    // The anchored row lands a quarter line below the origin. With size 40 and two lines at 0 and
    // -40, upper gives dy -10 (first line at -10), middle 10 (lines at 10 and -30, centred on -10)
    // and lower 30 (last line at -10). A single line gets -10 whatever its vertical anchor.
    const float quarter = lineHeight * 0.25f;
    float dy = 0.0f;
    if (line <= 1)
        dy = (lines - 1.5f) * 0.5f * lineHeight;
    else if (vertical == 0)
        dy = -quarter;
    else if (vertical == 1)
        dy = size * lines * 0.5f - quarter - size * 0.5f;
    else
        dy = size * lines - quarter - size;
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphQuad* q = m_hGlyphs->get_Item(i).Get();
        q->m_position.y += dy;
        // The base position is what Refresh restores, so it must be stored after both the shift
        // and dy are applied.
        q->m_basePosition = q->m_position;
        q->m_hState->m_position = q->m_position;
    }
    SetColor(m_colour);
}

Z::Color GlyphTextMesh::GetWrittenColor()
{
    if (!m_bTinted)
        return m_colour;
    // The tint's alpha is only a blend weight; the result keeps the colour's own alpha. Red 1 with
    // tint red 0 and weight 0.25 gives 0.75.
    const float t = m_tint.a;
    return Z::Color(m_colour.r + (m_tint.r - m_colour.r) * t, m_colour.g + (m_tint.g - m_colour.g) * t,
                    m_colour.b + (m_tint.b - m_colour.b) * t, m_colour.a);
}

void GlyphTextMesh::SetColor(Z::Color colour)
{
    // The untinted colour is stored, so calling this again with m_colour never applies the tint on
    // top of itself.
    m_colour = colour;
    const Z::Color written = GetWrittenColor();
    const int32_t colourId = ShaderPropertyIds::Get(kColourEntry);
    const int32_t alphaId = ShaderPropertyIds::Get(kAlphaEntry);
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        Ref<Z::Material> m = m_hGlyphs->get_Item(i)->m_hMaterial;
        m->SetColor(colourId, written);
        m->SetFloat(alphaId, m_fAlpha);
    }
}

void GlyphTextMesh::SetTint(Z::Color tint)
{
    m_tint = tint;
    // The flag stays set from here on; a tint with alpha 0 gives the plain colour back.
    m_bTinted = true;
    SetColor(m_colour);
}

void GlyphTextMesh::SetAlpha(float alpha)
{
    // SetColor sends the new alpha to the materials at once, while visibility follows at the next
    // Refresh.
    m_fAlpha = alpha;
    SetColor(m_colour);
}

void GlyphTextMesh::SetPosition(float x, float y)
{
    m_hNode->m_localPosition.x = x;
    m_hNode->m_localPosition.y = y;
    m_hNode->m_hTransform->set_localPosition(m_hNode->m_localPosition);
}

void GlyphTextMesh::Nudge(float dx, float dy)
{
    // The offset is not stored in the node's position, so nudges do not add up: from x 10, two
    // calls with dx 2 both give 12. SetPosition replaces the offset.
    const Z::Vector3 base = m_hNode->m_localPosition;
    m_hNode->m_hTransform->set_localPosition(Z::Vector3(base.x + dx, base.y + dy, base.z));
}

void GlyphTextMesh::Refresh()
{
    Ref<Z::GameObject> object = m_hNode->m_hGameObject;
    const int32_t layer = object->get_layer();
    const bool active = object->get_activeInHierarchy();
    // An active text registers even at alpha 0; its quads are then merely invisible and Draw skips
    // them.
    if (active)
        FrontEndController::RegisterText(this);
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphQuad* q = m_hGlyphs->get_Item(i).Get();
        q->m_layer = layer;
        q->m_visible = active && m_fAlpha > 0.0f;
        // Any movement given to a glyph lasts only until this reset, so it has to be applied again
        // after each Refresh and before Draw.
        q->m_position = q->m_basePosition;
        q->m_hState->m_position = q->m_basePosition;
    }
}

void GlyphTextMesh::Draw()
{
    const Z::Matrix4x4 parent = m_hNode->m_hTransform->get_localToWorldMatrix();
    for (int32_t i = 0; i < m_hGlyphs->get_Count(); ++i)
    {
        GlyphQuad* q = m_hGlyphs->get_Item(i).Get();
        if (!q->m_visible)
            continue;
        q->UpdateMatrix(parent);
        q->Draw();
    }
}

void GlyphTextMesh::OnGlyphsChanged(int32_t flags)
{
    // The mask 6 covers bits 2 and 4: flags 1 is ignored, flags 5 causes a new layout.
    if ((flags & kRelayoutFlags) != 0)
        Layout();
}

void GlyphTextMesh::Dispose()
{
    // Both null checks let this run before Init, and a repeated call finds no handler and an empty
    // list. Without the removal, font changes would keep calling Layout on a disposed text.
    if (m_hOnGlyphsChanged != nullptr)
        GlyphTextBuilder::remove_FontsChanged(m_hOnGlyphsChanged);
    m_hOnGlyphsChanged = nullptr;
    if (m_hPool != nullptr)
        ReleaseGlyphs();
}

void GlyphTextMesh::rt_Describe(rt::ClassBuilder<GlyphTextMesh>& b)
{
    // The names are plain strings beside the member pointers, so renaming a member does not change
    // its registered name.
    b.Ctor<&GlyphTextMesh::Ctor>()
        .Field("m_sSerializedKey", &GlyphTextMesh::m_sSerializedKey)
        .Field("m_sKey", &GlyphTextMesh::m_sKey)
        .Field("m_fAlpha", &GlyphTextMesh::m_fAlpha)
        .Field("m_colour", &GlyphTextMesh::m_colour)
        .Field("m_bTinted", &GlyphTextMesh::m_bTinted)
        .Field("m_tint", &GlyphTextMesh::m_tint)
        .Field("m_iFontSize", &GlyphTextMesh::m_iFontSize)
        .Field("m_hFont", &GlyphTextMesh::m_hFont)
        .Field("m_fWidestLine", &GlyphTextMesh::m_fWidestLine)
        .Field("m_iAnchor", &GlyphTextMesh::m_iAnchor)
        .Field("m_hNode", &GlyphTextMesh::m_hNode)
        .Field("m_hBuilder", &GlyphTextMesh::m_hBuilder)
        .Field("m_hPool", &GlyphTextMesh::m_hPool)
        .Field("m_hGlyphs", &GlyphTextMesh::m_hGlyphs)
        .Field("m_hOnGlyphsChanged", &GlyphTextMesh::m_hOnGlyphsChanged)
        .Method<&GlyphTextMesh::Init>("Init")
        .Method<&GlyphTextMesh::Refresh>("Refresh")
        .Method<&GlyphTextMesh::Draw>("Draw");
}
}  // namespace Game

ZERUZ_REGISTER(Game::GlyphTextMesh)
