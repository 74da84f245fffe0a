// The runner's picking and collecting of props in screen space, over the
// game camera's viewport points and the screen metrics' 16:9 view.
#include "game/flow/RunnerPicking.h"

#include "game/camera/GameCamera.h"
#include "game/flow/GameSessionState.h"
#include "game/flow/LevelRunner.h"
#include "game/flow/RunnerLists.h"
#include "game/levelobjects/LevelProp.h"
#include "game/scene/SceneNode.h"
#include "game/services/GameTunables.h"
#include "game/services/ScreenMetrics.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Taken once per pick so that all props are measured against the same camera and size. It holds
// the camera as a raw pointer, so it is meant to live no longer than the call that made it.
struct View
{
    Z::Camera* camera;
    float farClip;
    float width;
    float height;
    Z::Vector3 Of(LevelProp* p) const { return camera->WorldToViewportPoint(p->GetPosition()); }
};

// The runner must already have its game camera, which is used here without a null test.
View ViewOf(LevelRunner* r)
{
    Z::Camera* camera = r->GetGameCamera()->GetCamera().Get();
    Ref<ScreenMetrics> m = Services::GetScreenMetrics();
    return View{camera, camera->get_farClipPlane(), static_cast<float>(m->GetViewWidth()), static_cast<float>(m->GetViewHeight())};
}

// The nearest targetable prop on screen, with no radius; -1 for none.
int32_t Nearest(List<Ref<LevelProp>>* props, const View& view, Z::Vector2 aim)
{
    int32_t best = -1;
    // Starting at the largest float lets the first prop on screen win, and the strict comparison
    // below keeps the earlier of two equals.
    float bestDistance = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < props->get_Count(); ++i)
    {
        LevelProp* p = props->get_Item(i).Get();
        if (!p->IsTargetable())
            continue;
        const Z::Vector3 v = view.Of(p);
        if (!RunnerPicking::OnScreen(v, view.farClip))
            continue;
        // The aim is in view pixels from the centre. In a view 1920 wide, a prop at viewport
        // (0.75, 0.5) has offset (480, 0); an aim of (450, 40) is then 50 away.
        const float d = (aim - RunnerPicking::ScreenOffset(v, view.width, view.height)).get_magnitude();
        if (d < bestDistance)
            best = i, bestDistance = d;
    }
    return best;
}

// The offset, kind and transform are read before Collect, so the caller gets the prop as it was
// when picked.
void Picked(LevelProp* p, const View& view, Z::Vector2* screenOffset, Ref<Z::Transform>* transform, bool* kind2)
{
    *screenOffset = RunnerPicking::ScreenOffset(view.Of(p), view.width, view.height);
    *kind2 = p->IsKind2();
    *transform = p->GetTransform();
    p->Collect();
}
}  // namespace

// Chooses and highlights but collects nothing. The outputs are written on acceptance and keep the
// caller's values otherwise.
bool LevelRunner::PickTarget(Z::Vector2 aim, int32_t* index, float* distance, Z::Vector2* viewportOffset, bool* far, bool* flagA, bool* flagB)
{
    EnsureTimedLists();
    if (m_hRuntimeProps->get_Count() == 0)
        return false;
    // One static list serves each pick; the core empties it before returning, so no props carry
    // over.
    if (s_hPickCandidates == nullptr)
        s_hPickCandidates = rt::New<List<Ref<LevelProp>>>();
    const View view = ViewOf(this);
    // Without tunables the radii stay zero. No distance is below zero, so nothing is accepted and
    // the candidates' highlights go off.
    TargetRadii radii{};
    if (TargetingTunables* t = Services::GetTunables()->GetTargetingTunables().Get(); t != nullptr)
        radii = TargetRadii{t->m_fFarRadius, t->m_fAcceptRadius, t->m_fLockedFarRadius, t->m_fLockedAcceptRadius};
    PickResult result;
    // With a UI scale of 2 and an accept radius of 60, the nearest prop must be less than 120
    // pixels from the aim.
    const bool accepted = RunnerPicking::PickTarget(
        m_hRuntimeProps.Get(), s_hPickCandidates.Get(), aim, [&](LevelProp* p) { return view.Of(p); }, view.farClip, view.width, view.height,
        Services::GetScreenMetrics()->GetUiScale(), radii, &result);
    if (accepted)
        *index = result.index, *distance = result.distance, *viewportOffset = result.viewportOffset, *far = result.far, *flagA = result.flagA,
        *flagB = result.flagB;
    return accepted;
}

