// The runner's self-stepping timed lists over real objects: spawned
// effects, colour fades, mesh sequences and audio ramps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/flow/RunnerLists.h"
#include "game/scene/Curves.h"
#include "game/scene/RendererPropertyBlock.h"
#include "game/services/GameAudioManager.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourTestSupport.h"

namespace runnerliststest
{
using namespace Game;
namespace Z = ZeruzEngine;

Ref<List<Ref<Z::Mesh>>> Meshes(int n)
{
    Ref<List<Ref<Z::Mesh>>> list = rt::New<List<Ref<Z::Mesh>>>();
    for (int i = 0; i < n; ++i)
        list->Add(rt::New<Z::Mesh>());
    return list;
}

Ref<Z::MeshFilter> Filter()
{
    return rt::New<Z::GameObject>(rt::NewString("filtered"))->AddComponent<Z::MeshFilter>();
}

TEST(RunnerLists, AudioRampsAddUpPerGroupAndOneShorterThanAFrameJumpsToItsTarget)
{
    Ref<GameAudioManager> audio = rt::New<GameAudioManager>();
    (*audio->m_hGroupOffset)[4] = 9.0f;
    Ref<PooledList<AudioRamp>> ramps = rt::New<PooledList<AudioRamp>>(8, nullptr);
    struct Ramp
    {
        float target;
        int32_t group;
        float start, duration;
    };
    const Ramp table[] = {{6.0f, 2, 1.0f, 2.0f}, {-3.0f, 2, 1.5f, 0.01f}, {5.0f, 3, 2.5f, 1.0f}, {2.0f, 5, 0.0f, RunnerLists::kOneFrame}};
    for (const Ramp& r : table)
    {
        Ref<AudioRamp> a = ramps->Add();
        a->targetValue = r.target;
        a->groupId = r.group;
        a->startTime = r.start;
        a->duration = r.duration;
    }
    const float t = 2.0f;
    RunnerLists::StepAudioRamps(ramps.Get(), audio.Get(), t);
    EXPECT_EQ((*audio->m_hGroupOffset)[2], 6.0f * ((t - 1.0f) / 2.0f) + -3.0f);
    EXPECT_EQ((*audio->m_hGroupOffset)[3], 0.0f) << "not started";
    EXPECT_EQ((*audio->m_hGroupOffset)[4], 0.0f) << "cleared every frame";
    EXPECT_EQ((*audio->m_hGroupOffset)[5], 2.0f * Z::Mathf::Clamp01(t / RunnerLists::kOneFrame)) << "one frame still ramps";
    EXPECT_EQ(ramps->Count(), 4) << "ramps stay";
    RunnerLists::StepAudioRamps(ramps.Get(), audio.Get(), 1.5f);
    EXPECT_EQ((*audio->m_hGroupOffset)[2], 6.0f * (0.5f / 2.0f) + -3.0f) << "the short ramp at its target at its start";
}

TEST(RunnerLists, AOneMeshSequenceShowsItAndEndsAfterItsDurationAndLongerOnesStepThrough)
{
    Ref<PooledList<MeshSequence>> sequences = rt::New<PooledList<MeshSequence>>(8, nullptr);
    Ref<MeshSequence> one = sequences->Add();
    one->duration = 0.5f;
    one->meshFilter = Filter();
    one->meshes = Meshes(1);
    Ref<MeshSequence> three = sequences->Add();
    three->duration = 1.0f;
    three->meshFilter = Filter();
    three->meshes = Meshes(3);

    RunnerLists::StepMeshSequences(sequences.Get(), 0.25f);
    EXPECT_EQ(one->meshFilter->get_sharedMesh().Get(), one->meshes->get_Item(0).Get());
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(static_cast<int>(0.25f * 3)).Get());
    EXPECT_EQ(sequences->Count(), 2);
    RunnerLists::StepMeshSequences(sequences.Get(), 0.3f);
    EXPECT_EQ(sequences->Count(), 1) << "0.55 s is past 0.5 s";
    EXPECT_EQ(one->meshFilter->get_sharedMesh().Get(), one->meshes->get_Item(0).Get());
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(static_cast<int>(0.55f * 3)).Get());
    RunnerLists::StepMeshSequences(sequences.Get(), 0.5f);
    EXPECT_EQ(sequences->Count(), 0);
    EXPECT_EQ(three->meshFilter->get_sharedMesh().Get(), three->meshes->get_Item(2).Get()) << "the last mesh as it leaves";
}

