#include "game/actors/DemoWaveRide.h"

#include <string>

#include "game/actors/DemoWaveWater.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// The fixture's spawn table: every object named "Prop..." under the
// floating-props object (one or two levels down) is a spawned prop whose
// visual is its first child.
void DemoWaveRideSpawn(Ref<LevelRunner> runner, Ref<Z::Transform> parent, int32_t depth)
{
    for (int32_t i = 0; parent != nullptr && i < parent->get_childCount(); ++i)
    {
        Ref<Z::Transform> child = parent->GetChild(i);
        if (rt::ToUtf8(child->get_name().Get()).rfind("Prop", 0) == 0 && child->get_childCount() > 0)
        {
            Ref<LevelProp> prop = rt::New<LevelProp>();
            prop->m_hPlaceholder = LevelProp::SceneUtils()->WrapGameObject(child->get_gameObject());
            prop->m_hInstance = LevelProp::SceneUtils()->WrapGameObject(child->GetChild(0)->get_gameObject());
            runner->m_hProps->Add(prop);
        }
        else if (depth == 0)
            DemoWaveRideSpawn(runner, child, 1);
    }
}
}  // namespace

void DemoWaveRide::Start()
{
    m_hActor = get_gameObject()->AddComponent<WaveRideActor>();
    WaveRideActor* a = m_hActor.Get();
    a->m_fAmplitudeA = DemoWaveWater::kAmplitudeA;
    a->m_fAmplitudeB = DemoWaveWater::kAmplitudeB;
    a->m_fWaveRadius = DemoWaveWater::kRadius;
    a->m_fFrequencyAX = DemoWaveWater::kFrequencyAX;
    a->m_fFrequencyAZ = DemoWaveWater::kFrequencyAZ;
    a->m_fFrequencyBX = DemoWaveWater::kFrequencyBX;
    a->m_fFrequencyBZ = DemoWaveWater::kFrequencyBZ;
    a->m_hPhaseCurve = Z::AnimationCurve::Linear(0.0f, DemoWaveWater::kPhase, 1.0f, DemoWaveWater::kPhase);
    // A runner that only holds the spawn table; the script steps the level
    // in its place, so the runner itself never runs.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    m_hRunner->m_hProps = rt::New<List<Ref<LevelProp>>>();
    if (Ref<Z::GameObject> props = Z::GameObject::Find(rt::NewString(WaveRideActor::kFloatingPropsName)); props != nullptr)
        DemoWaveRideSpawn(m_hRunner, props->get_transform(), 0);
    m_hRunner->m_iBaseProps = m_hRunner->m_hProps->get_Count();
    // The riding player: its nodes over the scene's objects, player 0 of
    // the session; the mount is the actor's.
    if (Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString("WaveRider")); root != nullptr)
    {
        Ref<SceneUtil> util = LevelProp::SceneUtils();
        m_hPlayer = rt::New<Player>();
        m_hPlayer->m_hRootNode = util->WrapGameObject(root);
        m_hPlayer->m_hPivotNode = util->WrapByName(rt::NewString("WaveRiderPivot"));
        m_hPlayer->m_hBodyNode = util->WrapByName(rt::NewString("WaveRiderBody"));
        Services::GetSession(false)->SetPlayerRaw(m_hPlayer);
        if (Ref<Z::GameObject> mount = Z::GameObject::Find(rt::NewString("WaveMount")); mount != nullptr)
            a->m_hMountProp = mount->get_transform();
    }
    a->Init(m_hRunner);
    a->CollectDecorations(get_transform());
}

void DemoWaveRide::Update()
{
    if (m_hActor == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    m_hActor.Get()->UpdateAlignment(dt, 0.0f);
    // In place of the player's own update, which sets the body's pose
    // afresh each frame before the riding step tilts it.
    if (m_hPlayer != nullptr)
        m_hPlayer->GetBodyTransform()->set_localRotation(Z::Quaternion::get_identity());
    m_hActor.Get()->UpdateRiding(dt, 0.0f);
    for (int32_t i = 0; i < m_hRunner->m_hProps->get_Count(); ++i)
        m_hRunner->m_hProps->get_Item(i)->Update(dt, 0.0f);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoWaveRide)
