/*
 * Builds the effect pool and its shared materials, turns definitions into playing effects and
 * ticks them until they end. Ctor() has to run before Init(), because the pool entries size their
 * child arrays from the limit it works out. A spawn finds its definition by index or name, picks a
 * slot, copies definition and spawn values into the entry and its children, and answers a handle
 * with the entry's new serial. Update() then drives the active list, rewinding loops and dropping
 * entries once neither they nor their children play. The definitions, the child limit and the
 * default curves are static, so all instances share them.
 */
#include <algorithm>
#include <limits>

#include "game/flow/GameSessionState.h"
#include "game/scene/Curves.h"
#include "game/scene/SceneNode.h"
#include "game/scene/TransformState.h"
#include "game/services/Effect2D.h"
#include "game/services/GameTunables.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
constexpr int32_t kAlpha8 = 1;

Ref<System::String> Str(const char* s)
{
    return rt::NewString(s);
}

// The effect prefab of the process's prefab set; none without a set.
Ref<Z::GameObject> EffectPrefab()
{
    Ref<PrefabSettings> settings = PrefabSettings::GetInstance();
    return settings != nullptr ? settings->m_hEffect2DPrefab : nullptr;
}

// Compares object identity, not contents.
bool Listed(Ref<List<Ref<Effect2D>>> list, Ref<Effect2D> e)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (list->get_Item(i).Get() == e.Get())
            return true;
    return false;
}

// Visits the indexed definitions first, then the named ones, and skips null entries, so the
// callbacks need no null check. A missing list counts as empty.
template<class F>
void ForEachDefinition(Ref<RampSetTunables> defs, F&& f)
{
    if (defs == nullptr)
        return;
    for (int32_t i = 0; defs->m_hIndexed != nullptr && i < defs->m_hIndexed->get_Length(); ++i)
        if (Ref<Effect2DDefinition> d = (*defs->m_hIndexed)[i])
            f(d);
    for (int32_t i = 0; defs->m_hNamed != nullptr && i < defs->m_hNamed->get_Count(); ++i)
        if (Ref<Effect2DDefinition> d = defs->m_hNamed->get_Item(i))
            f(d);
}

// Counts null entries too; the loops over child definitions have to test each one.
int32_t ChildCount(Ref<Effect2DDefinition> d)
{
    return d->m_hChildDefinitions != nullptr ? d->m_hChildDefinitions->get_Count() : 0;
}

// The fields a pool entry and a child take alike from their definitions.
template<class Def>
void CopyLooks(Ref<Effect2D> e, Ref<Def> d, float sizeMultiplier)
{
    // An empty frame list is replaced like a missing one.
    e->m_hFrames = d->m_hFrames != nullptr && d->m_hFrames->get_Length() > 0 ? d->m_hFrames : Effect2D::s_hDefaultFrames;
    e->m_iTileColumns = std::max(d->m_iTileColumns, 1), e->m_iTileRows = std::max(d->m_iTileRows, 1);
    e->m_hColourCurve = d->m_hTintCurve != nullptr ? d->m_hTintCurve : Effect2D::s_hDefaultColourCurve;
    // These curves are taken as they are and may be null, unlike the tint curve, which falls back
    // to the default.
    e->m_hScaleCurve = d->m_hScaleCurve, e->m_hOffsetXCurve = d->m_hOffsetXCurve, e->m_hOffsetYCurve = d->m_hOffsetYCurve;
    e->m_hRotationCurve = d->m_hRotationCurve, e->m_hAlphaCurve = d->m_hAlphaCurve;
    Ref<SceneNode> node = e->m_hNode;
    node->m_localScale = Z::Vector3(d->m_vSize.x * sizeMultiplier, d->m_vSize.y * sizeMultiplier, 1.0f);
    node->m_hTransform->set_localScale(node->m_localScale);
    // The authored depth is moved back by 8, so a depth of -3 gives z = 5. The position goes to
    // the node, its transform state and the transform, so that all three agree.
    node->m_localPosition = Z::Vector3(0.0f, 0.0f, static_cast<float>(d->m_iDepth + 8));
    node->m_hTransformState->m_position = node->m_localPosition;
    node->m_hTransform->set_localPosition(node->m_localPosition);
}
}  // namespace

