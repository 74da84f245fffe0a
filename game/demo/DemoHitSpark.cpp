/*
 * Keeps at most one pooled spark out at a time. Each LateUpdate compares the runner's pads with a
 * bit mask of hits already handled, takes a spark for a newly hit pad, then ages the spark that is
 * out and returns it through the runner once its life is over. The spark is taken from the pool
 * but given back through the runner, where it is registered in between, so the held reference has
 * to be checked against resets before it is used.
 */
#include "game/demo/DemoHitSpark.h"

#include "game/camera/GameCamera.h"
#include "game/demo/DemoLog.h"
#include "game/flow/LevelRunner.h"
#include "game/levelobjects/TrackHitObjects.h"
#include "game/probes/TriggerZone.h"
#include "game/services/PrefabPool.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/TimeAndScreen.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Transform/Transform.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace
{
// Gives -1 when no pool has this name or the pool has no free list, which keeps that case apart in
// the log from 0, a pool with nothing left to hand out.
int32_t FreeCount(Ref<System::String> name)
{
    const int32_t index = PrefabPool::IndexOf(name);
    Ref<PrefabPool> pool = index >= 0 ? PrefabPool::GetPool(index) : nullptr;
    return pool != nullptr && pool->m_hFree != nullptr ? pool->GetFreeCount() : -1;
}
}  // namespace

void DemoHitSpark::LateUpdate()
{
    LevelRunner* r = runner.Get();
    if (r == nullptr || r->m_hPadObjects == nullptr || m_hPoolName == nullptr)
        return;
    // A reset may have taken the spark back already (the runner returns
    // what is registered with it); then it is not ours to return.
    if (m_hSpark != nullptr && !Z::Object::op_Implicit(m_hSpark.Get()))
        m_hSpark = nullptr;
    const int32_t frame = static_cast<int32_t>(Z::Time::get_frameCount());
    // The mask is a signed 32-bit integer, so bits 0 to 30 are used and the sign bit is left
    // alone; pads from index 31 on are not watched.
    const int32_t pads = r->m_hPadObjects->get_Count() < 31 ? r->m_hPadObjects->get_Count() : 31;
    for (int32_t i = 0; i < pads; ++i)
    {
        PadObject* pad = r->m_hPadObjects->get_Item(i).Get();
        const int32_t bit = 1 << i;
        const bool hit = pad != nullptr && pad->m_bHit;
        if (!hit)
        {
            // A seek or restart re-arms the pad: its next hit counts again.
            m_iPadsHit &= ~bit;
            continue;
        }
        // A hit pad without a zone has no place for the spark. Its bit stays clear, so it is tried
        // again next frame.
        if ((m_iPadsHit & bit) != 0 || pad->m_hZone == nullptr)
            continue;
        m_iPadsHit |= bit;
        // A second hit while a spark is out ends the first one early. With two pads newly hit in
        // one frame, the higher index keeps its spark.
        if (m_hSpark != nullptr)
            r->ReleasePooledObject(m_hSpark);
        m_hSpark = PrefabPool::TakeTracked(m_hPoolName);
        const Z::Vector3 at = pad->m_hZone->get_transform()->get_position() + Z::Vector3(0.0f, m_fLift, 0.0f);
        m_hSpark->get_transform()->set_position(at);
        r->RegisterPooledObject(i, m_hSpark);
        m_fAge = 0.0f;
        DemoLogF(kHitSparkLogPrefix, "taken pad=%d frame=%d level=%.9g free=%d active=%d at=%.9g,%.9g,%.9g", static_cast<int>(i), static_cast<int>(frame),
                 DemoLogNumber(r->GetLevelTime(false)), static_cast<int>(FreeCount(m_hPoolName)), m_hSpark->get_activeInHierarchy() ? 1 : 0,
                 DemoLogNumber(at.x), DemoLogNumber(at.y), DemoLogNumber(at.z));
    }
    if (m_hSpark == nullptr)
        return;
    // This also runs on the frame of the take, so the age starts at one frame's delta. With a life
    // of 0.25 and frames of 0.1 the ages are 0.1, 0.2 and 0.3, and the spark goes back on the
    // third frame.
    m_fAge += Z::Time::get_deltaTime();
    if (m_fAge > m_fLife)
    {
        const bool released = r->ReleasePooledObject(m_hSpark);
        // The reference is dropped whatever the runner answered; the answer only goes to the log.
        m_hSpark = nullptr;
        DemoLogF(kHitSparkLogPrefix, "returned frame=%d level=%.9g released=%d free=%d", static_cast<int>(frame), DemoLogNumber(r->GetLevelTime(false)),
                 released ? 1 : 0, static_cast<int>(FreeCount(m_hPoolName)));
        return;
    }
    // Where it shows and the camera it is seen through, for the pictures.
    const Z::Vector3 p = m_hSpark->get_transform()->get_position();
    GameCamera* camera = r->GetGameCamera().Get();
    Ref<Z::Transform> view = camera != nullptr ? camera->GetCameraTransform() : nullptr;
    // Without a camera neither of the two lines below is logged, the spark's own place included.
    if (view == nullptr)
        return;
    const Z::Vector3 c = view->get_position(), f = view->get_forward(), u = view->get_up();
    DemoLogF(kHitSparkLogPrefix, "out frame=%d level=%.9g at=%.9g,%.9g,%.9g", static_cast<int>(frame), DemoLogNumber(r->GetLevelTime(false)),
             DemoLogNumber(p.x), DemoLogNumber(p.y), DemoLogNumber(p.z));
    DemoLogF(kHitSparkLogPrefix, "camera frame=%d at=%.9g,%.9g,%.9g forward=%.9g,%.9g,%.9g up=%.9g,%.9g,%.9g", static_cast<int>(frame), DemoLogNumber(c.x),
             DemoLogNumber(c.y), DemoLogNumber(c.z), DemoLogNumber(f.x), DemoLogNumber(f.y), DemoLogNumber(f.z), DemoLogNumber(u.x), DemoLogNumber(u.y),
             DemoLogNumber(u.z));
}
}  // namespace Game

void Game::DemoHitSpark::rt_Describe(rt::ClassBuilder<DemoHitSpark>& b)
{
    // The first four fields are the script's settings; the last three are running state, flagged
    // so that they are not serialized.
    b.Field("runner", &DemoHitSpark::runner)
        .Field("m_hPoolName", &DemoHitSpark::m_hPoolName)
        .Field("m_fLift", &DemoHitSpark::m_fLift)
        .Field("m_fLife", &DemoHitSpark::m_fLife)
        .Field("m_iPadsHit", &DemoHitSpark::m_iPadsHit, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_hSpark", &DemoHitSpark::m_hSpark, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Field("m_fAge", &DemoHitSpark::m_fAge, rt::kFieldPrivate | rt::kFieldNotSerialized)
        .Method<&DemoHitSpark::LateUpdate>("LateUpdate");
}

ZERUZ_REGISTER(Game::DemoHitSpark)
