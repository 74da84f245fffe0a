/*
 * Turns a frame's mouse state into messages to game objects. A dispatch rebuilds m_CurrentHit from
 * the installed world's cameras, then passes each slot to SendEvents, which compares it with the
 * pressed and last hits kept from earlier dispatches. Cameras later in the list overwrite what
 * earlier ones put in a slot, so list order decides which object wins. All of this state is static
 * and has no lock.
 */
#include "scripting-api/ZeruzEngine.CoreModule/Application/SendMouseEvents.h"

#include <limits>

#include "scripting-api/ZeruzEngine.CoreModule/Application/Display.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/Input.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Math/Mathf.h"

namespace ZeruzEngine
{
namespace
{
MouseEventWorld* g_World = nullptr;

const char kMouseDown[] = "OnMouseDown";
const char kMouseDrag[] = "OnMouseDrag";
const char kMouseUpAsButton[] = "OnMouseUpAsButton";
const char kMouseUp[] = "OnMouseUp";
const char kMouseEnter[] = "OnMouseEnter";
const char kMouseOver[] = "OnMouseOver";
const char kMouseExit[] = "OnMouseExit";

// Clear flags under which a camera that hits nothing clears a physics slot.
bool ClearsPhysicsSlot(int32_t clearFlags)
{
    // Say an earlier camera hit a box and this one hits nothing: with flags 2 the slot is emptied,
    // with flags 3 the box stays.
    return clearFlags == 1 || clearFlags == 2;
}
}  // namespace

bool SendMouseEvents::s_MouseUsed = false;
SendMouseEvents::HitInfo SendMouseEvents::m_LastHit[kSlotCount];
SendMouseEvents::HitInfo SendMouseEvents::m_MouseDownHit[kSlotCount];
SendMouseEvents::HitInfo SendMouseEvents::m_CurrentHit[kSlotCount];
Ref<rt::Array<Ref<CameraRef>>> SendMouseEvents::m_Cameras;

bool SendMouseEvents::HitInfo::Same(const HitInfo& a, const HitInfo& b)
{
    // Two empty records are equal, which keeps SendEvents quiet while nothing is hit. The same
    // object seen through another camera counts as different and gets exit and enter again.
    return a.target == b.target && a.camera == b.camera;
}

void SendMouseEvents::HitInfo::SendMessage(const char* name) const
{
    GameObject* go = target.operator->();  // a null target raises NullReferenceException
    if (g_World != nullptr)
        g_World->SendMessage(go, name);
}

void SendMouseEvents::SetWorld(MouseEventWorld* world)
{
    g_World = world;
}

MouseEventWorld* SendMouseEvents::GetWorld()
{
    return g_World;
}

void SendMouseEvents::ResetClassState()
{
    // The installed world is left alone, so it survives a reset.
    s_MouseUsed = false;
    for (int i = 0; i < kSlotCount; ++i)
    {
        m_LastHit[i] = HitInfo();
        m_MouseDownHit[i] = HitInfo();
        m_CurrentHit[i] = HitInfo();
    }
    m_Cameras = nullptr;
}

void SendMouseEvents::SetMouseMoved()
{
    s_MouseUsed = true;
}

void SendMouseEvents::DoSendMouseEvents(int32_t skipRTCameras)
{
    const Vector3 mousePosition = Input::get_mousePosition();

    // The camera list is reused while the camera count stays the same.
    const int32_t cameraCount = g_World != nullptr ? g_World->GetAllCamerasCount() : 0;
    if (m_Cameras.Get() == nullptr || m_Cameras->get_Length() != cameraCount)
        m_Cameras = rt::NewArray<Ref<CameraRef>>(cameraCount);
    if (g_World != nullptr)
        g_World->GetAllCameras(m_Cameras.Get());

    for (int i = 0; i < kSlotCount; ++i)
        m_CurrentHit[i] = HitInfo();

    // With the flag set the hits stay empty, so an object that was under the mouse gets
    // OnMouseExit in this dispatch.
    if (!s_MouseUsed)
    {
        // Without a world the array has length 0, so the body can use g_World without a null test.
        for (int32_t c = 0; c < m_Cameras->get_Length(); ++c)
        {
            Ref<CameraRef> camera = m_Cameras->data()[c];
            if (camera == nullptr)
                continue;
            if (skipRTCameras != 0 && g_World->HasTargetTexture(camera.Get()))
                continue;

            const int32_t display = g_World->GetTargetDisplay(camera.Get());
            Vector3 position = Display::RelativeMouseAt(mousePosition);
            // A zero vector is taken as "no display-relative position" and falls back to the plain
            // mouse position; otherwise z carries the display index.
            if (position != Vector3::get_zero())
            {
                if (static_cast<int32_t>(position.z) != display)
                    continue;
                float width = static_cast<float>(Screen::get_width());
                float height = static_cast<float>(Screen::get_height());
                Ref<rt::Array<Ref<Display>>> displays = Display::get_displays();
                // Display 0 and indices past the list keep the screen size: with two displays, 1
                // uses its own size and 2 does not.
                if (display > 0 && display < displays->get_Length())
                {
                    width = static_cast<float>(displays->data()[display]->get_systemWidth());
                    height = static_cast<float>(displays->data()[display]->get_systemHeight());
                }
                const float vy = position.y / height;
                const float vx = position.x / width;
                if (vy > 1.0f || vy < 0.0f || vx < 0.0f || vx > 1.0f)
                    continue;
            }
            else
            {
                position = mousePosition;
            }

            const Rect rect = g_World->GetPixelRect(camera.Get());
            // The right and top edges are exclusive, so with two cameras meeting at x = 960 only
            // the right one takes that pixel. The negated form also rejects NaN.
            if (!(position.x >= rect.get_x() && position.x < rect.get_x() + rect.get_width() && position.y >= rect.get_y() &&
                  position.y < rect.get_y() + rect.get_height()))
                continue;

            // Without a GUI layer the slot keeps what an earlier camera put there.
            Ref<GameObject> element;
            // This runs before the event mask test, so a camera with a zero mask can still set or
            // empty the GUI slot.
            if (g_World->HitTestGUILayer(camera.Get(), position, &element))
                m_CurrentHit[kGUISlot] = element ? HitInfo{element, camera} : HitInfo();

            const int32_t eventMask = g_World->GetEventMask(camera.Get());
            if (eventMask == 0)
                continue;

            const Ray ray = g_World->ScreenPointToRay(camera.Get(), position);
            const float dirZ = ray.get_direction().z;
            // Stretches the near-to-far depth by the ray's slant: planes at 1 and 101 with z = 0.5
            // give 200. A z close to zero would blow up the division, hence infinity.
            const float distance = Mathf::Approximately(0.0f, dirZ)
                                       ? std::numeric_limits<float>::infinity()
                                       : Mathf::Abs((g_World->GetFarClipPlane(camera.Get()) - g_World->GetNearClipPlane(camera.Get())) / dirZ);
            // A layer must be in both masks: 0110 and 0011 leave 0010.
            const int32_t layerMask = g_World->GetCullingMask(camera.Get()) & eventMask;
            const bool clears = ClearsPhysicsSlot(g_World->GetClearFlags(camera.Get()));

            Ref<GameObject> hit3D = g_World->RaycastTry(camera.Get(), ray, distance, layerMask);
            if (hit3D)
                m_CurrentHit[kPhysicsSlot] = HitInfo{hit3D, camera};
            else if (clears)
                m_CurrentHit[kPhysicsSlot] = HitInfo();

            Ref<GameObject> hit2D = g_World->RaycastTry2D(camera.Get(), ray, distance, layerMask);
            if (hit2D)
                m_CurrentHit[kPhysics2DSlot] = HitInfo{hit2D, camera};
            else if (clears)
                m_CurrentHit[kPhysics2DSlot] = HitInfo();
        }
    }

    // Runs even when the search was skipped, so releases and exits still go out.
    for (int i = 0; i < kSlotCount; ++i)
        SendEvents(i, m_CurrentHit[i]);
    s_MouseUsed = false;
}

// Handles the button first and the hover second, so an object released and left in the same
// dispatch gets OnMouseUp before OnMouseExit.
void SendMouseEvents::SendEvents(int32_t slot, const HitInfo& hit)
{
    const bool pressed = Input::GetMouseButtonDown(0);
    const bool held = Input::GetMouseButton(0);
    HitInfo& down = m_MouseDownHit[slot];

    if (pressed)
    {
        if (hit.IsValid())
        {
            down = hit;
            down.SendMessage(kMouseDown);
        }
    }
    else if (held)
    {
        // The drag goes to the object that was pressed, even after the mouse has left it. The
        // dispatch of the press itself sends no drag.
        if (down.IsValid())
            down.SendMessage(kMouseDrag);
    }
    else if (down.IsValid())
    {
        // Press on A and release over B: A gets OnMouseUp alone. Released over A, it gets
        // OnMouseUpAsButton first.
        if (HitInfo::Same(hit, down))
            down.SendMessage(kMouseUpAsButton);
        down.SendMessage(kMouseUp);
        down = HitInfo();
    }

    HitInfo& last = m_LastHit[slot];
    // Moving from A to B sends exit to A, then enter and over to B; staying on B sends over in
    // each dispatch.
    if (!HitInfo::Same(hit, last))
    {
        // A target destroyed since the last dispatch is no longer valid and is skipped.
        if (last.IsValid())
            last.SendMessage(kMouseExit);
        if (hit.IsValid())
        {
            hit.SendMessage(kMouseEnter);
            hit.SendMessage(kMouseOver);
        }
    }
    else if (hit.IsValid())
    {
        hit.SendMessage(kMouseOver);
    }
    // Stored even when empty, so coming back to the same object sends enter again.
    last = hit;
}
}  // namespace ZeruzEngine

ZERUZ_REGISTER(ZeruzEngine::SendMouseEvents)