void Effect2DSystem::Ctor()
{
    m_hPool = rt::New<List<Ref<Effect2D>>>();
    m_hActive = rt::New<List<Ref<Effect2D>>>();
    m_fAlpha = 1.0f;
    s_hDefinitions = Services::GetTunables()->GetRampSetTunables();
    // The child limit is the largest child count of any definition, but at most 8: with counts of
    // 0, 3 and 5 each pool entry gets room for 5.
    int32_t most = 0;
    ForEachDefinition(s_hDefinitions, [&](Ref<Effect2DDefinition> d) { most = std::max(most, ChildCount(d)); });
    s_iMaxChildren = std::min(most, 8);
    // The shaders have to be found before CreateMaterials(), which reads this array.
    m_hShaders = rt::NewArray<Ref<Z::Shader>>(5);
    for (int32_t i = 0; i < 5; ++i)
        (*m_hShaders)[i] = Z::Shader::Find(Str(kShaderNames[i]));
    RefreshDefinitionCurves();
    CreateMaterials();
}

void Effect2DSystem::RefreshDefinitionCurves()
{
    // Made once and kept, so a later refresh reuses the same default curve.
    if (Effect2D::s_hDefaultColourCurve == nullptr)
        Effect2D::s_hDefaultColourCurve = rt::New<CurveRGBA>();
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    auto curveOf = [&](Ref<Z::Texture2D> ramp) { return ramp != nullptr ? factory->GetRampCurve(ramp, 0, 0) : Effect2D::s_hDefaultColourCurve; };
    // Writes the curves into the shared definitions. CopyLooks() takes the reference at spawn, so
    // an effect already playing keeps the curve it was given.
    ForEachDefinition(s_hDefinitions, [&](Ref<Effect2DDefinition> d) {
        d->m_hTintCurve = curveOf(d->m_hRampTexture);
        for (int32_t i = 0; i < ChildCount(d); ++i)
            if (Ref<Effect2DChildDefinition> c = d->m_hChildDefinitions->get_Item(i))
                c->m_hTintCurve = curveOf(c->m_hRampTexture);
    });
}

void Effect2DSystem::CreateMaterials()
{
    m_hMaterials = rt::NewArray<Ref<Z::Material>>(kMaterialCount);
    Ref<Z::GameObject> prefab = EffectPrefab();
    Ref<Z::Renderer> renderer = prefab != nullptr ? prefab->GetComponent<Z::Renderer>() : nullptr;
    Ref<Z::Material> source = renderer != nullptr ? renderer->get_sharedMaterial() : nullptr;
    // Without a prefab, a renderer or a material to copy, the array keeps its ten slots but none
    // is filled; the spawn code checks for a null material.
    if (source == nullptr)
        return;
    for (int32_t i = 0; i < kMaterialCount; ++i)
    {
        Ref<Z::Material> m = Z::Object::Instantiate<Z::Material>(source.Get());
        std::string name = rt::ToUtf8(source->get_name().Get()) + kMaterialSeparator + std::to_string(i);
        m->set_name(Str(name.c_str()));
        // Material 7 gets shader 2 and the alpha keyword. If a shader was not found, the copy
        // keeps the source's own shader.
        if (Ref<Z::Shader> shader = (*m_hShaders)[i % 5]; shader != nullptr)
            m->set_shader(shader);
        if (i >= 5)
            m->EnableKeyword(Str(kAlphaKeyword));
        (*m_hMaterials)[i] = m;
    }
}

Ref<Z::Material> Effect2DSystem::GetMaterial(int32_t index, Ref<Z::Texture> texture)
{
    // Clamps first and shifts afterwards, so the result stays within 0 to 9: index 2 with an
    // Alpha8 texture gives 7, and an index of 12 counts as 4. A texture that is missing or not a
    // Texture2D keeps the plain material.
    index = std::clamp(index, 0, 4);
    Ref<Z::Texture2D> t2 = rt::Cast<Z::Texture2D>(texture);
    if (t2 != nullptr && t2->get_format() == kAlpha8)
        index += 5;
    return (*m_hMaterials)[index];
}

