// The layout members of the managed RectTransform: the five layout values
// and the rectangle through the engine, and the corners and sizing helpers
// computed from them.
#include "scripting-api/ZeruzEngine.CoreModule/Logging/Debug.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Matrix4x4.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Quaternion.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Rect.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Vectors.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/TransformCalls.h"

namespace ZeruzEngine
{
using namespace TransformCalls;
namespace
{
typedef void Vector2Fn(void*, Vector2*);

Vector2 Read(Vector2Fn* fn, RectTransform* t)
{
    rt::InjectedResult<Vector2> r;
    fn(Self(t), r.Out());
    return r.value;
}

void Write(Vector2Fn* fn, RectTransform* t, Vector2 value)
{
    fn(Self(t), &value);
}

// Fewer than four corners cannot be filled: the caller logs and returns.
bool HasFourCorners(const rt::Ref<rt::Array<Vector3>>& corners)
{
    return corners.Get() != nullptr && corners.Get()->get_Length() >= 4;
}
}  // namespace

Rect RectTransform::get_rect()
{
    rt::InjectedResult<Rect> r;
    ZERUZ_INTERNAL_CALL(void(void*, Rect*), "ZeruzEngine.RectTransform::get_rect_Injected(ZeruzEngine.Rect&)")(Self(this), r.Out());
    return r.value;
}

Vector2 RectTransform::get_anchorMin()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::get_anchorMin_Injected(ZeruzEngine.Vector2&)").Get(), this);
}
void RectTransform::set_anchorMin(Vector2 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::set_anchorMin_Injected(ZeruzEngine.Vector2&)").Get(), this, value);
}
Vector2 RectTransform::get_anchorMax()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::get_anchorMax_Injected(ZeruzEngine.Vector2&)").Get(), this);
}
void RectTransform::set_anchorMax(Vector2 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::set_anchorMax_Injected(ZeruzEngine.Vector2&)").Get(), this, value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::get_anchoredPosition_Injected(ZeruzEngine.Vector2&)").Get(),
                this);
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::set_anchoredPosition_Injected(ZeruzEngine.Vector2&)").Get(), this,
          value);
}
Vector2 RectTransform::get_sizeDelta()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::get_sizeDelta_Injected(ZeruzEngine.Vector2&)").Get(), this);
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::set_sizeDelta_Injected(ZeruzEngine.Vector2&)").Get(), this, value);
}
Vector2 RectTransform::get_pivot()
{
    return Read(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::get_pivot_Injected(ZeruzEngine.Vector2&)").Get(), this);
}
void RectTransform::set_pivot(Vector2 value)
{
    Write(ZERUZ_INTERNAL_CALL(Vector2Fn, "ZeruzEngine.RectTransform::set_pivot_Injected(ZeruzEngine.Vector2&)").Get(), this, value);
}

void RectTransform::GetLocalCorners(rt::Ref<rt::Array<Vector3>> fourCornersArray)
{
    if (!HasFourCorners(fourCornersArray))
    {
        Debug::LogError(rt::Ref<System::Object>(rt::NewString("Calling GetLocalCorners with an array that is null or has less than 4 elements.")));
        return;
    }
    const Rect r = get_rect();
    const float x0 = r.get_x();
    const float y0 = r.get_y();
    const float x1 = r.get_x() + r.get_width();
    const float y1 = r.get_y() + r.get_height();
    rt::Array<Vector3>& corners = *fourCornersArray.Get();
    corners[0] = Vector3(x0, y0, 0.0f);
    corners[1] = Vector3(x0, y1, 0.0f);
    corners[2] = Vector3(x1, y1, 0.0f);
    corners[3] = Vector3(x1, y0, 0.0f);
}

void RectTransform::GetWorldCorners(rt::Ref<rt::Array<Vector3>> fourCornersArray)
{
    if (!HasFourCorners(fourCornersArray))
    {
        Debug::LogError(rt::Ref<System::Object>(rt::NewString("Calling GetWorldCorners with an array that is null or has less than 4 elements.")));
        return;
    }
    GetLocalCorners(fourCornersArray);
    // The component's own transform is this rect transform.
    const Matrix4x4 m = get_localToWorldMatrix();
    rt::Array<Vector3>& corners = *fourCornersArray.Get();
    for (int32_t i = 0; i < 4; ++i)
        corners[i] = m.MultiplyPoint(corners[i]);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int32_t axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Right || edge == Edge::Top;
    const float anchor = end ? 1.0f : 0.0f;

    Vector2 anchorMin = get_anchorMin();
    anchorMin.set_Item(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.set_Item(axis, anchor);
    set_anchorMax(anchorMax);

    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);

    Vector2 anchoredPosition = get_anchoredPosition();
    const Vector2 pivot = get_pivot();
    anchoredPosition.set_Item(axis, end ? -inset - (1.0f - pivot.get_Item(axis)) * size : pivot.get_Item(axis) * size + inset);
    set_anchoredPosition(anchoredPosition);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    const int32_t i = static_cast<int32_t>(axis);
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    const Vector2 anchorMax = get_anchorMax();
    const Vector2 anchorMin = get_anchorMin();
    // An axis other than 0 or 1 raises from the indexer before anything is written.
    sizeDelta.set_Item(i, size - parentSize.get_Item(i) * (anchorMax.get_Item(i) - anchorMin.get_Item(i)));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    rt::Ref<Transform> parent = get_parent();
    // Only a parent whose class is exactly RectTransform has a rectangle to offer.
    rt::Ref<RectTransform> rectParent;
    if (parent.Get() != nullptr && parent.Get()->rt_class == rt::ClassOf<RectTransform>())
        rectParent = static_cast<RectTransform*>(parent.Get());
    if (!rectParent)
        return Vector2(0.0f, 0.0f);
    const Rect r = rectParent->get_rect();
    return Vector2(r.get_width(), r.get_height());
}
}  // namespace ZeruzEngine
