#include "game/actors/SkippableSequenceActor.h"

#include "game/actors/SwapMountRideActor.h"
#include "game/camera/BootLoader.h"
#include "game/character/CharacterParts.h"
#include "game/character/Player.h"
#include "game/flow/GameFlowController.h"
#include "game/input/GameInput.h"
#include "game/scene/SceneNode.h"
#include "game/scene/SceneUtil.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/SaveData.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Renderer.h"

namespace Game
{
namespace Z = ZeruzEngine;

void SkippableSequenceActor::Init(Ref<LevelRunner> runner)
{
    LevelActor::Init(runner);
    Ref<GameSessionState> session = GetSession();
    if (session != nullptr)
        session->GetDefaultPlayer();
    Ref<Z::GameObject> parent = Z::GameObject::Find(rt::NewString(kCoverParentName));
    Ref<ObjectFactory> factory = Services::GetObjectFactory();
    Ref<SceneUtil> util = factory != nullptr ? factory->GetSceneUtil() : nullptr;
    // A level without the cover prefab plays the sequence without a fade
    // to draw (an instance of nothing raises).
    Ref<Z::GameObject> prefab = util != nullptr ? util->LoadPrefab(rt::NewString(kCoverPrefabName)) : nullptr;
    // No cover node is made on this path; a fade then still runs its timing and its sound, with
    // nothing drawn.
    if (prefab == nullptr)
        return;
    m_hCoverNode = util->InstantiatePrefab(prefab, parent, Z::Vector3(0.0f, 0.0f, 3.0f), Z::Vector3(1.0f, 1.0f, 1.0f), Z::Vector3(0.0f, 0.0f, 0.0f));
    SetCoverShown(false);
    if (m_hCoverNode != nullptr && m_hCoverNode->m_hGameObject != nullptr)
    {
        m_hCoverNode->m_hGameObject->set_name(rt::NewString(kCoverObjectName));
        m_hCoverNode->m_hGameObject->set_layer(kCoverLayer);
    }
}

void SkippableSequenceActor::SetCoverShown(bool shown)
{
    if (m_hCoverNode != nullptr && m_hCoverNode->m_hRenderer != nullptr)
        m_hCoverNode->m_hRenderer->set_enabled(shown);
}

void SkippableSequenceActor::SetCoverFloat(const char* property, float value)
{
    if (m_hCoverNode != nullptr && m_hCoverNode->m_hRenderer != nullptr)
        if (Ref<Z::Material> m = m_hCoverNode->m_hRenderer->get_material())
            m->SetFloat(rt::NewString(property), value);
}

void SkippableSequenceActor::OnSeek()
{
    // Both landscape directions are allowed before rotation is made automatic; the portrait flags
    // are not touched here.
    Z::Screen::set_autorotateToLandscapeLeft(true);
    Z::Screen::set_autorotateToLandscapeRight(true);
    Z::Screen::set_orientation(Z::ScreenOrientation::AutoRotation);
    if (Ref<GameSessionState> session = GetSession())
    {
        Ref<Player> standIn = session->GetDefaultPlayer();
        Ref<Character> current = session->GetPlayerByIndex(0);
        if (current != nullptr && standIn != nullptr && current != Ref<Character>(standIn))
        {
            m_hSavedPlayer = current;
            session->SetPlayer(standIn, true);
            // Placed at once where the player it stands in for was; its
            // offsets are its own.
            standIn->MoveAlongTrack(true, false, CharacterTypes::V3(), -1, 0.0f, current->GetTrackDistance(), 1.0f, 1.0f);
        }
        // The rider shows its model's own mesh, whatever an earlier section
        // left on its skin.
        if (Ref<Character> rider = session->GetPlayerByIndex(0))
            if (Ref<CharacterModel> model = rider->GetModel())
                model->RestoreBaseMesh();
    }
    // A seek drops a fade in progress and lets FinishSkip act again.
    m_fFadeTime = 0.0f;
    m_bSkipDone = false;
    m_bFading = false;
    SetCoverShown(false);
}

void SkippableSequenceActor::UpdateSkip(float dt)
{
    Ref<GameInput> input = Services::m_hInput;
    const bool pressed = input != nullptr && input->IsActionPressed(false, 0.0f);
    Ref<SaveData> save = Services::GetSaveData();
    // Bars both the automatic and the pressed fade while unlock progress is below 0 on a first
    // launch. The bar ends with the first run, since OnLevelReset raises the count.
    if (save != nullptr && save->GetUnlockProgress() < 0 && s_iRunCount == 0 && BootLoader::s_bFirstLaunch)
        return;
    Ref<GameFlowController> flow = rt::Cast<GameFlowController>(GetSession());
    // Nothing starts until the section has run longer than kSkipDelay; a session that is not a
    // GameFlowController has no section time to test, so it gets no fade.
    if (flow == nullptr || flow->GetSectionTime() <= kSkipDelay)
        return;
    if (m_bFading)
    {
        m_fFadeTime += dt;
        // The fade is complete at half a second: a time of 0.25 gives 0.5, and from 0.5 on the
        // value stays at 1. The same value takes the sound groups down to 0.
        const float d = Z::Mathf::Min(2.0f * m_fFadeTime, 1.0f);
        SetCoverFloat(kFadeProperty, d);
        // Sized from the screen on each frame of the fade, so a rotation in mid-fade is followed.
        if (m_hCoverNode != nullptr && m_hCoverNode->m_hTransform != nullptr)
            if (Ref<ScreenMetrics> screen = Services::GetScreenMetrics())
                m_hCoverNode->m_hTransform->set_localScale(Z::Vector3(static_cast<float>(screen->GetScreenWidth()) + 1.0f,
                                                                      static_cast<float>(screen->GetScreenHeight()) + 1.0f, 1.0f));
        if (Ref<GameAudioManager> audio = Services::GetAudio())
        {
            audio->SetGroupScale1And9(false, 1.0f - d);
            audio->SetGroupScale0(false, 1.0f - d);
            audio->SetGroupScale8(false, 1.0f - d);
        }
        return;
    }
    // With a count of 0 the fade starts by itself; from the second run on it waits for a press.
    if (!pressed && s_iRunCount != 0)
        return;
    // The first run starts half-way, so the next frame is already black.
    m_fFadeTime = s_iRunCount == 0 ? kFadeLength : 0.0f;
    m_bFading = true;
    SetCoverShown(true);
    if (m_hCoverNode != nullptr && m_hCoverNode->m_hRenderer != nullptr)
        if (Ref<Z::Material> m = m_hCoverNode->m_hRenderer->get_material())
            m->SetColor(rt::NewString(kColourProperty), Z::Color(0.0f, 0.0f, 0.0f, 1.0f));
    SetCoverFloat(kFadeProperty, 0.0f);
}

void SkippableSequenceActor::FinishSkip()
{
    // m_bSkipDone lets the return to the title through once. m_bFading stays set, so UpdateSkip
    // keeps the cover black until a seek or a deactivating reset hides it.
    if (!m_bFading || m_bSkipDone || m_fFadeTime <= kFadeLength)
        return;
    m_bSkipDone = true;
    if (Ref<GameSessionState> session = GetSession())
    {
        session->ReturnToTitle();
        session->SetPanelsOpen(1.0f);
    }
}

void SkippableSequenceActor::OnLevelReset(bool deactivating)
{
    if (!deactivating)
        return;
    // The count is static, so it outlives this actor and carries over to the next one.
    ++s_iRunCount;
    SetCoverShown(false);
    if (Ref<GameSessionState> session = GetSession())
        session->SetPanelsOpen(1.0f);
    SwapMountRideActor::GiveBack(GetSession(), m_hSavedPlayer);
}

void SkippableSequenceActor::DestroyCover()
{
    if (m_hCoverNode == nullptr)
        return;
    m_hCoverNode->Destroy();
    // With the handle cleared, a second call does nothing and the other cover methods fall
    // through.
    m_hCoverNode = nullptr;
}
}  // namespace Game

void Game::SkippableSequenceActor::rt_Describe(rt::ClassBuilder<SkippableSequenceActor>& b)
{
    b.Field("m_hSavedPlayer", &SkippableSequenceActor::m_hSavedPlayer, rt::kFieldNotSerialized)
        .Field("m_fFadeTime", &SkippableSequenceActor::m_fFadeTime, rt::kFieldNotSerialized)
        .Field("m_bSkipDone", &SkippableSequenceActor::m_bSkipDone, rt::kFieldNotSerialized)
        .Field("m_bFading", &SkippableSequenceActor::m_bFading, rt::kFieldNotSerialized)
        .Field("m_hCoverNode", &SkippableSequenceActor::m_hCoverNode, rt::kFieldNotSerialized)
        .StaticField("s_iRunCount", &SkippableSequenceActor::s_iRunCount)
        .Method<&SkippableSequenceActor::OnDestroy>("OnDestroy");
}

ZERUZ_REGISTER(Game::SkippableSequenceActor)
