// The notification helper's internal calls: the release of the native
// records behind local and remote notification handles.
#include "Classes/Services/NotificationRecords.h"
#include "Runtime/Scripting/InternalCallRegistration.h"

namespace
{
// Null is ignored.
void DestroyLocal(void* record)
{
    delete static_cast<LocalNotificationRecord*>(record);
}

void DestroyRemote(void* record)
{
    delete static_cast<RemoteNotificationRecord*>(record);
}
}  // namespace

// Filed in the program's internal-call table.
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.iOS.NotificationHelper::DestroyLocal", DestroyLocal)
ZERUZ_REGISTER_INTERNAL_CALL("ZeruzEngine.iOS.NotificationHelper::DestroyRemote", DestroyRemote)
