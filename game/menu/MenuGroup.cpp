/*
 * Sets up the front end's widget containers and small records, and carries the few operations that
 * work on them. Constructors fill groups and pages with empty lists and arrays, which other code
 * then populates. A group passes each animation step on to its widgets, while an anchor looks up
 * its quad or label in Init and positions it in Apply. The ramp set and the resource holder are
 * made by static factories that return an object even when there is nothing to load. The remaining
 * types mostly supply default values, comparison and copying.
 */
#include "game/menu/MenuGroup.h"

#include "game/menu/MenuWidgetUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Z = ZeruzEngine;

namespace Game
{
// Both name tables must hold exactly kNames entries: a shorter list would compile but leave null
// pointers at its end. No name appears in both tables.
const char* const MenuGroup::kAnimatedNames[kNames] = {
    "Backdrop", "Title", "Logo", "Caption", "Banner", "Frame", "Header", "Footer", "Tile", "Picture",
    "Label", "Button", "Arrow", "Icon", "Marker", "Badge", "Glow", "Shine", "Panel", "Emblem"};
const char* const MenuGroup::kExtraNames[kNames] = {
    "Static", "Hint", "Note", "Legend", "Shadow", "Outline", "Divider", "Bar", "Cursor", "Pointer",
    "Help", "Detail", "Value", "Count", "Lock", "Check", "Tag", "Key", "Line", "Dot"};

template<class T>
static Ref<List<Ref<T>>> NewList()
{
    return rt::New<List<Ref<T>>>();
}

// The lists start empty rather than null, because Animate asks them for their count without
// checking. The node and the colour source are not created here.
void MenuGroup::Ctor()
{
    m_hLayeredItems = NewList<LayeredMenuItem>();
    m_hQuads = NewList<MenuQuad>();
    m_hLabels = NewList<MenuTextLabel>();
    m_hTiles = NewList<MenuTile>();
    m_hExtraQuads = NewList<MenuQuad>();
    m_hExtraLabels = NewList<MenuTextLabel>();
    m_hMarkerSprites = NewList<MenuQuad>();
    m_hButtonTexts = NewList<MenuTextLabel>();
}

// Only the four main lists are animated; the extra quads and labels, marker sprites and button
// texts are not touched. The arguments go to different widgets: scale reaches quads and labels, t
// reaches layered items and tiles, and progress reaches tiles alone.
void MenuGroup::Animate(float dt, float t, float progress, float scale)
{
    for (int32_t i = 0; i < m_hLayeredItems->get_Count(); ++i)
        m_hLayeredItems->get_Item(i)->Animate(false, dt, 1.0f, t);
    for (int32_t i = 0; i < m_hQuads->get_Count(); ++i)
        ScaleQuad(m_hQuads->get_Item(i), scale);
    for (int32_t i = 0; i < m_hLabels->get_Count(); ++i)
        m_hLabels->get_Item(i)->Animate(false, false, dt, scale);
    for (int32_t i = 0; i < m_hTiles->get_Count(); ++i)
        m_hTiles->get_Item(i)->Animate(false, dt, 0.0f, 1.0f, t, progress);
}

// Multiplies the scale held in the node's transform state and writes the result to the transform
// only. The state is unchanged, so factors do not compound: a 100 by 50 quad with k 1.1 becomes
// 110 by 55, and k 1 on the next step brings back 100 by 50. The quad must already have its node.
void MenuGroup::ScaleQuad(Ref<MenuQuad> quad, float k)
{
    if (quad->m_fixedScale)
        return;
    const Z::Vector3 s = quad->m_hNode->m_hTransformState->m_scale;
    quad->m_hNode->m_hTransform->set_localScale(Z::Vector3(s.x * k, s.y * k, s.z));
}

void MenuGroup::AnimateLabel(Ref<MenuTextLabel> label, float dt, float scale) { label->Animate(false, false, dt, scale); }

// The fixed arrays are allocated but their elements start null, so readers have to check each
// element. m_hDots is the one array not allocated here, and the single widgets, settings and ramps
// are not created either.
void MenuPage::Ctor()
{
    m_id = -1;
    m_hLayeredItems = NewList<LayeredMenuItem>();
    m_hQuads = NewList<MenuQuad>();
    m_hLabels = NewList<MenuTextLabel>();
    m_hTiles = NewList<MenuTile>();
    m_hObjectsA = rt::NewArray<Ref<System::Object>>(3);
    m_hObjectsB = rt::NewArray<Ref<System::Object>>(3);
    m_hItems = rt::NewArray<Ref<System::Object>>(8);
    m_hExtraQuads = NewList<MenuQuad>();
    m_hExtraLabels = NewList<MenuTextLabel>();
    m_hThresholdLabels = rt::NewArray<Ref<MenuTextLabel>>(3);
    m_hThresholdDisplays = rt::NewArray<Ref<MenuDigitCounter>>(3);
    m_hItemIcons = rt::NewArray<Ref<MenuQuad>>(8);
    m_hMarkerSprites = NewList<MenuQuad>();
    m_hButtonTexts = NewList<MenuTextLabel>();
}

// Best run after the quad or label has its node. Until then Apply passes that widget over and
// moves the transform directly, without updating the widget's base.
void MenuScreenAnchor::Init()
{
    m_hTransform = get_transform();
    m_hQuad = get_gameObject()->GetComponent<MenuQuad>();
    // GetComponent may give a reference that the engine's equality calls null although it is not
    // nullptr. Storing a real nullptr lets Apply use plain pointer checks.
    if (Z::Object::op_Equality(m_hQuad.Get(), nullptr))
        m_hQuad = nullptr;
    m_hLabel = get_gameObject()->GetComponent<MenuTextLabel>();
    if (Z::Object::op_Equality(m_hLabel.Get(), nullptr))
        m_hLabel = nullptr;
    Apply();
}

// The result is absolute on an anchored axis, so this can be called again after the screen metrics
// change.
void MenuScreenAnchor::Apply()
{
    // With both axes kept there is nothing to place, so the widget's recorded base is not
    // rewritten either.
    if (m_modeX == kKeep && m_modeY == kKeep)
        return;
    // Apply also works before Init has cached the transform.
    Ref<Z::Transform> t = m_hTransform != nullptr ? m_hTransform : get_transform();
    const Z::Vector3 p0 = t->get_localPosition();
    Ref<ScreenMetrics> metrics = Services::GetScreenMetrics();
    const float W = float(metrics->GetRefHalfWidth()), H = float(metrics->GetRefHalfHeightInt());
    // A positive offset points inward from either edge. With a half width of 512 and an offset of
    // 100, kFromLow gives -412 and kFromHigh gives 412. On a kept axis the current local
    // coordinate passes through and, for a quad or label, becomes its base.
    const float x = m_modeX == kFromLow ? float(m_offsetX) - W : m_modeX == kFromHigh ? W - float(m_offsetX) : p0.x;
    const float y = m_modeY == kFromLow ? float(m_offsetY) - H : m_modeY == kFromHigh ? H - float(m_offsetY) : p0.y;
    // A quad or label keeps its own base so later offsets start from here.
    if (m_hQuad != nullptr && m_hQuad->m_hNode != nullptr)
        m_hQuad->SetBasePosition(x, y);
    else if (m_hLabel != nullptr && m_hLabel->m_hNode != nullptr)
        m_hLabel->SetBasePosition(x, y);
    else
        t->set_localPosition(Z::Vector3(x, y, p0.z));
}

Ref<MenuRampSet> MenuRampSet::Build(Ref<rt::Array<Ref<Z::Texture2D>>> rampTextures)
{
    Ref<MenuRampSet> set = rt::New<MenuRampSet>();
    // Stops at the shorter of the slot count and the texture array. A null array skips the loop,
    // which leaves all slots empty.
    for (int32_t i = 0; i < kRamps && rampTextures != nullptr && i < rampTextures->get_Length(); ++i)
        if (Ref<Z::Texture2D> texture = (*rampTextures)[i]; !Z::Object::op_Equality(texture.Get(), nullptr))
            (*set->m_hRamps)[i] = ObjectFactory::BuildRampCurve(texture, 0, 0);
    // Means that the build pass has run, not that the slots are filled, so Get can still return
    // null.
    set->m_built = true;
    return set;
}

// Returns a holder in either case; m_hInstance stays null when the resource is not found. Each
// call that finds it creates another instance, and the holder keeps that copy rather than the
// loaded resource.
Ref<MenuResourceInstance> MenuResourceInstance::Load()
{
    Ref<MenuResourceInstance> holder = rt::New<MenuResourceInstance>();
    Ref<Z::Object> resource = Z::Resources::Load(rt::NewString(kResourceName));
    if (!Z::Object::op_Equality(resource.Get(), nullptr))
        holder->m_hInstance = Z::Object::Instantiate(resource.Get());
    return holder;
}

void MenuSlotRecord::Ctor()
{
    m_hLabels = NewList<MenuTextLabel>();
    m_hLabelsB = NewList<MenuTextLabel>();
}

void MenuLayoutPoints::Ctor()
{
    m_hFirst = rt::NewArray<Z::Vector2>(4);
    m_hSecond = rt::NewArray<Z::Vector2>(4);
}

// Both fields refer to one empty string. That is harmless because strings are immutable, and
// assigning one field later does not change the other.
void MenuTextPair::Ctor() { m_hFirst = m_hSecond = rt::NewString(""); }

namespace
{
// Compares by content and accepts nulls: two nulls match, but null and an empty string do not.
bool SameString(Ref<System::String> a, Ref<System::String> b)
{
    if (a == nullptr || b == nullptr)
        return a == nullptr && b == nullptr;
    return a->Equals(b.Get());
}
}  // namespace

// Starts with an empty string, which SameString treats as different from a null text.
void MenuIdText::Ctor() { m_hText = rt::NewString(""); }
// The text reference is shared, not duplicated. The source must not be null here, whereas Same
// accepts null and answers false.
void MenuIdText::CopyFrom(Ref<MenuIdText> o) { m_id = o->m_id, m_hText = o->m_hText, m_a = o->m_a, m_b = o->m_b; }
bool MenuIdText::Same(Ref<MenuIdText> o) { return o != nullptr && m_id == o->m_id && SameString(m_hText, o->m_hText) && m_a == o->m_a && m_b == o->m_b; }

void MenuIdFlagText::Ctor() { m_hText = rt::NewString(""); }
void MenuIdFlagText::CopyFrom(Ref<MenuIdFlagText> o) { m_id = o->m_id, m_hText = o->m_hText, m_flag = o->m_flag, m_a = o->m_a; }
// Every field takes part, as in CopyFrom, so a record matches its source right after a copy. A
// field added to the record belongs in both.
bool MenuIdFlagText::Same(Ref<MenuIdFlagText> o)
{
    return o != nullptr && m_id == o->m_id && SameString(m_hText, o->m_hText) && m_flag == o->m_flag && m_a == o->m_a;
}

void MenuColorSet::Ctor()
{
    m_tintColor = Z::Color(1.0f, 1.0f, 1.0f, 1.0f);
    m_backgroundColor = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
}

namespace
{
// A flat curve at 1 from time 0 to 1.
Ref<Z::AnimationCurve> FlatOne() { return Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f); }
}  // namespace

