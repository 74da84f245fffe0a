/*
 * Snaps points and rectangle edges of a UI element to a pixel grid, and tests whether a screen
 * point hits an element. Both snapping functions build a frame first, which holds the matrices
 * between the element and a reference canvas, the grid origin and the scale. Each point is then
 * projected into that canvas's space, rounded there and projected back. The hit test uses no
 * frame: it works on the four world-space corners, by ray when there is a camera and in flat x and
 * y otherwise. Nothing is kept between calls.
 */
#include "Runtime/UI/RectTransformUtil.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/UI/Canvas.h"

namespace UI
{
namespace
{
// M * (x, y, z, 1) with the divide by w; a w next to zero gives the origin.
Vector3f RectUtilProject(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    return Vector3f(x / w, y / w, z / w);
}

Matrix4x4f RectUtilMultiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r = a;
    r *= b;
    return r;
}

// Everything a snap needs, or false when the canvas does not snap.
struct RectUtilSnapFrame
{
    Matrix4x4f toReference;
    Matrix4x4f fromReference;
    float scale = 1.0f;
    float originX = 0.0f, originY = 0.0f;
};

bool RectUtilMakeSnapFrame(Transform* element, Canvas* canvas, RectUtilSnapFrame& frame)
{
    if (element == nullptr || canvas == nullptr || canvas->GetRenderMode() == kRenderModeWorld)
        return false;
    const float scale = canvas->GetScaleFactor();
    // A zero scale has to be turned away here because RectUtilSnap divides by it.
    if (scale == 0.0f || !canvas->GetPixelPerfect())
        return false;
    // The grid belongs to the highest canvas reachable through an unbroken run of pixel-perfect
    // parents. The climb stops below the first parent that is not pixel perfect, even if one
    // further up is. The scale still comes from the canvas passed in.
    Canvas* reference = canvas;
    while (reference->GetParentCanvas() != nullptr && reference->GetParentCanvas()->GetPixelPerfect())
        reference = reference->GetParentCanvas();
    RectTransform* referenceRect = reference->GetGameObject().QueryComponent<RectTransform>();
    if (referenceRect == nullptr)
        return false;
    const Rectf r = referenceRect->GetRect();
    frame.originX = r.x;
    frame.originY = r.y;
    frame.scale = scale;
    frame.toReference = RectUtilMultiply(referenceRect->GetWorldToLocalMatrix(), element->GetLocalToWorldMatrix());
    // An element scaled to zero on an axis has no inverse. The zero matrix makes w zero in
    // RectUtilProject, so each point snapped with this frame comes back as (0, 0).
    if (!InvertMatrix4x4Full(frame.toReference, frame.fromReference))
        frame.fromReference.SetZero();
    return true;
}

// Rounds to steps of 1 / scale counted from the reference rectangle's corner, not from its pivot.
// With origin -50 and scale 2, x = 10.3 gives floor(2 * 60.3 + 0.5) = 121, then -50 + 121 / 2 =
// 10.5. Halves round up because of the floor.
Vector2f RectUtilSnap(const RectUtilSnapFrame& f, const Vector2f& p)
{
    const Vector3f q = RectUtilProject(f.toReference, Vector3f(p.x, p.y, 0.0f));
    const float x = f.originX + std::floor(f.scale * (q.x - f.originX) + 0.5f) / f.scale;
    const float y = f.originY + std::floor(f.scale * (q.y - f.originY) + 0.5f) / f.scale;
    // The unrounded depth q.z goes back in with the rounded x and y, so that an element tilted
    // against the canvas is not also flattened onto its plane.
    const Vector3f back = RectUtilProject(f.fromReference, Vector3f(x, y, q.z));
    return Vector2f(back.x, back.y);
}

float RectUtilSegmentDistance(float px, float py, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    const float lengthSq = dx * dx + dy * dy;
    // A segment of zero length keeps t at 0 and so measures the distance to its one point, without
    // dividing by zero.
    float t = lengthSq > 0.0f ? ((px - ax) * dx + (py - ay) * dy) / lengthSq : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float cx = ax + t * dx - px, cy = ay + t * dy - py;
    return std::sqrt(cx * cx + cy * cy);
}
}  // namespace

