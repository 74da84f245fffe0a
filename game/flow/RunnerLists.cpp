#include "game/flow/RunnerLists.h"

#include <algorithm>

#include "game/scene/Curves.h"
#include "game/scoring/ShaderPropertyIds.h"
#include "game/services/Services.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/services/GameAudioManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The mesh of time fraction f of n meshes, held inside the list.
int32_t FrameOf(float fraction, int32_t n)
{
    return std::clamp(static_cast<int32_t>(fraction * static_cast<float>(n)), 0, n - 1);
}

void ShowMesh(Z::MeshFilter* filter, Ref<Z::Mesh> mesh)
{
    if (filter->get_sharedMesh().Get() != mesh.Get())
        filter->set_sharedMesh(mesh);
}
}  // namespace

namespace RunnerLists
{
void StepSpawnedEffects(SharedPooledList<SpawnedEffect>* effects, Ref<Z::GameObject> anchor, float dt)
{
    for (int32_t i = effects->Count() - 1; i >= 0; --i)
    {
        SpawnedEffect* e = effects->get_Item(i).Get();
        e->elapsed += dt;
        e->remaining -= dt;
        if (e->pendingDetach && e->elapsed >= e->detachTime)
        {
            e->pendingDetach = false;
            Ref<Z::Transform> t = e->instance->get_transform();
            t->set_parent(anchor->get_transform());
            e->pinnedPosition = t->get_localPosition();
            e->pinnedRotation = t->get_localRotation();
        }
        if (e->pinned && !e->pendingDetach)
        {
            Ref<Z::Transform> t = e->instance->get_transform();
            t->set_localPosition(e->pinnedPosition);
            t->set_localRotation(e->pinnedRotation);
        }
        if (e->hasFlipbook && e->meshFilter != nullptr)
        {
            const int32_t n = e->meshes->get_Count();
            ShowMesh(e->meshFilter.Get(), e->meshes->get_Item(FrameOf(e->elapsed / e->flipbookDuration, n)));
        }
        if (e->remaining <= 0.0f)
            effects->RemoveAt(i);
    }
}

void StepColorFades(PooledList<ColorFade>* fades, int32_t tintPropertyId, float dt)
{
    for (int32_t i = fades->Count() - 1; i >= 0; --i)
    {
        ColorFade* f = fades->get_Item(i).Get();
        f->elapsed += dt;
        if (!f->isTint && f->elapsed > f->duration)
            fades->RemoveAt(i);
    }
    for (int32_t i = 0; i < fades->Count(); ++i)
    {
        ColorFade* f = fades->get_Item(i).Get();
        if (!f->isTint || f->done)
            continue;
        // Taken before the colour: the last frame still applies the end.
        f->done = f->elapsed > f->duration;
        const Z::Color c = f->curve->Evaluate(Z::Mathf::Clamp01(f->elapsed / f->duration));
        f->tintBlock->SetColor(tintPropertyId, c);
        f->tintBlock->Apply();
    }
}

void StepMeshSequences(PooledList<MeshSequence>* sequences, float dt)
{
    for (int32_t i = sequences->Count() - 1; i >= 0; --i)
    {
        MeshSequence* s = sequences->get_Item(i).Get();
        s->elapsed += dt;
        if (s->elapsed > s->duration)
        {
            ShowMesh(s->meshFilter.Get(), s->meshes->get_Item(s->meshes->get_Count() - 1));
            sequences->RemoveAt(i);
        }
    }
    for (int32_t i = 0; i < sequences->Count(); ++i)
    {
        MeshSequence* s = sequences->get_Item(i).Get();
        ShowMesh(s->meshFilter.Get(), s->meshes->get_Item(FrameOf(s->elapsed / s->duration, s->meshes->get_Count())));
    }
}

void StepAudioRamps(PooledList<AudioRamp>* ramps, GameAudioManager* audio, float t)
{
    audio->ResetGroupOffsets();
    for (int32_t i = 0; i < ramps->Count(); ++i)
    {
        AudioRamp* a = ramps->get_Item(i).Get();
        if (t < a->startTime)
            continue;
        const float v = a->duration >= kOneFrame ? a->targetValue * Z::Mathf::Clamp01((t - a->startTime) / a->duration) : a->targetValue;
        audio->SetGroupOffset(a->groupId, true, v);
    }
}
}  // namespace RunnerLists

void LevelRunner::EnsureTimedLists()
{
    if (m_hEffects != nullptr)
        return;
    m_hEffects = rt::New<SharedPooledList<SpawnedEffect>>(kSpawnedEffectRecords);
    m_hMeshSequences = rt::New<PooledList<MeshSequence>>(8, nullptr);
    m_hAudioRamps = rt::New<PooledList<AudioRamp>>(8, nullptr);
}

void LevelRunner::StepTimedLists(float dt, float t)
{
    EnsureTimedLists();
    RunnerLists::StepSpawnedEffects(m_hEffects.Get(), m_hAnchorA, dt);
    if (m_hColorFades != nullptr)
        RunnerLists::StepColorFades(m_hColorFades.Get(), ShaderPropertyIds::Get(kTintColorProperty), dt);
    RunnerLists::StepMeshSequences(m_hMeshSequences.Get(), dt);
    RunnerLists::StepAudioRamps(m_hAudioRamps.Get(), Services::GetAudio().Get(), t);
}
}  // namespace Game

void Game::MeshSequence::rt_Describe(rt::ClassBuilder<MeshSequence>& b)
{
    b.Field("elapsed", &MeshSequence::elapsed)
        .Field("duration", &MeshSequence::duration)
        .Field("meshFilter", &MeshSequence::meshFilter)
        .Field("meshes", &MeshSequence::meshes);
}

void Game::AudioRamp::rt_Describe(rt::ClassBuilder<AudioRamp>& b)
{
    b.Field("targetValue", &AudioRamp::targetValue)
        .Field("groupId", &AudioRamp::groupId)
        .Field("startTime", &AudioRamp::startTime)
        .Field("duration", &AudioRamp::duration);
}

ZERUZ_REGISTER(Game::MeshSequence)
ZERUZ_REGISTER(Game::AudioRamp)
