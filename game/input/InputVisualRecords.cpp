/*
 * Finds the input visuals' tuning records on one prefab and supplies the scene toolbox they work
 * with. The record lookups share one template and search anew on each call.
 */
#include "game/input/InputVisualRecords.h"

#include "game/scene/SceneUtil.h"
#include "game/services/ObjectFactory.h"
#include "game/services/Services.h"
#include "scripting-api/ZeruzEngine.CoreModule/Objects/GameObject.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Material.h"
#include "scripting-api/ZeruzEngine.CoreModule/Resources/Resources.h"

namespace Game
{
namespace Z = ZeruzEngine;

namespace InputVisualContent
{
// The name passed must be that of T, as the component is found by name and then cast.
template <class T>
Ref<T> Find(const char* component)
{
    return Z::Api::Cast<T>(SceneUtil::GetPrefabComponent(rt::NewString(kTunablesPrefab), rt::NewString(component)).Get());
}
Ref<InputTunables> FindInputTunables() { return Find<InputTunables>("InputTunables"); }
Ref<RingSettings> FindRingSettings() { return Find<RingSettings>("RingSettings"); }
Ref<TouchUiTunables> FindTouchUiTunables() { return Find<TouchUiTunables>("TouchUiTunables"); }

// The factory is asked on each call, so one started later takes over from the fallback, which is
// made once and kept.
Ref<SceneUtil> SceneTools()
{
    static Ref<SceneUtil> s_hOwn;
    if (Services::m_hObjectFactory != nullptr)
        if (Ref<SceneUtil> u = Services::m_hObjectFactory->GetSceneUtil())
            return u;
    if (s_hOwn == nullptr)
        s_hOwn = rt::New<SceneUtil>();
    return s_hOwn;
}
}  // namespace InputVisualContent
}  // namespace Game

ZERUZ_REGISTER(Game::ReticleFrameSet)
ZERUZ_REGISTER(Game::ReticleClip)
ZERUZ_REGISTER(Game::RingClip)
ZERUZ_REGISTER(Game::InputTunables)
ZERUZ_REGISTER(Game::RingSettings)
ZERUZ_REGISTER(Game::TouchUiTunables)