Vector2f PixelAdjustPoint(const Vector2f& point, Transform* elementTransform, Canvas* canvas)
{
    RectUtilSnapFrame frame;
    if (!RectUtilMakeSnapFrame(elementTransform, canvas, frame))
        return point;
    return RectUtilSnap(frame, point);
}

Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    if (rectTransform == nullptr)
        return Rectf();
    const Rectf r = rectTransform->GetRect();
    RectUtilSnapFrame frame;
    if (!RectUtilMakeSnapFrame(rectTransform, canvas, frame))
        return r;
    // Each edge is snapped on its own and the size is taken from the results, so both sides land
    // on the grid. At scale 1 with aligned axes and origin 0, x = 0.3 and width 10.4 put the edges
    // at 0 and 11, giving width 11, where rounding the width alone would give 10.
    const Vector2f left = RectUtilSnap(frame, Vector2f(r.x, r.y + r.height * 0.5f));
    const Vector2f bottom = RectUtilSnap(frame, Vector2f(r.x + r.width * 0.5f, r.y));
    const Vector2f right = RectUtilSnap(frame, Vector2f(r.x + r.width, r.y + r.height * 0.5f));
    const Vector2f top = RectUtilSnap(frame, Vector2f(r.x + r.width * 0.5f, r.y + r.height));
    Rectf out;
    out.x = left.x;
    out.y = bottom.y;
    out.width = right.x - left.x;
    out.height = top.y - bottom.y;
    return out;
}

bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera)
{
    if (rectTransform == nullptr)
        return false;
    const Rectf r = rectTransform->GetRect();
    const Matrix4x4f toWorld = rectTransform->GetLocalToWorldMatrix();
    // The corners run around the outline. The two triangles and both edge loops below depend on
    // this order.
    const Vector3f corners[4] = {
        toWorld.MultiplyPoint3(Vector3f(r.x, r.y, 0.0f)),
        toWorld.MultiplyPoint3(Vector3f(r.x, r.y + r.height, 0.0f)),
        toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y + r.height, 0.0f)),
        toWorld.MultiplyPoint3(Vector3f(r.x + r.width, r.y, 0.0f)),
    };
    if (camera != nullptr)
    {
        // The line through the pixel: on the near plane and one unit beyond.
        const Vector3f nearPoint = camera->ScreenToWorldPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear()));
        const Vector3f farPoint = camera->ScreenToWorldPoint(Vector3f(screenPoint.x, screenPoint.y, camera->GetNear() + 1.0f));
        Vector3f d(farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z);
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length > 1e-5f)
            d = Vector3f(d.x / length, d.y / length, d.z / length);
        Ray3f ray;
        ray.origin = nearPoint;
        ray.direction = d;
        float t = 0.0f;
        // The diagonal from corner 0 to corner 2 splits the rectangle into two triangles, and a
        // hit on either is enough. The distance t is not used.
        return IntersectRayTriangle(ray, corners[0], corners[1], corners[2], t) || IntersectRayTriangle(ray, corners[0], corners[2], corners[3], t);
    }
    // Crossing test over the four edges, then the edges themselves count.
    const float px = screenPoint.x, py = screenPoint.y;
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++)
    {
        const Vector3f& a = corners[i];
        const Vector3f& b = corners[j];
        // An edge counts only when its ends lie on different sides of py, so a horizontal edge is
        // skipped and b.y - a.y is never zero in the division.
        if ((a.y > py) != (b.y > py) && px < (b.x - a.x) * (py - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    if (inside)
        return true;
    // The crossing test leaves out some borders: for a square from 0 to 10, the point (10, 5)
    // crosses nothing to its right. Its distance to the right edge is exactly 0, so it is accepted
    // here. This first call covers the closing edge from corner 3 to corner 0, and the loop does
    // the other three.
    float nearest = RectUtilSegmentDistance(px, py, corners[3].x, corners[3].y, corners[0].x, corners[0].y);
    for (int i = 0; i < 3; ++i)
        nearest = std::min(nearest, RectUtilSegmentDistance(px, py, corners[i].x, corners[i].y, corners[i + 1].x, corners[i + 1].y));
    return nearest == 0.0f;
}
}  // namespace UI
