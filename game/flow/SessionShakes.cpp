// The session's camera shakes (fading random rotations of the camera
// pivot) and its four screen waves (timed, screen-anchored values the
// full-screen wave shader reads from three global shader values).
#include "game/camera/GameCamera.h"
#include "game/character/Character.h"
#include "game/character/CharacterParts.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/GameSessionState.h"
#include "game/scene/SceneNode.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/SmallRecords.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Shader.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Ids of the three wave globals, looked up once so a frame makes no string.
int32_t s_waveIds[3] = {0, 0, 0};
bool s_waveIdsKnown = false;

// Ids in the order aspect, A vectors, B vectors. Callers use the bare indices 0, 1 and 2, so a new
// or moved entry has to be matched at each place that reads ids[].
const int32_t* WaveIds()
{
    if (!s_waveIdsKnown)
    {
        s_waveIds[0] = Z::Shader::PropertyToID(rt::NewString(GameSessionState::kWaveAspectName));
        s_waveIds[1] = Z::Shader::PropertyToID(rt::NewString(GameSessionState::kWaveParamsAName));
        s_waveIds[2] = Z::Shader::PropertyToID(rt::NewString(GameSessionState::kWaveParamsBName));
        s_waveIdsKnown = true;
    }
    return s_waveIds;
}

// Asks the engine's own object-to-bool conversion instead of comparing the pointer with null.
bool Alive(Z::Object* o)
{
    return Z::Object::op_Implicit(o);
}

// The full-screen wave shader reads its rings only in the variant of this
// global keyword, on while a wave is drawn; switched only when that changes
// (-1: not yet set), so a frame without waves makes no string.
int s_wavesKeyword = -1;

void SetWavesKeyword(bool on)
{
    // The initial -1 equals neither 0 nor 1, so the first call gets through whichever state it
    // asks for.
    if (s_wavesKeyword == int(on))
        return;
    s_wavesKeyword = int(on);
    const Ref<System::String> keyword = rt::NewString("GAMEVIEW_WAVES_ON");
    if (on)
        Z::Shader::EnableKeyword(keyword);
    else
        Z::Shader::DisableKeyword(keyword);
}
}  // namespace

// Holds one random angle until its interval runs out, then draws a new one with a random sign.
// With amplitude 1 the size lies between 0.5 and 1.2; amplitude 0 still gives 0.3 to 0.5.
// Intervals are at most 0.02, so at 60 frames per second a value lasts one or two frames.
float ShakeOscillator::Step(float dt, float amplitude)
{
    elapsed += dt;
    if (elapsed > interval)
    {
        elapsed = 0.0f;
        interval = Z::Random::Range(0.0f, 0.02f);
        const float m = Z::Random::Range(0.2f * amplitude + 0.3f, 0.7f * amplitude + 0.5f);
        value = Z::Random::get_value() < 0.5f ? -m : m;
    }
    return value;
}

// AddCameraShake calls this on the entry it gets from the list, so a new shake starts without any
// timing or half-turned rotation from before.
void CameraShake::Reset()
{
    duration = 0.0f;
    elapsed = 0.0f;
    amplitude = 0.0f;
    reverse = false;
    oscillatorX = ShakeOscillator();
    oscillatorZ = ShakeOscillator();
    // Identity rotations: the smoothing in UpdateCameraShakes starts from these, so a shake grows
    // out of no turn at all.
    rotationX = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
    rotationZ = Z::Quaternion(0.0f, 0.0f, 0.0f, 1.0f);
}

// Puts the slot back to free. Priority 0 is what marks it so, both for PickScreenWaveSlot and for
// UpdateScreenWaves, and the null curves make the update fall back to its constant values.
void ScreenWaveSlot::Reset()
{
    priority = 0.0f;
    delay = 0.0f;
    elapsed = 0.0f;
    curveAZ = nullptr;
    scaleBX = 1.0f;
    curveBX = nullptr;
    scaleAW = 1.0f;
    curveAW = nullptr;
    curveBY = nullptr;
    target = nullptr;
    // The centre of the screen, in viewport units.
    screenPosition = Z::Vector2(0.5f, 0.5f);
    tag = -1;
    targetSlot = 0;
    unscaledTime = false;
    follow = false;
    started = false;
    userData = nullptr;
    onUpdate = nullptr;
}

