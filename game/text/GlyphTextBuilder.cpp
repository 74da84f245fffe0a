/*
 * Caches, for a font, the metrics and mesh of each requested character and size in a hash table
 * that grows by doubling. CreateGlyph fills it on a miss and adds the character to a string per
 * size, which lets a texture rebuild ask for the same characters again and refresh the entries in
 * place. A builder links to a second one for the language's font, or to itself at the end of the
 * chain. Font and localisation events walk the shared registry, collect reason bits and pass them
 * to FontsChanged through FirePending.
 */
#include "game/text/GlyphTextBuilder.h"

#include <string>

#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace Z = ZeruzEngine;

namespace Game
{
namespace
{
Ref<System::String> WithCharacter(Ref<System::String> text, char16_t c)
{
    std::u16string chars;
    if (text != nullptr)
        chars.assign(text->Chars(), size_t(text->get_Length()));
    chars.push_back(c);
    return rt::NewStringUtf16(chars.data(), int32_t(chars.size()));
}

// Made on demand, here and in PendingRefresh, because ResetClassState drops both lists.
Ref<List<Ref<GlyphTextBuilder>>> Registry()
{
    if (GlyphTextBuilder::s_hRegistry == nullptr)
        GlyphTextBuilder::s_hRegistry = rt::New<List<Ref<GlyphTextBuilder>>>();
    return GlyphTextBuilder::s_hRegistry;
}

Ref<List<Ref<GlyphTextBuilder>>> PendingRefresh()
{
    if (GlyphTextBuilder::s_hPendingRefresh == nullptr)
        GlyphTextBuilder::s_hPendingRefresh = rt::New<List<Ref<GlyphTextBuilder>>>(16);
    return GlyphTextBuilder::s_hPendingRefresh;
}
}  // namespace

void GlyphEntry::DestroyMesh()
{
    if (m_hMesh != nullptr)
        Z::Object::Destroy(m_hMesh.Get());
    m_hMesh = nullptr;
}

void GlyphTextBuilder::Ctor(Ref<Z::Font> font, int32_t fallbackMode, bool uiScaled, bool isFallback)
{
    if (font == nullptr)
        rt::RaiseNamed("System", "ArgumentNullException", "font");
    ResetGlyphs(kInitialGlyphSlots);
    m_hRequested = rt::New<Dictionary<int32_t, Ref<System::String>>>();
    m_fScale = 1.0f;
    m_hFont = font;
    m_bStatic = !font->get_dynamic();
    m_iFontSize = font->get_fontSize();
    m_iFallbackMode = fallbackMode;
    m_bUiScaled = uiScaled;
    // SetupFallback reads the mode and the UI flag, so both are set by now. A fallback builder
    // takes the other branch and links to itself, which stops the nesting after one level.
    if (!isFallback)
        SetupFallback();
    else
    {
        m_fScale = kFallbackScale;
        m_hFallback = this;
    }
}

void GlyphTextBuilder::SetupFallback()
{
    Ref<GlyphTextBuilder> next = this;
    Ref<Localization> l = Services::GetLocalization();
    // A language that names a font whose resource is missing has no font to
    // fall back on: the builder then serves its own font alone.
    if (m_iFallbackMode != 1 && l->HasLanguageFont() && l->GetFont() != nullptr)
        next = rt::New<GlyphTextBuilder>(l->GetFont(), m_iFallbackMode, m_bUiScaled, true);
    Ref<GlyphTextBuilder> previous = m_hFallback;
    if (previous != nullptr && previous.Get() != this && previous != next)
        RemoveChain(previous);
    m_hFallback = next;
}

void GlyphTextBuilder::RemoveChain(Ref<GlyphTextBuilder> first)
{
    Ref<List<Ref<GlyphTextBuilder>>> registry = Registry();
    for (Ref<GlyphTextBuilder> b = first; b != nullptr;)
    {
        for (int32_t i = registry->get_Count() - 1; i >= 0; --i)
            if (registry->get_Item(i) == b)
                registry->RemoveAt(i);
        // The last builder links to itself, so following the link would never reach null.
        if (b->EndsChain())
            break;
        b = b->m_hFallback;
    }
}

Ref<GlyphTextBuilder> GlyphTextBuilder::GetShared(Ref<Z::Font> font, int32_t fallbackMode, bool uiScaled)
{
    Ref<List<Ref<GlyphTextBuilder>>> registry = Registry();
    if (registry->get_Count() == 0)
        EnsureSubscribed();
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        if (registry->get_Item(i)->Matches(font, fallbackMode, uiScaled))
            return registry->get_Item(i);
    Ref<GlyphTextBuilder> made = rt::New<GlyphTextBuilder>(font, fallbackMode, uiScaled, false);
    registry->Add(made);
    return made;
}

bool GlyphTextBuilder::Matches(Ref<Z::Font> font, int32_t fallbackMode, bool uiScaled)
{
    return m_hFont == font && m_iFallbackMode == fallbackMode && m_bUiScaled == uiScaled;
}

// Removing each handler before adding it keeps one subscription even when this runs again, as it
// does if the first builder fails to construct and the registry stays empty. The handlers are kept
// so that ResetClassState can unsubscribe them.
void GlyphTextBuilder::EnsureSubscribed()
{
    if (s_hOnTextureRebuilt == nullptr)
    {
        s_hOnTextureRebuilt = Z::Font::RebuiltHandler::Bind<&GlyphTextBuilder::OnFontTextureRebuilt>();
        s_hOnLayoutChanged = LayoutChangedHandler::Bind<&GlyphTextBuilder::OnLayoutChanged>();
        s_hOnLanguageChanging = LanguageChangedHandler::Bind<&GlyphTextBuilder::OnLanguageChanging>();
        s_hOnLanguageChanged = LanguageChangedHandler::Bind<&GlyphTextBuilder::OnLanguageChanged>();
    }
    // The registry empties only when the class state is reset, so each
    // subscription is made once per set of handlers.
    Z::Font::remove_textureRebuilt(s_hOnTextureRebuilt);
    Z::Font::add_textureRebuilt(s_hOnTextureRebuilt);
    Ref<Localization> l = Services::GetLocalization();
    l->remove_OnLayoutChanged(s_hOnLayoutChanged);
    l->add_OnLayoutChanged(s_hOnLayoutChanged);
    // The service raises its language handlers in order: the first slot is
    // its first notification, the last slot its last.
    l->remove_OnLanguageChangedA(s_hOnLanguageChanging);
    l->add_OnLanguageChangedA(s_hOnLanguageChanging);
    l->remove_OnLanguageChangedC(s_hOnLanguageChanged);
    l->add_OnLanguageChangedC(s_hOnLanguageChanged);
}

float GlyphTextBuilder::GetScale()
{
    return m_fScale * (m_bUiScaled ? Services::GetScreenMetrics()->GetUiScale() : 1.0f);
}

// Leaves out m_fScale, which GetScale includes, and truncates: size 15 at a UI scale of 1.5 gives
// 22.
int32_t GlyphTextBuilder::UiScaledSize(int32_t size, bool useFallback)
{
    GlyphTextBuilder* b = useFallback ? m_hFallback.Get() : this;
    return b->m_bUiScaled ? int32_t(Services::GetScreenMetrics()->GetUiScale() * float(size)) : size;
}

Ref<System::String> GlyphTextBuilder::GetRequested(int32_t size)
{
    Ref<System::String> s;
    m_hRequested->TryGetValue(size, &s);
    return s;
}

void GlyphTextBuilder::ResetGlyphs(int32_t capacity)
{
    // Rounds the capacity up to a power of two so the slot mask works, and derives the shift that
    // leaves just the index bits of a 32-bit hash: 100 gives 7 bits, 128 slots and a shift of 25.
    // The capacity must be at least 2, as a shift by 32 is undefined. Old entries are dropped
    // without destroying their meshes, so Clear does that first and InsertGlyph moves them over.
    int32_t bits = 0;
    while ((1 << bits) < capacity)
        ++bits;
    m_hGlyphKeys = rt::NewArray<uint32_t>(1 << bits);
    m_hGlyphs = rt::NewArray<Ref<GlyphEntry>>(1 << bits);
    m_iGlyphCount = 0;
    m_iGlyphShift = 32 - bits;
}

void GlyphTextBuilder::InsertGlyph(uint32_t key, Ref<GlyphEntry> entry)
{
    // At most three quarters full, so a probe always meets an empty slot.
    if ((m_iGlyphCount + 1) * 4 > m_hGlyphs->get_Length() * 3)
    {
        // The old arrays are held here because ResetGlyphs replaces the members. With 16 slots the
        // twelfth entry still fits (48 is not above 48), and the thirteenth doubles the table to
        // 32 first. The nested inserts cannot grow it again, since they fill about three eighths
        // of the new table.
        Ref<rt::Array<uint32_t>> keys = m_hGlyphKeys;
        Ref<rt::Array<Ref<GlyphEntry>>> entries = m_hGlyphs;
        ResetGlyphs(entries->get_Length() * 2);
        for (int32_t i = 0; i < entries->get_Length(); ++i)
            if ((*entries)[i] != nullptr)
                InsertGlyph((*keys)[i], (*entries)[i]);
    }
    const uint32_t mask = uint32_t(m_hGlyphs->get_Length()) - 1u;
    // The multiplication spreads neighbouring keys and the shift keeps the top bits, so the start
    // slot is in range; a slot taken by another key moves the search to the next, wrapping at the
    // end. Any lookup has to probe the same way. An empty slot is told by its null entry, not its
    // key, so 0 is a valid key.
    uint32_t i = (key * 2654435761u) >> m_iGlyphShift;
    while ((*m_hGlyphs)[int32_t(i)].Get() != nullptr && (*m_hGlyphKeys)[int32_t(i)] != key)
        i = (i + 1u) & mask;
    if ((*m_hGlyphs)[int32_t(i)].Get() == nullptr)
        ++m_iGlyphCount;
    (*m_hGlyphKeys)[int32_t(i)] = key;
    (*m_hGlyphs)[int32_t(i)] = entry;
}

void GlyphTextBuilder::Prefetch(Ref<System::String> text, int32_t size, bool useFallback)
{
    GlyphTextBuilder* b = useFallback ? m_hFallback.Get() : this;
    if (text == nullptr)
        return;
    for (int32_t i = 0; i < text->get_Length(); ++i)
    {
        const uint16_t c = text->Chars()[i];
        const uint32_t key = MakeKey(size, c);
        if (b->FindGlyph(key) == nullptr)
            b->CreateGlyph(key, size, c);
    }
}

// The key must not be in the table yet, or the old entry would be replaced with its mesh
// undestroyed; Prefetch checks that first.
Ref<GlyphEntry> GlyphTextBuilder::CreateGlyph(uint32_t key, int32_t size, uint16_t character)
{
    const float s = GetScale();
    Ref<System::String> requested = WithCharacter(GetRequested(size), char16_t(character));
    // Stored under the unscaled size, so RequestAll can apply the scale of the moment, and stored
    // before the font is asked, so a rebuild raised during that request covers this character too.
    m_hRequested->set_Item(size, requested);
    const int32_t targetSize = int32_t(s * float(size));
    // A static font is asked for its own size, and its metrics are scaled to the target below.
    const int32_t pixelSize = m_bStatic ? m_iFontSize : targetSize;
    m_hFont->RequestCharactersInTexture(requested, pixelSize, Z::FontStyle::Normal);
    Z::CharacterInfo info;
    if (!m_hFont->GetCharacterInfo(character, &info, pixelSize, Z::FontStyle::Normal))
        return nullptr;
    if (m_bStatic && targetSize != m_iFontSize && m_iFontSize != 0)
    {
        // Every metric is read before any is written: the bearing and the
        // left edge are one stored value, which would otherwise be scaled
        // twice.
        const float f = float(targetSize) / float(m_iFontSize);
        // With a font size of 32 and a target of 48, f is 1.5 and an advance of 10 becomes 15.
        const int32_t advance = info.get_advance(), bearing = info.get_bearing(), maxX = info.get_maxX(), minX = info.get_minX();
        const int32_t maxY = info.get_maxY(), minY = info.get_minY();
        info.set_advance(Z::Mathf::RoundToInt(float(advance) * f));
        info.set_bearing(Z::Mathf::RoundToInt(float(bearing) * f));
        info.set_maxX(Z::Mathf::RoundToInt(float(maxX) * f));
        info.set_minX(Z::Mathf::RoundToInt(float(minX) * f));
        info.set_maxY(Z::Mathf::RoundToInt(float(maxY) * f));
        info.set_minY(Z::Mathf::RoundToInt(float(minY) * f));
    }
    Ref<GlyphEntry> entry = rt::New<GlyphEntry>();
    entry->m_Character = character;
    entry->m_Info = info;
    entry->m_hMesh = Services::GetObjectFactory()->CreateGlyphMesh(info, 0.0f, 0.0f);
    InsertGlyph(key, entry);
    return entry;
}

bool GlyphTextBuilder::RequestAll(Ref<Z::Font> font)
{
    // A null font stands for any font. True tells the caller that characters were asked for again,
    // so the glyphs need a refresh.
    if (m_hRequested->get_Count() == 0 || (font != nullptr && font != m_hFont))
        return false;
    const float s = GetScale();
    m_hRequested->ForEach([&](int32_t size, const Ref<System::String>& text) {
        m_hFont->RequestCharactersInTexture(text, int32_t(s * float(size)), Z::FontStyle::Normal);
    });
    return true;
}

void GlyphTextBuilder::RefreshGlyphs(Ref<Z::Font> font)
{
    if (font == nullptr || font == m_hFont)
    {
        const float s = GetScale();
        Ref<ObjectFactory> factory = Services::GetObjectFactory();
        ForEachGlyph([&](uint32_t key, GlyphEntry* entry) {
            // The key is taken apart again: character in the upper 16 bits, unscaled size in the
            // lower 16. Character 65 at size 24 is key 0x00410018, so a size has to stay below
            // 65536.
            m_hFont->GetCharacterInfo(uint16_t(key >> 16), &entry->m_Info, int32_t(s * float(key & 0xFFFFu)), Z::FontStyle::Normal);
            if (entry->m_hMesh != nullptr)
                factory->FillGlyphQuad(entry->m_hMesh, entry->m_Info, 0.0f, 0.0f);
        });
    }
    // Done even when this builder's own font did not match, since the rebuilt font may be the
    // fallback's.
    if (!EndsChain())
        m_hFallback->RefreshGlyphs(font);
}

void GlyphTextBuilder::Clear()
{
    ForEachGlyph([](uint32_t, GlyphEntry* entry) { entry->DestroyMesh(); });
    m_hRequested = rt::New<Dictionary<int32_t, Ref<System::String>>>();
    ResetGlyphs(kInitialGlyphSlots);
    if (!EndsChain())
        m_hFallback->Clear();
}

void GlyphTextBuilder::Reset()
{
    SetupFallback();
    Clear();
}

void GlyphTextBuilder::add_FontsChanged(Ref<FontsChangedHandler> handler) { Z::Delegates::ExchangeField(s_FontsChanged, handler.Get(), true); }
void GlyphTextBuilder::remove_FontsChanged(Ref<FontsChangedHandler> handler) { Z::Delegates::ExchangeField(s_FontsChanged, handler.Get(), false); }

void GlyphTextBuilder::FirePending()
{
    if (s_iPendingReasons == 0)
        return;
    // Taken and zeroed before the call, so reasons that a subscriber's work raises are kept for
    // another round instead of being wiped afterwards.
    const int32_t reasons = s_iPendingReasons;
    s_iPendingReasons = 0;
    if (FontsChangedHandler* handlers = std::atomic_ref<FontsChangedHandler*>(s_FontsChanged).load(std::memory_order_acquire))
        handlers->Invoke(reasons);
}

// A builder can match in both passes of OnFontTextureRebuilt, by its own font and by its
// fallback's; it is then refreshed once, and that covers the whole chain.
void GlyphTextBuilder::AddPending(Ref<GlyphTextBuilder> builder)
{
    Ref<List<Ref<GlyphTextBuilder>>> pending = PendingRefresh();
    for (int32_t i = 0; i < pending->get_Count(); ++i)
        if (pending->get_Item(i) == builder)
            return;
    pending->Add(builder);
}

void GlyphTextBuilder::OnFontTextureRebuilt(Ref<Z::Font> font)
{
    // During a layout change OnLayoutChanged refreshes the registered builders itself once its
    // requests are done, so a rebuild raised by them is just noted.
    if ((s_iPendingReasons & kLayoutRequested) != 0)
    {
        s_iPendingReasons |= kGlyphsRefreshed;
        return;
    }
    Ref<List<Ref<GlyphTextBuilder>>> registry = Registry();
    // Asking for characters again can rebuild the texture and enter this handler once more. The
    // nested call sees a depth of 2, skips both request passes, refreshes the builders already
    // pending and returns without firing; the outer call goes on and fires at depth 0. Requesting
    // at any depth could recurse without end.
    const int32_t depthBefore = s_iRebuildDepth++;
    if (depthBefore == 0)
        for (int32_t i = 0; i < registry->get_Count(); ++i)
            if (registry->get_Item(i)->RequestAll(font))
                AddPending(registry->get_Item(i));
    if (s_iRebuildDepth == 1)
        for (int32_t i = 0; i < registry->get_Count(); ++i)
            if (registry->get_Item(i)->RequestAllInFallback(font))
                AddPending(registry->get_Item(i));
    --s_iRebuildDepth;
    Ref<List<Ref<GlyphTextBuilder>>> pending = PendingRefresh();
    for (int32_t i = 0; i < pending->get_Count(); ++i)
        pending->get_Item(i)->RefreshGlyphs(font);
    if (pending->get_Count() != 0)
        s_iPendingReasons |= kGlyphsRefreshed;
    pending->Clear();
    if (s_iRebuildDepth == 0 && !s_bSuspended)
        FirePending();
}

void GlyphTextBuilder::OnLayoutChanged(Ref<Localization>)
{
    s_iPendingReasons = kGlyphsRefreshed | kLayoutRequested;
    Ref<List<Ref<GlyphTextBuilder>>> registry = Registry();
    for (int32_t i = 0; i < registry->get_Count(); ++i)
    {
        registry->get_Item(i)->RequestAll(nullptr);
        registry->get_Item(i)->RequestAllInFallback(nullptr);
    }
    // A second loop, because a later request can rebuild the texture and move glyphs already read.
    for (int32_t i = 0; i < registry->get_Count(); ++i)
        registry->get_Item(i)->RefreshGlyphs(nullptr);
    FirePending();
}

void GlyphTextBuilder::OnLanguageChanging(Ref<Localization>)
{
    // Rebuilds from here to OnLanguageChanged are collected rather than announced one by one. The
    // FirePending below still runs, so subscribers hear at once that the old meshes are gone.
    s_bSuspended = true;
    Ref<List<Ref<GlyphTextBuilder>>> registry = Registry();
    for (int32_t i = 0; i < registry->get_Count(); ++i)
    {
        registry->get_Item(i)->SetupFallback();
        registry->get_Item(i)->Clear();
    }
    s_iPendingReasons |= kGlyphsDestroyed;
    FirePending();
}

void GlyphTextBuilder::OnLanguageChanged(Ref<Localization>)
{
    // Lifted before firing, so that rebuilds caused by the subscribers are announced again.
    s_bSuspended = false;
    FirePending();
}

void GlyphTextBuilder::ResetClassState()
{
    // The handlers are kept for the next EnsureSubscribed, which the empty registry brings about.
    // The localisation handlers are bound together, so testing one stands for all three.
    if (s_hOnTextureRebuilt != nullptr)
        Z::Font::remove_textureRebuilt(s_hOnTextureRebuilt);
    if (Services::m_hLocalization != nullptr && s_hOnLayoutChanged != nullptr)
    {
        Services::m_hLocalization->remove_OnLayoutChanged(s_hOnLayoutChanged);
        Services::m_hLocalization->remove_OnLanguageChangedA(s_hOnLanguageChanging);
        Services::m_hLocalization->remove_OnLanguageChangedC(s_hOnLanguageChanged);
    }
    s_hRegistry = nullptr;
    s_hPendingRefresh = nullptr;
    // Subscribers of texts no longer in use go with the rest.
    s_FontsChanged = nullptr;
    s_bSuspended = false;
    s_iPendingReasons = 0;
    s_iRebuildDepth = 0;
}
}  // namespace Game

