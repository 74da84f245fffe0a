// Pixel snapping of points and rectangles on pixel-perfect screen-space
// canvases, and the screen-point-in-rectangle test used for hit testing.
// Main thread.
#pragma once
#include "Runtime/Transform/RectTransform.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// The point (in the element's local space) snapped to the canvas's pixel
// grid; unchanged unless the canvas is pixel perfect in a screen-space mode.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* elementTransform, Canvas* canvas);
// The rect transform's rectangle with its four edge midpoints snapped; a
// null rect transform gives (0, 0, 0, 0).
Rectf PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);
// Whether the screen point falls inside the rectangle as the camera sees it
// (without a camera the rectangle's world x and y are screen coordinates).
bool PointInRectangle(const Vector2f& screenPoint, RectTransform* rectTransform, Camera* camera);
}  // namespace UI