void Effect2DSystem::Init(bool startHidden, bool keepPersistent)
{
    m_fAlpha = startHidden ? 0.0f : 1.0f;
    // A hidden start holds the alpha at 0 for 0.1 of the time passed to FadeIn().
    m_fAlphaHold = startHidden ? 0.1f : 0.0f;
    if (m_hActiveRoot == nullptr)
    {
        Ref<Z::GameObject> active = rt::New<Z::GameObject>(Str(kActiveRootName));
        Ref<Z::GameObject> storage = rt::New<Z::GameObject>(Str(kStorageRootName));
        if (Ref<Z::GameObject> holder = Z::GameObject::Find(Str(kHolderName).Get()); holder != nullptr)
        {
            active->get_transform()->SetParent(holder->get_transform(), false);
            storage->get_transform()->SetParent(holder->get_transform(), false);
        }
        // Objects under an inactive parent are inactive too, so entries parked here are not drawn.
        storage->SetActive(false);
        m_hActiveRoot = active->get_transform();
        m_hStorageRoot = storage->get_transform();
        // Entries made under roots that are gone are made again.
        m_hPool->Clear();
        m_hActive->Clear();
    }
    // Without the effect prefab there is nothing to draw: no pool, and
    // every spawn answers the zero handle.
    if (m_hPool->get_Count() == 0 && EffectPrefab() != nullptr)
        for (int32_t i = 0; i < kPoolSize; ++i)
            m_hPool->Add(rt::New<Effect2D>(m_hActiveRoot, m_hStorageRoot, true, s_iMaxChildren));
    // Walks backwards so that RemoveAt() does not shift entries still to be visited. Persistent
    // effects stay only if the caller asks for it; all others are reset before they leave the
    // list.
    for (int32_t i = m_hActive->get_Count() - 1; i >= 0; --i)
    {
        Ref<Effect2D> e = m_hActive->get_Item(i);
        if (keepPersistent && e->m_bPersistent)
            continue;
        e->Reset();
        m_hActive->RemoveAt(i);
    }
}

void Effect2DSystem::FadeIn(float dt)
{
    m_fAlphaHold -= dt;
    // The alpha rises only once the hold is below zero. With a hold of 0.1 and steps of 0.04 the
    // hold goes 0.06, 0.02, -0.02, so the third call adds the first 0.64 and the fourth reaches 1.
    if (m_fAlphaHold < 0.0f)
        m_fAlpha += 16.0f * dt;
    m_fAlpha = Z::Mathf::Clamp01(m_fAlpha);
}

void Effect2DSystem::FadeOut(float dt)
{
    // At 16 per unit of time, a full fade takes 1/16. The hold is left alone, so it has no effect
    // on fading out.
    m_fAlpha = Z::Mathf::Clamp01(m_fAlpha - 16.0f * dt);
}

// Pushes a new alpha to the playing effects at once. Unlike Update() it leaves out each effect's
// own fade factor and stops, rewinds or removes nothing, so finished effects are skipped and wait
// for the next Update().
void Effect2DSystem::ApplyAlpha(float alpha)
{
    m_fAlpha = Z::Mathf::Clamp01(alpha);
    Effect2DFrame::Capture();
    for (int32_t i = 0; i < m_hActive->get_Count(); ++i)
    {
        Ref<Effect2D> e = m_hActive->get_Item(i);
        if (!e->IsFinished())
            e->Update(m_fAlpha);
        for (int32_t c = 0; c < e->m_iChildCount; ++c)
            if (Ref<Effect2D> child = (*e->m_hChildren)[c]; !child->IsFinished())
                child->Update(m_fAlpha);
    }
}

void Effect2DSystem::Update()
{
    Effect2DFrame::Capture();
    int32_t i = 0;
    while (i < m_hActive->get_Count())
    {
        Ref<Effect2D> e = m_hActive->get_Item(i);
        // Worked out once per entry, before its update, and used for the children as well.
        const float k = e->GetFadeFactor() * m_fAlpha;
        e->Update(k);
        // Read after the entry's update and before Rewind() or Stop(), so the choice between them
        // rests on the loop time left by this tick.
        const bool rewinding = e->m_bLooping && e->m_fLoopRemaining >= 0.0f;
        if (e->IsFinished() && e->IsAlive())
        {
            if (rewinding)
                e->Rewind();
            else
                e->Stop();
        }
        if (e->m_iChildCount > 0)
        {
            bool anyAlive = false;
            for (int32_t c = 0; c < e->m_iChildCount; ++c)
            {
                Ref<Effect2D> child = (*e->m_hChildren)[c];
                child->Update(k);
                // A finished child is left alone while its parent still has loop time, because the
                // parent's Rewind() gives the children their life back too. Once the loop time is
                // below zero, the child is stopped.
                if (child->IsFinished() && child->IsAlive() && !(e->m_bLooping && e->m_fLoopRemaining >= 0.0f))
                    child->Stop();
                anyAlive = anyAlive || child->IsAlive();
            }
            // Setting the count to 0 is what lets the parent's IsAlive() turn false. The children
            // go as a group: one that is still alive keeps the whole count.
            if (!anyAlive)
                e->m_iChildCount = 0;
        }
        // The test below looks for exactly zero, so a negative count would keep the entry in the
        // list.
        if (e->m_iChildCount < 0)
            e->m_iChildCount = 0;
        // After a removal the next entry has moved to index i, so i stays; moving on would skip
        // that entry for this frame.
        if (e->m_iChildCount == 0 && !e->m_bActive)
            m_hActive->RemoveAt(i);
        else
            ++i;
    }
}