TEST(RunnerLists, AFinishedTintKeepsItsColourAndANonTintFadeLeavesAfterItsDuration)
{
    Ref<Z::GameObject> go = rt::New<Z::GameObject>(rt::NewString("tinted"));
    go->AddComponent<Z::MeshFilter>();
    Ref<Z::Renderer> renderer = go->AddComponent<Z::MeshRenderer>();
    Ref<RendererPropertyBlock> block = rt::New<RendererPropertyBlock>(renderer);
    Ref<CurveRGBA> curve = rt::New<CurveRGBA>();
    curve->m_hR = Z::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    curve->m_hG = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 0.0f);
    curve->m_hB = Z::AnimationCurve::Linear(0.0f, 0.5f, 1.0f, 0.5f);
    curve->m_hA = Z::AnimationCurve::Linear(0.0f, 1.0f, 1.0f, 1.0f);
    Ref<PooledList<ColorFade>> fades = rt::New<PooledList<ColorFade>>(8, nullptr);
    Ref<ColorFade> slot = fades->Add();
    slot->curve = curve;
    slot->duration = 0.5f;
    slot->targetSlot = 1;
    Ref<ColorFade> tint = fades->Add();
    tint->isTint = true;
    tint->curve = curve;
    tint->tintBlock = block;
    tint->duration = 1.0f;
    const int32_t id = 77;

    RunnerLists::StepColorFades(fades.Get(), id, 0.25f);
    EXPECT_EQ(fades->Count(), 2);
    Z::Color c = block->GetColor(id);
    EXPECT_FLOAT_EQ(c.r, 0.25f);
    EXPECT_FLOAT_EQ(c.g, 0.75f);
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    EXPECT_EQ(fades->Count(), 1) << "0.75 s is past the slot fade's 0.5 s";
    EXPECT_EQ(fades->get_Item(0).Get(), tint.Get());
    // The frame that passes the end still applies the end colour, then the
    // tint is done and keeps it.
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    EXPECT_TRUE(tint->done);
    c = block->GetColor(id);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 0.0f);
    block->SetColor(id, Z::Color(0.1f, 0.2f, 0.3f, 1.0f));
    RunnerLists::StepColorFades(fades.Get(), id, 0.5f);
    EXPECT_EQ(fades->Count(), 1) << "a tint stays";
    EXPECT_FLOAT_EQ(block->GetColor(id).r, 0.1f) << "a done tint writes nothing";
}

TEST(RunnerLists, SpawnedEffectsDetachUnderTheAnchorStayPinnedFlipAndLeaveWhenSpent)
{
    Ref<Z::GameObject> anchor = rt::New<Z::GameObject>(rt::NewString("anchor"));
    anchor->get_transform()->set_position(Z::Vector3(10.0f, 0.0f, 0.0f));
    Ref<Z::GameObject> carrier = rt::New<Z::GameObject>(rt::NewString("carrier"));
    Ref<SharedPooledList<SpawnedEffect>> effects = rt::New<SharedPooledList<SpawnedEffect>>(4);
    Ref<SpawnedEffect> e = effects->AddNew();
    e->instance = rt::New<Z::GameObject>(rt::NewString("effect"));
    e->instance->get_transform()->SetParent(carrier->get_transform(), false);
    e->instance->get_transform()->set_position(Z::Vector3(1.0f, 2.0f, 3.0f));
    e->remaining = 1.0f;
    e->pendingDetach = true;
    e->detachTime = 0.5f;
    e->pinned = true;
    e->hasFlipbook = true;
    e->meshFilter = e->instance->AddComponent<Z::MeshFilter>();
    e->meshes = Meshes(4);
    e->flipbookDuration = 1.0f;
    Ref<SpawnedEffect> brief = effects->AddNew();
    brief->remaining = 0.25f;

    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_EQ(effects->Count(), 1) << "a spent effect leaves";
    EXPECT_EQ(e->instance->get_transform()->get_parent().Get(), carrier->get_transform().Get()) << "not yet detached";
    EXPECT_EQ(e->meshFilter->get_sharedMesh().Get(), e->meshes->get_Item(static_cast<int>(0.25f * 4)).Get());

    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    Ref<Z::Transform> t = e->instance->get_transform();
    EXPECT_EQ(t->get_parent().Get(), anchor->get_transform().Get());
    EXPECT_TRUE(t->get_position() == Z::Vector3(1.0f, 2.0f, 3.0f)) << "the world pose kept";
    EXPECT_TRUE(e->pinnedPosition == Z::Vector3(-9.0f, 2.0f, 3.0f));
    // Pinned: whatever moved it, the next step puts it back.
    t->set_localPosition(Z::Vector3(5.0f, 5.0f, 5.0f));
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_TRUE(t->get_localPosition() == Z::Vector3(-9.0f, 2.0f, 3.0f));
    EXPECT_EQ(e->meshFilter->get_sharedMesh().Get(), e->meshes->get_Item(3).Get());
    RunnerLists::StepSpawnedEffects(effects.Get(), anchor, 0.25f);
    EXPECT_EQ(effects->Count(), 0);
}
}  // namespace runnerliststest
