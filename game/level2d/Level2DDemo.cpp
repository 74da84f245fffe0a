/*
 * Start chooses the path by m_iScene: the small fixtures are stepped by Update itself, scene 2
 * goes through StartPlay and UpdatePlay, and scene 3 polls a controller made elsewhere through
 * UpdateLevelWatch. In the driven scenes the spawn records are added before the controller's Init,
 * and OnSeekCompleted follows it. A driven frame advances m_fTime, writes it to the runner's
 * m_fLevelTime and then calls Tick and TickLate with the same value, so the runner and the
 * controller agree on the time. Scenes 2 and 3 share LogChanges, which compares the controller
 * with the last logged state and writes the differences.
 */
#include "game/level2d/Level2DDemo.h"

#include <limits>

#include "game/camera/RenderFxSettings.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/demo/DemoLog.h"
#include "game/input/GameInput.h"
#include "game/services/GameAudioManager.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"

namespace Game
{
namespace Z = ZeruzEngine;

void Level2DDemo::Start()
{
    // A level's own runner sets its controller up.
    if (m_iScene == kLevelScene)
    {
        // -2 is no background index, so UpdateLevelWatch logs the first background even when it is
        // number 0, which a 0 here would hide.
        m_iLoggedBackground = -2;
        return;
    }
    Ref<GameSessionState> session = Services::GetSession(false);
    m_hRunner = rt::New<Z::GameObject>(rt::NewString("Runner"))->AddComponent<LevelRunner>();
    // The beat length is 60 / BPM, here 60 / 120 = 0.5 s. The two are set separately, so a change
    // of tempo has to touch both.
    m_hRunner->m_iBpm = 120;
    m_hRunner->m_fBeatLength = 0.5f;
    session->m_hRunner = m_hRunner;

    m_hController = get_gameObject()->AddComponent<Level2DController>();
    m_hController->m_bRenderToTexture = true;
    m_hController->m_bScaleTextureWithView = false;
    m_hController->m_iTextureWidth = kTextureWidth;
    m_hController->m_iTextureHeight = kTextureHeight;
    m_hController->m_hScreenObject = m_hScreen;
    // The level's table takes the kind's prefab and the hit-box marker
    // from the resources, as a level saved without its own prefabs does.
    m_hController->m_hPrefabTable->LoadBulletPrefabs();
    if (m_iScene == 2)
    {
        // StartPlay adds its own records and makes its own Init and OnSeekCompleted calls. Without
        // the return the controller would be set up twice.
        StartPlay();
        return;
    }
    if (m_iScene == 1)
    {
        // The returned prefabs are dropped; the calls are made for their effect on the table, with
        // the kinds that the records below name.
        m_hController->m_hPrefabTable->GetPrefab(16);
        m_hController->m_hPrefabTable->GetPrefab(1);
        m_hController->m_hPrefabTable->GetPrefab(4);
        AddRecord(16, kBossHitTime, kBossX, kBossY);
        AddRecord(1, kBossHitTime, kPickupX, kPickupY);
        AddRecord(4, kShipHitTime, kShipX, kShipY);
    }
    else
    {
        // Taken for every m_iScene other than 1, 2 and 3, not just for 0.
        m_hController->m_hPrefabTable->GetPrefab(kKind);
        m_hController->m_hPrefabTable->GetPrefab(0);
        AddRecord(0, kHitTime, kFigureX, kFigureY);
        AddRecord(kKind, kHitTime, kX, kY);
    }
    m_hController->Init(m_hRunner);
    m_hController->OnSeekCompleted();
}

// Needs the controller, its prefab table and the runner that Start has made. The log state is set
// up last, because its array is sized by the element list as Init and OnSeekCompleted leave it.
void Level2DDemo::StartPlay()
{
    // The game's audio, as the game's start-up brings it: the figure looks
    // its sounds up in the table as it is set up.
    Services::GetAudio()->Init();
    Ref<Level2DController> c = m_hController;
    // These are exactly the kinds of the records added below; a record of a further kind needs its
    // number here too.
    for (int32_t kind : {0, 1, 4, 6, 7, 8, 11, 16, 23})
        c->m_hPrefabTable->GetPrefab(kind);
    c->m_vCannonDirection = Z::Vector2(-1.0f, 0.0f);
    c->m_fInvincibleTime = kPlayGrace;
    AddRecord(0, kPlayHitTime, kPlayFigureX, 0);
    // AddRecord has already stored the record in the list, and the reference it returns lets the
    // kind parameters be filled in afterwards. An element copies them in its Init, so they must be
    // set before the controller builds its elements.
    Ref<Level2DSpawnRecord> r = AddRecord(6, 0.5f, 100, 260);
    r->m_fKindParamA = 1.0f;
    r->m_fKindParamD = 300.0f;
    r = AddRecord(23, 0.75f, 100, -260);
    r->m_fKindParamA = 1.0f;
    r->m_fKindParamD = 300.0f;
    AddRecord(4, 0.5f, 450, -230);
    r = AddRecord(7, 0.5f, -100, 0);
    r->m_iKindParamB = 8;
    r->m_fKindParamC = 1.0f;
    r->m_fKindParamD = 200.0f;
    r->m_fLeaveTime = 2.5f;
    AddRecord(16, 0.5f, 400, 180);
    AddRecord(1, 0.5f, -330, 60);
    AddRecord(8, 0.5f, -480, 200);
    AddRecord(11, 0.5f, -560, -180);
    // The cues stand where the level's shot events would put them: on
    // the click track's beats.
    for (int32_t i = 1; i <= kPlayCueCount; ++i)
    {
        // A whole second is two beats of 0.5 s, so cue i stands on beat 2 * i.
        Ref<Level2DShotCue> cue = rt::New<Level2DShotCue>();
        cue->m_fTime = float(i);
        c->m_hShotCues->Add(cue);
    }
    c->Init(m_hRunner);
    if (c->m_hPlayer != nullptr)
        c->m_hPlayer->m_bAutoShoot = true;
    c->OnSeekCompleted();
    if (Ref<Level2DAvatar> figure = c->m_hPlayer; figure != nullptr)
        DemoLogF(kPlayLogPrefix, "sounds shot=%d charge=%d burst=%d", figure->m_iShotSoundId, figure->m_iChargeSoundId, figure->m_iBurstSoundId);
    // One slot per element. A slot is taken to begin at 0, no flag set, so an element first
    // appears in the log when one of its flags goes up.
    m_aLogged = rt::NewArray<int32_t>(c->m_hAllElements->get_Count());
    // No count can be -1, so the first count LogChanges takes is written.
    m_iObjects = -1;
    // So that a charge in the very first frame is logged too.
    m_fLoggedChargeTimer = std::numeric_limits<float>::max();
}

// The clock is settled first, including the one store and the one seek, because the runner, the
// shot, both controller steps and the log lines below all use the resulting time.
void Level2DDemo::UpdatePlay(float dt)
{
    Ref<GameInput> input = Services::GetInput();
    if (!m_bInputSetUp)
    {
        m_bInputSetUp = true;
        input->Setup(false);
    }
    m_fTime += dt;
    // A stored time of 0 means nothing is stored yet, which works because kPlayStoreAt is above 0.
    // The frame's real time is kept, not the threshold: with steps of 0.1 s the clock reads 0.3
    // when it passes 0.25, and 0.3 is stored.
    if (m_iPass == 0 && m_fStoredTime == 0.0f && m_fTime >= kPlayStoreAt)
    {
        m_fStoredTime = m_fTime;
        DemoLogF(kPlayLogPrefix, "stored t=%.4f", DemoLogNumber(m_fStoredTime));
    }
    // Pass 1 shuts out both this branch and the store above, so the seek comes once. By 3.25 s the
    // cues at 1 s and 2 s and the leave at 2.5 s are past, and the second pass runs through them
    // again.
    if (m_iPass == 0 && m_fTime >= kPlaySeekAt && m_fStoredTime > 0.0f)
    {
        // Back to the stored time, as a seek of the level's runner does.
        m_iPass = 1;
        m_fTime = m_fStoredTime;
        // OnSeekCompleted is given no time, so the runner has to hold the target before the call.
        m_hRunner->m_fLevelTime = m_fTime;
        m_hController->OnSeekCompleted();
        DemoLogF(kPlayLogPrefix, "seek t=%.4f", DemoLogNumber(m_fTime));
    }
    m_hRunner->m_fLevelTime = m_fTime;
    // The runner's movement time step, at the song's own speed.
    GameSessionState::SetSmoothedSpeedDeltaTime(dt);
    Ref<Level2DAvatar> figure = m_hController->m_hPlayer;
    // The runner's shot request of a pressed shot button.
    if (figure != nullptr && input->IsActionPressed(false, 0.0f))
        figure->Shoot(2, 0.0f);
    // A shot requested above is already made when the controller takes this frame's step.
    m_hController->Tick(dt, m_fTime);
    m_hController->TickLate(dt, m_fTime);
    // The sound channels' step, as the game's tick gives it.
    Services::GetObjectFactory()->UpdateSoundChannels(dt);
    // Last, so that the flags are read as both controller steps left them.
    LogChanges();
}

// Follows session, runner and 2D level, and gives the frame up if one of them is null or the
// controller has no root yet. Being polled each frame, it needs no signal when a level appears or
// is replaced.
void Level2DDemo::UpdateLevelWatch()
{
    Ref<GameSessionState> session = Services::GetSession(false);
    Ref<LevelRunner> runner = session != nullptr ? session->m_hRunner : nullptr;
    Ref<Level2DController> c = runner != nullptr ? runner->Get2DLevel() : nullptr;
    if (c == nullptr || c->m_hRoot == nullptr)
        return;
    if (m_hController != c)
    {
        // Another controller means other elements, so the flags logged for the old ones are
        // dropped with their array.
        m_hController = c;
        m_aLogged = rt::NewArray<int32_t>(c->m_hAllElements->get_Count());
        // Starts from the figure's present pool, so that a cursor already at 3, say, is not logged
        // as a shot.
        m_iLoggedCursor = c->m_hPlayer != nullptr ? c->m_hPlayer->m_iShotPoolCursor : 0;
        const Level2DRecord* record = c->LevelRecord();
        DemoLogF(kLevelLogPrefix, "set up elements=%d figure=%d backgrounds=%d parallax=%.3f", c->m_hAllElements->get_Count(), c->m_hPlayer != nullptr ? 1 : 0,
                 c->m_hFoundBackgrounds != nullptr ? c->m_hFoundBackgrounds->get_Length() : 0,
                 DemoLogNumber(record != nullptr ? record->m_fParallaxScale : -1.0f));
    }
    // The runner's clock is read, not advanced: scene 3 has no time of its own.
    m_fTime = runner->GetLevelTime(false);
    LogChanges();
    if (c->m_iCurrentBackground != m_iLoggedBackground)
    {
        m_iLoggedBackground = c->m_iCurrentBackground;
        DemoLogF(kLevelLogPrefix, "t=%.4f background=%d", DemoLogNumber(m_fTime), m_iLoggedBackground);
    }
    // Where the parallax holds the shown background, and the figure's place
    // on the screen it follows, whenever the background has moved a pixel.
    if (m_iLoggedBackground >= 0 && m_iLoggedBackground < c->m_aBackgroundLayers->get_Length())
        if (Ref<Level2DBackground> b = (*c->m_aBackgroundLayers)[m_iLoggedBackground]; b != nullptr)
            if (const Z::Vector3 at = b->get_transform()->get_localPosition(); (at - m_vLoggedBackgroundAt).get_magnitude() >= 1.0f)
            {
                // The distance is taken from the last logged place, not from the last frame, so
                // slow drift adds up: at 0.4 pixels a frame a line comes on the third frame, at
                // 1.2.
                m_vLoggedBackgroundAt = at;
                const Z::Vector3 figure = c->GetFigureScreenPosition();
                DemoLogF(kLevelLogPrefix, "t=%.4f parallax %.2f %.2f figure %.4f %.4f", DemoLogNumber(m_fTime), DemoLogNumber(at.x), DemoLogNumber(at.y),
                         DemoLogNumber(figure.x), DemoLogNumber(figure.y));
            }
}

void Level2DDemo::LogChanges()
{
    const char* prefix = m_iScene == kLevelScene ? kLevelLogPrefix : kPlayLogPrefix;
    Ref<List<Ref<Level2DElement>>> all = m_hController->m_hAllElements;
    // Bounded by both lengths, since the list may have grown after m_aLogged was sized; elements
    // past the array's end are not logged.
    for (int32_t i = 0; i < all->get_Count() && i < m_aLogged->get_Length(); ++i)
    {
        Ref<Level2DElement> e = all->get_Item(i);
        // The four flags are packed into one number so that one comparison covers them: touched
        // and leaving give 1 + 4 = 5. A flag that falls counts as a change too, so the reset of a
        // seek shows up as a line with zeros.
        const int32_t flags = (e->m_bTouched ? 1 : 0) | (e->m_bDying ? 2 : 0) | (e->m_bLeaving ? 4 : 0) | (e->m_bKindFlag ? 8 : 0);
        if (flags == (*m_aLogged)[i])
            continue;
        (*m_aLogged)[i] = flags;
        const Z::Vector3 p = e->GetLocalPosition();
        DemoLogF(prefix, "pass=%d t=%.4f element=%d kind=%d touched=%d dying=%d leaving=%d flag=%d at %.1f %.1f", m_iPass,
                 DemoLogNumber(m_fTime), i, e->GetKind(), flags & 1, (flags >> 1) & 1, (flags >> 2) & 1, (flags >> 3) & 1, DemoLogNumber(p.x),
                 DemoLogNumber(p.y));
    }
    // A shot, of the pad or of a cue, moves the figure on to its next pool.
    if (Ref<Level2DAvatar> figure = m_hController->m_hPlayer; figure != nullptr && figure->m_iShotPoolCursor != m_iLoggedCursor)
    {
        m_iLoggedCursor = figure->m_iShotPoolCursor;
        DemoLogF(prefix, "pass=%d t=%.4f shot next pool=%d at %.1f %.1f", m_iPass, DemoLogNumber(m_fTime), m_iLoggedCursor,
                 DemoLogNumber(figure->GetLocalPosition().x), DemoLogNumber(figure->GetLocalPosition().y));
    }
    // A charge before a cue starts the figure's charge pose over.
    if (Ref<Level2DAvatar> figure = m_hController->m_hPlayer; figure != nullptr)
    {
        // The timer falling below its last value marks a new charge: 0.9 followed by 0.02 is
        // logged, 0.9 followed by 0.92 is not.
        if (figure->m_fChargeTimer < m_fLoggedChargeTimer)
            DemoLogF(prefix, "pass=%d t=%.4f charge", m_iPass, DemoLogNumber(m_fTime));
        m_fLoggedChargeTimer = figure->m_fChargeTimer;
    }
    if (m_hController->m_iNearMisses != m_iLoggedNearMisses)
    {
        m_iLoggedNearMisses = m_hController->m_iNearMisses;
        DemoLogF(prefix, "pass=%d t=%.4f near misses=%d", m_iPass, DemoLogNumber(m_fTime), m_iLoggedNearMisses);
    }
    // The engine objects from the stored time on, when the set-up is
    // long done, then whenever their number changes.
    if (m_fStoredTime == 0.0f || m_iScene == kLevelScene)
        return;
    const int32_t objects = Z::Object::FindObjectsOfType<Z::Object>()->get_Length();
    if (objects != m_iObjects)
    {
        m_iObjects = objects;
        DemoLogF(prefix, "pass=%d t=%.4f objects=%d", m_iPass, DemoLogNumber(m_fTime), objects);
    }
}

// Needs m_hController, and has to run before that controller's Init. hitTime is when the main
// phase begins, not when the element appears, as the element subtracts its intro from it.
Ref<Level2DSpawnRecord> Level2DDemo::AddRecord(int32_t kind, float hitTime, int32_t x, int32_t y)
{
    Ref<Level2DSpawnRecord> record = rt::New<Level2DSpawnRecord>();
    record->m_iKind = kind;
    record->m_fHitTime = hitTime;
    record->m_iPositionX = x;
    record->m_iPositionY = y;
    m_hController->m_hSpawnRecords->Add(record);
    return record;
}

void Level2DDemo::Update()
{
    if (m_iScene == kLevelScene)
    {
        UpdateLevelWatch();
        return;
    }
    const float dt = Z::Time::get_deltaTime();
    if (m_iScene == 2)
    {
        UpdatePlay(dt);
        return;
    }
    m_fTime += dt;
    m_hRunner->m_fLevelTime = m_fTime;
    // Tested with >=, as a frame rarely falls on kShotTime exactly. The flag is set only when a
    // figure is there to shoot, so scene 1, which adds no record of kind 0, passes through here
    // without harm.
    if (!m_bShot && m_fTime >= kShotTime && m_hController->m_hPlayer != nullptr)
    {
        m_bShot = true;
        m_hController->m_hPlayer->Shoot(2, 0.0f);
    }
    m_hController->Tick(dt, m_fTime);
    m_hController->TickLate(dt, m_fTime);
}
}  // namespace Game