// --------------------------------------------------------------- spawning

int32_t Effect2DSystem::ChooseSlot()
{
    const int32_t n = m_hPool->get_Count();
    auto busyLoop = [&](int32_t k) {
        Ref<Effect2D> e = m_hPool->get_Item(k);
        return e->m_bLooping && e->IsAlive();
    };
    int32_t start = 0;
    while (start < n && busyLoop(start))
        ++start;
    // Every slot holds a running loop. The search starts over at 0, so a free stamp could still
    // win, and otherwise slot 0 is taken over.
    if (start == n)
        start = 0;
    for (int32_t k = start; k < n; ++k)
        if (m_hPool->get_Item(k)->m_fAgeStamp <= 0.0f)
            return k;
    int32_t best = -1;
    for (int32_t k = start; k < n; ++k)
    {
        // Loops further along are passed over as well, since the start only skipped the leading
        // ones.
        if (busyLoop(k))
            continue;
        // The comparison is strict, so the lower slot wins between equal stamps.
        if (best < 0 || m_hPool->get_Item(k)->m_fAgeStamp < m_hPool->get_Item(best)->m_fAgeStamp)
            best = k;
    }
    return best >= 0 ? best : start;
}

Ref<Effect2DDefinition> Effect2DSystem::FindIndexed(int32_t index)
{
    Ref<RampSetTunables> defs = s_hDefinitions;
    // Valid indices end at the smaller of 27 and the array's length: index 28 finds nothing even
    // in an array of 30. An entry in range can still be null, which SpawnDefinition() handles.
    if (defs == nullptr || defs->m_hIndexed == nullptr || index < 0 || index >= std::min(kIndexedCount, defs->m_hIndexed->get_Length()))
        return nullptr;
    return (*defs->m_hIndexed)[index];
}

Ref<Effect2DDefinition> Effect2DSystem::FindNamed(Ref<System::String> name)
{
    Ref<RampSetTunables> defs = s_hDefinitions;
    for (int32_t i = 0; defs != nullptr && defs->m_hNamed != nullptr && i < defs->m_hNamed->get_Count(); ++i)
    {
        Ref<Effect2DDefinition> d = defs->m_hNamed->get_Item(i);
        if (d == nullptr)
            continue;
        // Marks the definition as a named one. SpawnInSlot() relies on this -1 to record the name
        // and the kind, so it has to be written before the match is returned.
        d->m_iIndex = -1;
        if (rt::KeyEquals(d->m_hName, name))
            return d;
    }
    return nullptr;
}

Effect2DHandle Effect2DSystem::Spawn(int32_t index, const Effect2DSpawn& spawn)
{
    return SpawnDefinition(FindIndexed(index), spawn);
}

Effect2DHandle Effect2DSystem::SpawnWithOffset(int32_t index, float x, float y, Effect2DSpawn spawn)
{
    // The spawn is a copy, so the caller's stays as it was; x and y replace any offset it had.
    spawn.offset = Z::Vector2(x, y);
    return SpawnDefinition(FindIndexed(index), spawn);
}

Effect2DHandle Effect2DSystem::SpawnFollowing(int32_t index, Ref<Z::Transform> follow, Effect2DSpawn spawn)
{
    // An offset set by the caller is dropped when following.
    spawn.follow = follow, spawn.offset = Z::Vector2(0.0f, 0.0f);
    return SpawnDefinition(FindIndexed(index), spawn);
}

Effect2DHandle Effect2DSystem::SpawnNamed(Ref<System::String> name, const Effect2DSpawn& spawn)
{
    return SpawnDefinition(FindNamed(name), spawn);
}

Effect2DHandle Effect2DSystem::SpawnNamedWithOffset(Ref<System::String> name, float x, float y, Effect2DSpawn spawn)
{
    spawn.offset = Z::Vector2(x, y);
    return SpawnDefinition(FindNamed(name), spawn);
}

Effect2DHandle Effect2DSystem::SpawnNamedFollowing(Ref<System::String> name, Ref<Z::Transform> follow, Effect2DSpawn spawn)
{
    spawn.follow = follow, spawn.offset = Z::Vector2(0.0f, 0.0f);
    return SpawnDefinition(FindNamed(name), spawn);
}

