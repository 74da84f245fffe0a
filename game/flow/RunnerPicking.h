// Screen-space target picking over the runner's props: the prop nearest to
// the aim point among those on screen, accepted within its radius, with
// every candidate's highlight set from the outcome.  The core takes the
// props' viewport points from a callable so it works over any view.
#pragma once
#include <cstdint>
#include <limits>

#include "game/services/Pools.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"

namespace Game
{
// The four radii in pixels at a view height of 1080: far, accept, locked
// far, locked accept (locked: a prop with the first target flag).
struct TargetRadii
{
    float far;
    float accept;
    float lockedFar;
    float lockedAccept;
};

struct PickResult
{
    int32_t index = 0;
    float distance = 0.0f;
    ZeruzEngine::Vector2 viewportOffset;
    bool far = false;
    bool flagA = false;
    bool flagB = false;
};

namespace RunnerPicking
{
// In front of the camera, inside the view and nearer than its far plane.
inline bool OnScreen(ZeruzEngine::Vector3 v, float farClip)
{
    return v.y > 0.0f && v.y < 1.0f && v.x > 0.0f && v.x < 1.0f && v.z > 0.0f && v.z < farClip;
}

// Pixels of the view from its centre.
inline ZeruzEngine::Vector2 ScreenOffset(ZeruzEngine::Vector3 v, float w, float h)
{
    return ZeruzEngine::Vector2((v.x - 0.5f) * w, (v.y - 0.5f) * h);
}

// The targetable prop of `props` nearest to the aim point on screen (the
// earlier of two at one distance), accepted when strictly within its
// radius times the UI scale s.  Every targetable prop is a candidate; on
// rejection every candidate's highlight goes off, on acceptance only the
// accepted prop's may stay on (not when far).  `candidates` is left empty.
template<class Prop, class ViewOf>
bool PickTarget(List<Ref<Prop>>* props, List<Ref<Prop>>* candidates, ZeruzEngine::Vector2 aim, ViewOf viewOf, float farClip, float w, float h,
                float s, const TargetRadii& r, PickResult* out)
{
    if (props->get_Count() == 0)
        return false;
    int32_t best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    ZeruzEngine::Vector3 bestView;
    for (int32_t i = 0; i < props->get_Count(); ++i)
    {
        Prop* p = props->get_Item(i).Get();
        if (!p->IsTargetable())
            continue;
        candidates->Add(Ref<Prop>(p));
        const ZeruzEngine::Vector3 v = viewOf(p);
        if (!OnScreen(v, farClip))
            continue;
        const float d = (aim - ScreenOffset(v, w, h)).get_magnitude();
        if (d < bestDistance)
            best = i, bestDistance = d, bestView = v;
    }
    Prop* chosen = best >= 0 ? props->get_Item(best).Get() : nullptr;
    const bool accepted = chosen != nullptr && bestDistance < s * (chosen->GetTargetFlagA() ? r.lockedAccept : r.accept);
    if (accepted)
    {
        out->index = best;
        out->distance = bestDistance;
        out->viewportOffset = ZeruzEngine::Vector2(bestView.x - 0.5f, bestView.y - 0.5f);
        out->far = (chosen->GetTargetFlagA() && bestDistance > s * r.lockedFar) || bestDistance > s * r.far;
        out->flagA = chosen->GetTargetFlagA();
        out->flagB = chosen->GetTargetFlagB();
    }
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
    {
        Prop* c = candidates->get_Item(i).Get();
        c->SetHighlight(accepted && c == chosen && !out->far);
    }
    candidates->Clear();
    return accepted;
}
}  // namespace RunnerPicking
}  // namespace Game