// Fills in the defaults. The strings, arrays and curves are all given objects here, so a reader of
// fresh data does not meet null in them.
void MenuContentData::Ctor()
{
    m_first = -1;
    m_hEntries = rt::New<List<Ref<System::Object>>>();
    m_second = 134;
    m_hName = rt::NewString("");
    m_scoreA = 2500000, m_scoreB = 10000, m_scoreC = 5000, m_scoreD = 2000, m_count = 3;
    // Byte colour components divided down to the 0 to 1 range: 36 becomes about 0.141 and 77 about
    // 0.302.
    m_accent = Z::Color(36.0f / 255.0f, 0.0f, 77.0f / 255.0f, 1.0f);
    m_hTexts = rt::NewArray<Ref<System::String>>(kTexts);
    for (int32_t i = 0; i < kTexts; ++i)
        (*m_hTexts)[i] = rt::NewString("");
    m_pair = Z::Vector2(2.0f, 2.0f);
    // Flat, flat, empty, empty, flat, flat, flat, empty, empty, flat.
    static const bool kFlat[kCurves] = {true, true, false, false, true, true, true, false, false, true};
    m_hCurves = rt::NewArray<Ref<Z::AnimationCurve>>(kCurves);
    // Each slot gets a curve object of its own, so editing one leaves the others alone. The empty
    // ones have no keys at all, unlike the flat ones.
    for (int32_t i = 0; i < kCurves; ++i)
        (*m_hCurves)[i] = kFlat[i] ? FlatOne() : rt::New<Z::AnimationCurve>();
    m_shade = Z::Color(0.0f, 0.0f, 0.0f, 1.0f);
    m_fFactor = 1.0f;
    // The A and B blocks start with equal values except for the mode, which is 1 here and 2 below.
    m_fTimeA = 5.0f, m_modeA = 1, m_hTextA = rt::NewString(""), m_fScaleA = 1.0f, m_hCurveA = FlatOne();
    m_fTimeB = 5.0f, m_modeB = 2, m_hTextB = rt::NewString(""), m_fScaleB = 1.0f, m_hCurveB = FlatOne();
}