// Start and Update are registered by name for the engine to call. m_hScreen and m_iScene carry no
// flags: the code above reads them but never assigns them.
void Game::Level2DDemo::rt_Describe(rt::ClassBuilder<Level2DDemo>& b)
{
    b.Field("m_hScreen", &Level2DDemo::m_hScreen)
        .Field("m_iScene", &Level2DDemo::m_iScene)
        .Field("m_hController", &Level2DDemo::m_hController, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hRunner", &Level2DDemo::m_hRunner, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fTime", &Level2DDemo::m_fTime, rt::kFieldPrivate)
        .Field("m_bShot", &Level2DDemo::m_bShot, rt::kFieldPrivate)
        .Field("m_fStoredTime", &Level2DDemo::m_fStoredTime, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iPass", &Level2DDemo::m_iPass, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_bInputSetUp", &Level2DDemo::m_bInputSetUp, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_aLogged", &Level2DDemo::m_aLogged, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLoggedNearMisses", &Level2DDemo::m_iLoggedNearMisses, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLoggedCursor", &Level2DDemo::m_iLoggedCursor, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fLoggedChargeTimer", &Level2DDemo::m_fLoggedChargeTimer, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iObjects", &Level2DDemo::m_iObjects, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_iLoggedBackground", &Level2DDemo::m_iLoggedBackground, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_vLoggedBackgroundAt", &Level2DDemo::m_vLoggedBackgroundAt, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&Level2DDemo::Start>("Start")
        .Method<&Level2DDemo::Update>("Update");
}

ZERUZ_REGISTER(Game::Level2DDemo)