// The wave lasts until the last key of curveAZ, so keys at 0 and 2.5 give 2.5. Without that curve,
// or with fewer than two keys, it lasts 1.
float ScreenWaveSlot::GetDuration()
{
    if (curveAZ != nullptr)
    {
        const int32_t keys = curveAZ->get_length();
        if (keys >= 2)
            return curveAZ->GetKey(keys - 1).m_Time;
    }
    return 1.0f;
}

// Queues a shake. It fades out over the duration, or with reverse set builds up from nothing to
// full strength and then stops.
void GameSessionState::AddCameraShake(bool reverse, float amplitude, float duration)
{
    Ref<CameraShake> e = m_hCameraShakes->Add();
    e->Reset();
    e->elapsed = 0.0f;
    e->amplitude = amplitude;
    e->duration = duration;
    e->reverse = reverse;
}

// Advances all shakes and multiplies each onto the pivot's current local rotation, so several
// running at once add up in list order. The rotation found on the pivot is kept as the base and is
// not reset here.
void GameSessionState::UpdateCameraShakes(float dt)
{
    float strength = 1.0f;
    bool scaled = false;
    if (m_hPlayer.Get() != nullptr && UsesShakeStrength())
    {
        strength = GetShakeStrength();
        scaled = true;
    }
    // Leaves before the pivot is asked for, so a frame without shakes needs no camera.
    int32_t n = m_hCameraShakes->Count();
    if (n == 0)
        return;
    // Shakes exist only during a run: without a pivot the step fails.
    Ref<Z::Transform> pivot = GetCameraPivot();
    if (pivot.Get() == nullptr)
        rt::RaiseNamed("System", "NullReferenceException", "camera pivot");
    const Z::Quaternion identity(0.0f, 0.0f, 0.0f, 1.0f);
    int32_t i = 0;
    while (i < n)
    {
        CameraShake* e = m_hCameraShakes->get_Item(i).Get();
        e->elapsed += dt;
        const float p = Z::Mathf::Clamp01(e->elapsed / e->duration);
        // With a duration of 2 and 0.5 elapsed, p is 0.25: a normal shake is at 0.75 of its
        // strength, a reversed one at 0.25.
        const float fade = e->reverse ? p : 1.0f - p;
        const float x = e->oscillatorX.Step(dt, e->amplitude) * fade;
        const float z = e->oscillatorZ.Step(dt, e->amplitude) * fade;
        // Moves part of the way to the new angle so the random jumps are smoothed: half the way at
        // 60 frames per second, the whole way at 30.
        e->rotationX = Z::Quaternion::Slerp(e->rotationX, Z::Quaternion::Euler(x, 0.0f, 0.0f), dt * 30.0f);
        e->rotationZ = Z::Quaternion::Slerp(e->rotationZ, Z::Quaternion::Euler(0.0f, 0.0f, z), dt * 30.0f);
        const Z::Quaternion local = pivot->get_localRotation();
        const Z::Quaternion shake = e->rotationX * e->rotationZ;
        // The strength scales the turn by blending from identity: 0 leaves the camera still and 1
        // gives the full shake.
        pivot->set_localRotation(scaled ? local * Z::Quaternion::Slerp(identity, shake, strength) : local * shake);
        // Tested after the rotation is applied, so a shake still acts in the step in which it
        // ends. On removal i stays put, because another entry now has that index, and n shrinks
        // with the list.
        if (e->elapsed > e->duration)
        {
            m_hCameraShakes->RemoveAt(i);
            --n;
        }
        else
            ++i;
    }
}