// The text names are separate from the member pointers, so renaming a member in code does not
// rename its registered field.
void MenuContentData::rt_Describe(rt::ClassBuilder<MenuContentData>& b)
{
    b.Ctor<&MenuContentData::Ctor>()
        .Field("m_first", &MenuContentData::m_first)
        .Field("m_second", &MenuContentData::m_second)
        .Field("m_hName", &MenuContentData::m_hName)
        .Field("m_scoreA", &MenuContentData::m_scoreA)
        .Field("m_scoreB", &MenuContentData::m_scoreB)
        .Field("m_scoreC", &MenuContentData::m_scoreC)
        .Field("m_scoreD", &MenuContentData::m_scoreD)
        .Field("m_count", &MenuContentData::m_count)
        .Field("m_accent", &MenuContentData::m_accent)
        .Field("m_pair", &MenuContentData::m_pair)
        .Field("m_shade", &MenuContentData::m_shade)
        .Field("m_fFactor", &MenuContentData::m_fFactor);
}

void MenuGroup::rt_Describe(rt::ClassBuilder<MenuGroup>& b) { b.Ctor<&MenuGroup::Ctor>(); }
void MenuPage::rt_Describe(rt::ClassBuilder<MenuPage>& b) { b.Ctor<&MenuPage::Ctor>().Field("m_id", &MenuPage::m_id); }
// Lists the four placement values. The cached transform, quad and label are not listed, as Init
// fills them.
void MenuScreenAnchor::rt_Describe(rt::ClassBuilder<MenuScreenAnchor>& b)
{
    b.Field("m_modeX", &MenuScreenAnchor::m_modeX)
        .Field("m_offsetX", &MenuScreenAnchor::m_offsetX)
        .Field("m_modeY", &MenuScreenAnchor::m_modeY)
        .Field("m_offsetY", &MenuScreenAnchor::m_offsetY)
        .Method<&MenuScreenAnchor::Init>("Init")
        .Method<&MenuScreenAnchor::Apply>("Apply");
}
void MenuRampSet::rt_Describe(rt::ClassBuilder<MenuRampSet>& b) { b.Ctor<&MenuRampSet::Ctor>().Field("m_built", &MenuRampSet::m_built); }
void MenuResourceInstance::rt_Describe(rt::ClassBuilder<MenuResourceInstance>& b) { b.Field("m_hInstance", &MenuResourceInstance::m_hInstance); }
void MenuSlotRecord::rt_Describe(rt::ClassBuilder<MenuSlotRecord>& b) { b.Ctor<&MenuSlotRecord::Ctor>(); }
void MenuLayoutPoints::rt_Describe(rt::ClassBuilder<MenuLayoutPoints>& b) { b.Ctor<&MenuLayoutPoints::Ctor>(); }
void MenuTextPair::rt_Describe(rt::ClassBuilder<MenuTextPair>& b) { b.Ctor<&MenuTextPair::Ctor>(); }
void MenuRectRecord::rt_Describe(rt::ClassBuilder<MenuRectRecord>& b) { b.Ctor<&MenuRectRecord::Ctor>(); }
void MenuExtentRecord::rt_Describe(rt::ClassBuilder<MenuExtentRecord>& b) { b.Ctor<&MenuExtentRecord::Ctor>(); }
void MenuIdText::rt_Describe(rt::ClassBuilder<MenuIdText>& b) { b.Ctor<&MenuIdText::Ctor>(); }
void MenuIdFlagText::rt_Describe(rt::ClassBuilder<MenuIdFlagText>& b) { b.Ctor<&MenuIdFlagText::Ctor>(); }
void MenuColorSet::rt_Describe(rt::ClassBuilder<MenuColorSet>& b)
{
    b.Ctor<&MenuColorSet::Ctor>()
        .Field("m_tintColor", &MenuColorSet::m_tintColor)
        .Field("m_backgroundColor", &MenuColorSet::m_backgroundColor);
}
}  // namespace Game

// Each class described above has its own line here, outside the namespace and therefore with a
// qualified name.
ZERUZ_REGISTER(Game::MenuGroup)
ZERUZ_REGISTER(Game::MenuPage)
ZERUZ_REGISTER(Game::MenuScreenAnchor)
ZERUZ_REGISTER(Game::MenuRampSet)
ZERUZ_REGISTER(Game::MenuResourceInstance)
ZERUZ_REGISTER(Game::MenuSlotRecord)
ZERUZ_REGISTER(Game::MenuLayoutPoints)
ZERUZ_REGISTER(Game::MenuTextPair)
ZERUZ_REGISTER(Game::MenuRectRecord)
ZERUZ_REGISTER(Game::MenuExtentRecord)
ZERUZ_REGISTER(Game::MenuIdText)
ZERUZ_REGISTER(Game::MenuIdFlagText)
ZERUZ_REGISTER(Game::MenuColorSet)
ZERUZ_REGISTER(Game::MenuContentData)
