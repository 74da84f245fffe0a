/*
 * Steps a solo mount controller over a rider the script never moves, with a two-pixel colour ramp
 * and a second model material to work with. Start builds the rider, session entries, model and
 * ramp before the controller's Init; Update adds up the frame times and passes the sum to the
 * controller's two ticks. Without the rider, board or tinted part, Start ends early, m_hMount
 * stays null and Update does nothing.
 */
#include "game/actors/DemoMountTint.h"

#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Texture2D.h"

namespace Game
{
namespace Z = ZeruzEngine;

void DemoMountTint::Start()
{
    // A runner that never runs: the script steps the controller in its place.
    m_hRunner = get_gameObject()->AddComponent<LevelRunner>();
    m_hRunner->set_enabled(false);
    Ref<Z::GameObject> root = Z::GameObject::Find(rt::NewString("Rider"));
    Ref<Z::GameObject> board = Z::GameObject::Find(rt::NewString("Board"));
    Ref<Z::GameObject> part = Z::GameObject::Find(rt::NewString("TintedPart"));
    if (root == nullptr || board == nullptr || part == nullptr)
        return;
    Ref<SceneUtil> util = LevelProp::SceneUtils();
    Ref<Player> rider = rt::New<Player>();
    rider->m_hRootNode = util->WrapGameObject(root);
    rider->m_hPivotNode = util->WrapByName(rt::NewString("RiderPivot"));
    rider->m_hBodyNode = util->WrapByName(rt::NewString("RiderBody"));
    // The default player already rides as player 0, as after the swap.
    Ref<GameSessionState> session = Services::GetSession(false);
    session->m_hDefaultPlayer = rider;
    session->SetPlayerRaw(Ref<Character>(rider));
    // The rider's model: a green square whose other material is the blue
    // one of a sample far above the screen.
    Ref<Z::GameObject> look = Z::GameObject::Find(rt::NewString("RiderModel"));
    Ref<Z::GameObject> sample = Z::GameObject::Find(rt::NewString("FinishSample"));
    // These two objects are optional, unlike the three above: if either is missing, the rider gets
    // no model here and the rest of the setup still runs.
    if (look != nullptr && sample != nullptr)
    {
        Ref<CharacterModel> model = look->AddComponent<CharacterModel>();
        model->m_hMainRenderer = look->GetComponent<Z::Renderer>();
        // The shared material is the one the sample itself uses; get_material would make a
        // separate copy for the sample's renderer instead.
        model->m_hFinishMaterial = sample->GetComponent<Z::Renderer>()->get_sharedMaterial();
        rider->SetModel(model);
    }
    // The ramp: red, then blue.
    Ref<Z::Texture2D> ramp = rt::New<Z::Texture2D>(2, 1);
    ramp->SetPixel(0, 0, Z::Color(1.0f, 0.0f, 0.0f, 1.0f));
    ramp->SetPixel(1, 0, Z::Color(0.0f, 0.0f, 1.0f, 1.0f));
    // SetPixel changes only the texture's CPU copy; Apply uploads both pixels for drawing.
    ramp->Apply();
    m_hMount = get_gameObject()->AddComponent<MountControllerSolo>();
    m_hMount->m_hMount = board->get_transform();
    m_hMount->m_hTintedPart = part->get_transform();
    m_hMount->m_hRampTexture = ramp;
    m_hMount->m_iRampStartFrame = kRampStartFrame;
    m_hMount->m_iModelSwapFrame = kModelSwapFrame;
    m_hMount->Init(m_hRunner);
}

void DemoMountTint::Update()
{
    if (m_hMount == nullptr)
        return;
    const float dt = Z::Time::get_deltaTime();
    // The time is added before the ticks, so the time they receive already includes the current
    // frame.
    m_fTime += dt;
    m_hMount->Tick(dt, m_fTime);
    m_hMount->TickAfterPlayers(dt, m_fTime);
}
}  // namespace Game

ZERUZ_REGISTER(Game::DemoMountTint)