// Takes the first free slot. When all are busy it returns the running wave with the lowest
// priority, to be replaced; the strict comparison gives ties to the lower index, so priorities 3,
// 1, 2, 1 pick slot 1.
int32_t GameSessionState::PickScreenWaveSlot()
{
    int32_t lowest = 0;
    for (int32_t k = 0; k < kWaveSlotCount; ++k)
    {
        ScreenWaveSlot* slot = (*m_hWaveSlots)[k].Get();
        if (slot->priority <= 0.0f)
            return k;
        if (slot->priority < (*m_hWaveSlots)[lowest]->priority)
            lowest = k;
    }
    return lowest;
}

// Ends all waves at once. The zeroed arrays are sent to the shader here, since it would otherwise
// keep the last values until the next UpdateScreenWaves.
void GameSessionState::ResetScreenWaves()
{
    for (int32_t k = 0; k < kWaveSlotCount; ++k)
    {
        (*m_hWaveSlots)[k]->Reset();
        (*m_hWaveParamsA)[k] = Z::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        (*m_hWaveParamsB)[k] = Z::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const int32_t* ids = WaveIds();
    Z::Shader::SetGlobalVectorArray(ids[1], m_hWaveParamsA, kWaveSlotCount);
    Z::Shader::SetGlobalVectorArray(ids[2], m_hWaveParamsB, kWaveSlotCount);
    SetWavesKeyword(false);
}

Z::Vector3 GameSessionState::GetPlayerViewportOffset(Z::Vector3 offset)
{
    // The z of -1 counts as behind the camera, which UpdateScreenWaves turns into the screen
    // centre. The runner gets the address of this call's own copy, so the caller's vector is not
    // changed.
    return m_hRunner.Get() != nullptr ? m_hRunner->GetPlayerViewportOffset(&offset) : Z::Vector3(0.0f, 0.0f, -1.0f);
}

Z::Vector3 GameSessionState::GetSlotViewportOffset(int32_t slot)
{
    return m_hRunner.Get() != nullptr ? m_hRunner->GetSlotViewportOffset(slot) : Z::Vector3(0.0f, 0.0f, -1.0f);
}

Z::Vector3 GameSessionState::GetSlotAnchorViewportOffset(int32_t slot)
{
    return m_hRunner.Get() != nullptr ? m_hRunner->GetSlotAnchorViewportOffset(slot) : Z::Vector3(0.0f, 0.0f, -1.0f);
}

bool GameSessionState::IsSlotCharacterVisible(int32_t slot)
{
    return m_hRunner.Get() != nullptr && m_hRunner->IsSlotCharacterVisible(slot);
}

float GameSessionState::GetSlotStateValue(int32_t slot, int32_t stateHash)
{
    return m_hRunner.Get() != nullptr ? m_hRunner->GetSlotStateValue(slot, stateHash) : 0.0f;
}

Z::Vector3 GameSessionState::GetCharacterViewportOffset(int32_t slot)
{
    // Without a level nothing is on screen: behind the camera rather than
    // at its centre.
    if (m_hRunner.Get() == nullptr)
        return Z::Vector3(0.0f, 0.0f, -1.0f);
    return m_hRunner->GetCharacterViewportOffset(slot);
}

// Tests a single point, the model anchor: a character partly in view with its anchor past the edge
// counts as off screen. Index 0 is the player and index i from 1 up is extra character i - 1.
bool GameSessionState::IsCharacterOnScreen(int32_t index)
{
    if (m_hRunner.Get() == nullptr || index < 0 || index >= kSlotCount || !m_hRunner->HasSlot(index))
        return false;
    Ref<Character> c = index == 0 ? m_hPlayer : (*m_hExtraCharacters)[index - 1];
    if (c.Get() == nullptr || !c->IsActive() || c->GetModel() == nullptr || !Alive(c->GetModel()->m_hAnchor.Get()))
        return false;
    Ref<GameCamera> camera = m_hRunner->GetGameCamera();
    if (camera.Get() == nullptr || camera->GetCamera() == nullptr)
        return false;
    const Z::Vector3 v = camera->GetCamera()->WorldToViewportPoint(c->GetModelAnchorPosition());
    return v.z > 0.0f && v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f;
}

// Gives the root node's raw viewport point, with 0 to 1 across the screen, not an offset from the
// centre. It does not test visibility; on failure all parts are 0, so a test for z above 0 rejects
// that result too.
Z::Vector3 GameSessionState::GetCharacterViewportPoint(int32_t index)
{
    const Z::Vector3 none(0.0f, 0.0f, 0.0f);
    if (m_hRunner.Get() == nullptr || index < 0 || index >= kSlotCount || !m_hRunner->HasSlot(index))
        return none;
    Ref<Character> c = index == 0 ? m_hPlayer : (*m_hExtraCharacters)[index - 1];
    Ref<GameCamera> camera = m_hRunner->GetGameCamera();
    if (c.Get() == nullptr || c->GetRootNode() == nullptr || camera.Get() == nullptr || camera->GetCamera() == nullptr)
        return none;
    return camera->GetCamera()->WorldToViewportPoint(c->GetRootNode()->m_hTransform->get_position());
}

// Steps each slot and packs the running waves to the front of the two arrays. Here k is the slot
// and j the shader entry: if only slot 2 runs, it is written to entry 0.
void GameSessionState::UpdateScreenWaves()
{
    Ref<ScreenMetrics> screen = Services::GetScreenMetrics();
    // Cast before dividing, as whole numbers would give 0 for a wide screen. A view height of 1080
    // and a width of 1920 give 0.5625, which brings y to the same scale as x.
    const float aspect = static_cast<float>(screen->GetViewHeight()) / static_cast<float>(screen->GetScreenWidth());
    int32_t j = 0;
    for (int32_t k = 0; k < kWaveSlotCount; ++k)
    {
        ScreenWaveSlot* slot = (*m_hWaveSlots)[k].Get();
        const float d = slot->unscaledTime ? s_fUnscaledDeltaTime : s_fDeltaTime;
        if (slot->delay > 0.0f)
        {
            slot->delay -= d;
            if (slot->delay > 0.0f)
                continue;
            // The overshoot counts as time already run.
            slot->elapsed = -slot->delay;
        }
        if (slot->GetDuration() <= slot->elapsed)
        {
            slot->Reset();
            continue;
        }
        if (slot->priority <= 0.0f)
            continue;
        // The position is taken when the wave is first drawn, not when it was queued, so a delayed
        // wave appears where its target is by then. Only a following wave takes it again on later
        // frames.
        const bool first = !slot->started;
        slot->started = true;
        if (slot->follow || first)
        {
            if (slot->targetSlot == -1)
            {
                // A target that is gone leaves the last position standing, so the wave plays out
                // in place.
                if (Alive(slot->target.Get()))
                {
                    if (m_hRunner.Get() == nullptr)
                        rt::RaiseNamed("System", "NullReferenceException", "level runner");
                    const Z::Vector3 v = m_hRunner->GetGameCamera()->GetCamera()->WorldToViewportPoint(slot->target->get_position());
                    slot->screenPosition = v.z > 0.0f ? Z::Vector2(v.x, v.y) : Z::Vector2(0.5f, 0.5f);
                }
            }
            else
            {
                Z::Vector3 v;
                if (slot->targetSlot == 0 && m_hRunner.Get() != nullptr && m_hRunner->Is2DLevel())
                {
                    v = GetPlayerViewportOffset(Z::Vector3(0.0f, 0.0f, 0.0f));
                    // Scaled while it is still an offset from the centre, before 0.5 is added
                    // below. An offset of 0.2 with a view height of 1600 on a screen of 2000
                    // becomes 0.16, and so 0.66.
                    v.y *= static_cast<float>(screen->GetViewHeight()) / static_cast<float>(screen->GetScreenHeight());
                }
                else
                    v = GetCharacterViewportOffset(slot->targetSlot);
                slot->screenPosition = v.z > 0.0f ? Z::Vector2(v.x + 0.5f, v.y + 0.5f) : Z::Vector2(0.5f, 0.5f);
            }
        }
        // Runs after the position is set and before the curves are read, so what the callback
        // changes in the slot shows in this same frame.
        if (slot->onUpdate != nullptr)
            slot->onUpdate(slot, -1);
        const float t = slot->elapsed;
        const float z = slot->curveAZ != nullptr ? slot->curveAZ->Evaluate(t) : t;
        const float w = slot->curveAW != nullptr ? slot->scaleAW * slot->curveAW->Evaluate(t) : 1.0f;
        const float bx = slot->curveBX != nullptr ? slot->scaleBX * slot->curveBX->Evaluate(t) : 1.0f;
        // The reciprocal of the curve: 0.5 gives 2. The floor of 0.01 caps the result at 100 and
        // keeps a zero from being divided by.
        const float by = slot->curveBY != nullptr ? 1.0f / Z::Mathf::Max(0.01f, slot->curveBY->Evaluate(t)) : 1.0f;
        (*m_hWaveParamsA)[j] = Z::Vector4(slot->screenPosition.x, slot->screenPosition.y * aspect, z * 0.2f, w * 0.1f);
        (*m_hWaveParamsB)[j] = Z::Vector4(bx, by, 1.0f, 1.0f);
        ++j;
        // Advanced after the values are written, so a wave without a delay is first drawn at time
        // 0.
        slot->elapsed += d;
    }
    // Must come before the loop below, which moves j on to the slot count.
    SetWavesKeyword(j > 0);
    for (; j < kWaveSlotCount; ++j)
    {
        (*m_hWaveParamsA)[j] = Z::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
        (*m_hWaveParamsB)[j] = Z::Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    const int32_t* ids = WaveIds();
    Z::Shader::SetGlobalFloat(ids[0], aspect);
    Z::Shader::SetGlobalVectorArray(ids[1], m_hWaveParamsA, kWaveSlotCount);
    Z::Shader::SetGlobalVectorArray(ids[2], m_hWaveParamsB, kWaveSlotCount);
}

Ref<Z::Transform> LevelRunner::GetCameraPivot()
{
    // Without a camera the answer is null, which callers have to test for.
    return m_hCamera != nullptr ? m_hCamera->GetCameraTransform() : nullptr;
}
}  // namespace Game

void Game::CameraShake::rt_Describe(rt::ClassBuilder<CameraShake>& b)
{
    b.Field("duration", &CameraShake::duration)
        .Field("elapsed", &CameraShake::elapsed)
        .Field("amplitude", &CameraShake::amplitude)
        .Field("reverse", &CameraShake::reverse)
        .Field("oscillatorX", &CameraShake::oscillatorX)
        .Field("oscillatorZ", &CameraShake::oscillatorZ)
        .Field("rotationX", &CameraShake::rotationX)
        .Field("rotationZ", &CameraShake::rotationZ);
}

// The callback onUpdate is the one member cleared by Reset that is not described here.
void Game::ScreenWaveSlot::rt_Describe(rt::ClassBuilder<ScreenWaveSlot>& b)
{
    b.Field("priority", &ScreenWaveSlot::priority)
        .Field("delay", &ScreenWaveSlot::delay)
        .Field("elapsed", &ScreenWaveSlot::elapsed)
        .Field("curveAZ", &ScreenWaveSlot::curveAZ)
        .Field("scaleBX", &ScreenWaveSlot::scaleBX)
        .Field("curveBX", &ScreenWaveSlot::curveBX)
        .Field("scaleAW", &ScreenWaveSlot::scaleAW)
        .Field("curveAW", &ScreenWaveSlot::curveAW)
        .Field("curveBY", &ScreenWaveSlot::curveBY)
        .Field("target", &ScreenWaveSlot::target)
        .Field("screenPosition", &ScreenWaveSlot::screenPosition)
        .Field("tag", &ScreenWaveSlot::tag)
        .Field("targetSlot", &ScreenWaveSlot::targetSlot)
        .Field("unscaledTime", &ScreenWaveSlot::unscaledTime)
        .Field("follow", &ScreenWaveSlot::follow)
        .Field("started", &ScreenWaveSlot::started)
        .Field("userData", &ScreenWaveSlot::userData);
}

ZERUZ_REGISTER(Game::ShakeOscillator)