Effect2DHandle Effect2DSystem::SpawnDefinition(Ref<Effect2DDefinition> definition, const Effect2DSpawn& spawn)
{
    // SpawnInSlot() relies on all three: it reads the definition and the ramp curve of
    // s_hDefinitions without checks, and ChooseSlot() would answer 0 for an empty pool.
    if (definition == nullptr || s_hDefinitions == nullptr || m_hPool->get_Count() == 0)
        return Effect2DHandle();
    return SpawnInSlot(definition, spawn);
}

Effect2DHandle Effect2DSystem::SpawnInSlot(Ref<Effect2DDefinition> d, const Effect2DSpawn& spawn)
{
    const int32_t slot = ChooseSlot();
    Ref<Effect2D> e = m_hPool->get_Item(slot);
    // An entry taken over while it plays is in the list already; listing
    // it twice would tick it twice a frame.
    if (!Listed(m_hActive, e))
        m_hActive->Add(e);
    // Has to come before the fields of the new play are written, or it could undo them.
    e->Reset();
    // A stamp of 0 or below marks a free slot: a play started at the
    // clock's zero must not look free while it plays.
    e->m_fAgeStamp = std::max(Z::Time::get_realtimeSinceStartup() + spawn.startOffset, std::numeric_limits<float>::min());
    e->m_bUnscaledTime = d->m_bUnscaledTime;
    e->m_bSecondFlag = d->m_bSecondFlag;
    // A position or a follow target sets the placement to -1. When both are given, both are kept:
    // the target goes into the entry and the position into Start().
    if (spawn.hasPosition)
        e->m_iPlacement = -1;
    if (spawn.follow != nullptr)
        e->m_hFollowTarget = spawn.follow, e->m_iPlacement = -1, e->m_bDetachAfterPlacing = spawn.detachAfterPlacing;
    e->m_iKind = d->m_iIndex;
    e->m_hDefinitionName = d->m_iIndex == -1 && d->m_hName != nullptr ? d->m_hName : Str("");
    const bool drift = d->m_iIndex == Effect2D::kDriftKind;
    CopyLooks(e, d, drift ? spawn.sizeMultiplier : 1.0f);
    // These values come from the spawn, the next ones from the definition. The period, delay and
    // beat flag differ between an entry and a child, so CopyLooks() leaves them out.
    e->m_fTimeMultiplier = spawn.timeMultiplier;
    e->m_fPeriod = d->m_fPeriod, e->m_fDefinitionDelay = d->m_fDelay, e->m_bBeatSynced = d->m_bBeatSynced;
    e->m_bLooping = spawn.looping, e->m_fLoopLength = spawn.loopLength;
    e->m_fFadeInTime = spawn.fadeIn, e->m_fFadeOutTime = spawn.fadeOut;
    e->m_fKindSizeScale = spawn.sizeMultiplier;
    e->m_fKindDurationScale = spawn.durationMultiplier;
    e->m_vDrift = spawn.drift;

    // Gives an entry or a child its material and first block values. It needs CopyLooks() to have
    // run, because it divides by the tile counts set there.
    auto dress = [&](Ref<Effect2D> x, Ref<Z::Texture> texture, int32_t materialIndex, Ref<Z::AnimationCurve> materialCurve, bool invert,
                     Ref<Z::Texture> second) {
        Ref<Z::Renderer> r = x->m_hNode->m_hRenderer;
        r->set_enabled(false);
        // The material is shared by all effects of that index, so whatever differs per effect goes
        // into the property block instead.
        if (Ref<Z::Material> m = GetMaterial(materialIndex, texture); m != nullptr)
            r->set_sharedMaterial(m);
        x->m_iMaterialIndex = std::clamp(materialIndex, 0, 4), x->m_hMaterialCurve = materialCurve, x->m_bInvertMaterialCurve = invert;
        Ref<Z::MaterialPropertyBlock> block = x->m_hPropertyBlock;
        // Only the ramp shader gets these values. The curve is read at age 0, or taken as 0 when
        // missing, and an inverted one reads the ramp from the other end: 0.2 picks the colour at
        // 0.8.
        if (x->m_iMaterialIndex == 4)
        {
            const float v = materialCurve != nullptr ? materialCurve->Evaluate(0.0f) : 0.0f;
            block->SetFloat(Effect2D::PropertyId(Effect2D::kMaterialValue), v);
            block->SetFloat(Effect2D::PropertyId(Effect2D::kInvert), invert ? 1.0f : 0.0f);
            if (second != nullptr)
                block->SetTexture(Effect2D::PropertyId(Effect2D::kSecondTexture), second);
            if (s_hDefinitions->m_hRampCurve != nullptr)
                block->SetColor(Effect2D::PropertyId(Effect2D::kRampColour), s_hDefinitions->m_hRampCurve->Evaluate(invert ? 1.0f - v : v));
        }
        // The tint starts fully transparent, before any curve has been applied.
        block->SetColor(Effect2D::PropertyId(Effect2D::kTint), Z::Color(0.0f, 0.0f, 0.0f, 0.0f));
        if (texture != nullptr)
            block->SetTexture(Effect2D::PropertyId(Effect2D::kMainTexture), texture);
        x->m_vTileSize = Z::Vector2(1.0f / static_cast<float>(x->m_iTileColumns), 1.0f / static_cast<float>(x->m_iTileRows));
        x->m_vTileOffset = Z::Vector2(0.0f, 0.0f);
        block->SetVector(Effect2D::PropertyId(Effect2D::kTile), Z::Vector4(x->m_vTileSize.x, x->m_vTileSize.y, 0.0f, 0.0f));
    };
    dress(e, d->m_hTexture, d->m_iMaterialIndex, d->m_hMaterialCurve, d->m_bInvertMaterialCurve, d->m_hSecondTexture);

    GameSessionState* session = Effect2DFrame::Session();
    // Without a session both layer switches are off and the effect starts on the raw layer.
    const bool uiLayer = session != nullptr && session->UsesUiLayerForEffects();
    int32_t layer = uiLayer ? Effect2D::kUiLayer : Effect2D::kRawLayer;
    if (d->m_bOverlay && session != nullptr && session->UsesOverlayLayerForEffects())
        layer = Effect2D::kOverlayLayer;
    const Z::Vector2 position = spawn.hasPosition ? spawn.position : Z::Vector2(0.0f, 0.0f);
    e->Start(layer, d->m_bOverlay, spawn.hasPosition, nullptr, spawn.offset, position, spawn.delay, spawn.startOffset);
    // From here the entry's serial differs from the one in handles of its previous play, which
    // makes those stale.
    e->TakeSerial();

    // The limit is also the length of the entry's child array, so the index below stays in range.
    const int32_t children = std::min(ChildCount(d), s_iMaxChildren);
    e->ApplyPropertyBlock();
    e->m_iChildCount = 0;
    for (int32_t i = 0; i < children; ++i)
    {
        Ref<Effect2DChildDefinition> cd = d->m_hChildDefinitions->get_Item(i);
        if (cd == nullptr)
            continue;
        // The count moves only for a definition that exists, so null ones leave no gap: with the
        // second of three missing, the first and third fill children 0 and 1.
        Ref<Effect2D> c = (*e->m_hChildren)[e->m_iChildCount++];
        c->Reset();
        c->m_iKind = e->m_iKind, c->m_hDefinitionName = e->m_hDefinitionName;
        CopyLooks(c, cd, 1.0f);
        c->m_fTimeMultiplier = e->m_fTimeMultiplier, c->m_bUnscaledTime = e->m_bUnscaledTime;
        // Timing comes from the child's own definition, while the time multiplier and the clock
        // are the parent's. The child itself never loops or follows the beat; Update() reads the
        // loop state from the parent.
        c->m_fPeriod = cd->m_fPeriod, c->m_fDefinitionDelay = cd->m_fDelay, c->m_bBeatSynced = false;
        c->m_bLooping = false;
        c->m_bRelative = cd->m_bRelative;
        dress(c, cd->m_hTexture, cd->m_iMaterialIndex, cd->m_hMaterialCurve, cd->m_bInvertMaterialCurve, cd->m_hSecondTexture);
        c->Start(layer, d->m_bOverlay, spawn.hasPosition, e, spawn.offset, position, spawn.delay, spawn.startOffset);
        c->TakeSerial();
        c->ApplyPropertyBlock();
    }

    Effect2DHandle handle(slot, e->m_iSerial, m_hPool);
    // This flag is true only with a session, so the call needs no null check. It stays true when
    // the overlay layer was chosen, so those effects are reported too.
    if (uiLayer)
        session->NotifyEffectSpawned(handle);
    return handle;
}
}  // namespace Game

ZERUZ_REGISTER(Game::Effect2DSystem)