// Unlike PickTarget it has no radius limit and collects the prop it finds, so a call that returns
// true changes the level.
bool LevelRunner::PickNearestTarget(Z::Vector2 aim, Z::Vector2* screenOffset, Ref<Z::Transform>* transform, bool* kind2)
{
    EnsureTimedLists();
    *screenOffset = Z::Vector2(), *transform = nullptr, *kind2 = false;
    if (m_hRuntimeProps->get_Count() == 0)
        return false;
    const View view = ViewOf(this);
    const int32_t best = Nearest(m_hRuntimeProps.Get(), view, aim);
    if (best < 0)
        return false;
    Picked(m_hRuntimeProps->get_Item(best).Get(), view, screenOffset, transform, kind2);
    return true;
}

// The index counts in the same list as the one PickTarget returns. There is no on-screen test, so
// the offset may lie outside the view, and success collects the prop.
bool LevelRunner::AimAtTarget(int32_t index, Z::Vector2* screenOffset, Ref<Z::Transform>* transform, bool* kind2)
{
    EnsureTimedLists();
    *screenOffset = Z::Vector2(), *transform = nullptr, *kind2 = false;
    LevelProp* p = m_hRuntimeProps->get_Item(index).Get();
    // Being shown in the scene is what counts here; IsTargetable isn't asked.
    if (p == nullptr || p->m_hPlaceholder == nullptr || !p->m_hPlaceholder->m_hGameObject->get_activeInHierarchy())
        return false;
    Picked(p, ViewOf(this), screenOffset, transform, kind2);
    return true;
}

Ref<Z::Transform> LevelRunner::GetRuntimePropTransform(int32_t index)
{
    EnsureTimedLists();
    Ref<LevelProp> p = m_hRuntimeProps->get_Item(index);
    return p != nullptr ? p->GetTransform() : nullptr;
}

// Searches m_hProps rather than the runtime list, and stops at the first targetable prop whose
// transform belongs to this very object.
bool LevelRunner::CollectProp(Ref<Z::GameObject> object)
{
    if (m_hProps == nullptr)
        return false;
    for (int32_t i = 0; i < m_hProps->get_Count(); ++i)
    {
        LevelProp* p = m_hProps->get_Item(i).Get();
        Ref<Z::Transform> t = p->GetTransform();
        if (t == nullptr || t->get_gameObject().Get() != object.Get() || !p->IsTargetable())
            continue;
        p->Collect();
        const View view = ViewOf(this);
        const Z::Vector3 v = view.Of(p);
        // A prop that is off screen reports a zero offset, which puts its popup and event at the
        // centre of the view.
        const Z::Vector2 at = RunnerPicking::OnScreen(v, view.farClip) ? RunnerPicking::ScreenOffset(v, view.width, view.height) : Z::Vector2();
        Ref<GameSessionState> main = Services::GetSession(false);
        main->ShowPopupAt(1, true, Z::Vector3(at.x, at.y, 0.0f), 0);
        main->ReportEventAt(11, -1, Z::Vector3(at.x, at.y, 0.0f));
        return true;
    }
    return false;
}

// Add returns the entry to fill in. The delay is stored as given, with no clock read here.
void LevelRunner::ScheduleDelayedTrigger(Ref<LevelProp> prop, float delay)
{
    EnsureTimedLists();
    Ref<DelayedPropTrigger> e = m_hPooledItems->Add();
    e->time = delay;
    e->prop = prop;
}
}  // namespace Game
