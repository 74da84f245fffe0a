#include "scripting-api/ZeruzEngine.CoreModule/Application/Notifications.h"

#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/DateValues.h"

namespace ZeruzEngine::iOS
{
namespace
{
typedef void DestroyFn(void*);
}  // namespace

void NotificationHelper::DestroyLocal(void* target)
{
    ZERUZ_INTERNAL_CALL(DestroyFn, "ZeruzEngine.iOS.NotificationHelper::DestroyLocal(System.IntPtr)")(target);
}

void NotificationHelper::DestroyRemote(void* target)
{
    ZERUZ_INTERNAL_CALL(DestroyFn, "ZeruzEngine.iOS.NotificationHelper::DestroyRemote(System.IntPtr)")(target);
}

int64_t LocalNotification::m_NSReferenceDateTicks =
    Api::DateTimeTicks(Api::MakeDateTime(2001, 1, 1, 0, 0, 0, Api::DateTimeKind::Utc));

int64_t LocalNotification::GetReferenceDateTicks()
{
    return m_NSReferenceDateTicks;
}
}  // namespace ZeruzEngine::iOS

ZERUZ_REGISTER(ZeruzEngine::iOS::NotificationHelper)
ZERUZ_REGISTER(ZeruzEngine::iOS::LocalNotification)
ZERUZ_REGISTER(ZeruzEngine::iOS::RemoteNotification)