void Game::GlyphTextBuilder::rt_Describe(rt::ClassBuilder<GlyphTextBuilder>& b)
{
    b.Ctor<&GlyphTextBuilder::Ctor>()
        .Field("font", &GlyphTextBuilder::m_hFont, rt::kFieldPrivate)
        .Field("glyphKeys", &GlyphTextBuilder::m_hGlyphKeys, rt::kFieldPrivate)
        .Field("glyphs", &GlyphTextBuilder::m_hGlyphs, rt::kFieldPrivate)
        .Field("glyphCount", &GlyphTextBuilder::m_iGlyphCount, rt::kFieldPrivate)
        .Field("glyphShift", &GlyphTextBuilder::m_iGlyphShift, rt::kFieldPrivate)
        .Field("requested", &GlyphTextBuilder::m_hRequested, rt::kFieldPrivate)
        .Field("fallback", &GlyphTextBuilder::m_hFallback, rt::kFieldPrivate)
        .Field("fallbackMode", &GlyphTextBuilder::m_iFallbackMode, rt::kFieldPrivate)
        .Field("scale", &GlyphTextBuilder::m_fScale, rt::kFieldPrivate)
        .Field("fontSize", &GlyphTextBuilder::m_iFontSize, rt::kFieldPrivate)
        .Field("uiScaled", &GlyphTextBuilder::m_bUiScaled, rt::kFieldPrivate)
        .Field("isStatic", &GlyphTextBuilder::m_bStatic, rt::kFieldPrivate)
        .StaticField("FontsChanged", &s_FontsChanged, rt::kFieldPrivate)
        .StaticField("registry", &s_hRegistry, rt::kFieldPrivate)
        .StaticField("suspended", &s_bSuspended, rt::kFieldPrivate)
        .StaticField("pendingReasons", &s_iPendingReasons, rt::kFieldPrivate)
        .StaticField("rebuildDepth", &s_iRebuildDepth, rt::kFieldPrivate)
        .StaticField("pendingRefresh", &s_hPendingRefresh, rt::kFieldPrivate)
        .Method<&GlyphTextBuilder::GetShared>("GetShared", rt::kMethodPublic)
        .Method<&GlyphTextBuilder::GetGlyph>("GetGlyph", rt::kMethodPublic)
        .Method<&GlyphTextBuilder::add_FontsChanged>("add_FontsChanged", rt::kMethodPublic)
        .Method<&GlyphTextBuilder::remove_FontsChanged>("remove_FontsChanged", rt::kMethodPublic);
}

ZERUZ_REGISTER(Game::GlyphTextBuilder)
ZERUZ_REGISTER(Game::GlyphEntry)
