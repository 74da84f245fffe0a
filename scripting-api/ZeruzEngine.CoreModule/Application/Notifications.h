// The iOS notification handles: managed objects over a native notification
// record, released only by their finalizer through the notification helper.
#pragma once
#include "scripting-api/ZeruzEngine.CoreModule/ApiSupport/ApiSupport.h"

namespace ZeruzEngine::iOS
{
struct NotificationHelper : System::Object
{
    static void DestroyLocal(void* target);
    static void DestroyRemote(void* target);
    ZERUZ_CLASS(NotificationHelper, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.iOS", "NotificationHelper") {}
};

struct LocalNotification : System::Object
{
    void* m_Ptr;

    // The platform's reference date, 2001-01-01 00:00:00 UTC, as ticks.
    static int64_t m_NSReferenceDateTicks;
    static int64_t GetReferenceDateTicks();

    // A handle that never received a record has nothing to release.
    ~LocalNotification() override
    {
        if (m_Ptr != nullptr)
            NotificationHelper::DestroyLocal(m_Ptr);
    }
    ZERUZ_CLASS(LocalNotification, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.iOS", "LocalNotification")
    {
        b.Field("m_Ptr", &LocalNotification::m_Ptr, rt::kFieldPrivate).Finalizer();
    }
};

struct RemoteNotification : System::Object
{
    void* m_Ptr;

    ~RemoteNotification() override
    {
        if (m_Ptr != nullptr)
            NotificationHelper::DestroyRemote(m_Ptr);
    }
    ZERUZ_CLASS(RemoteNotification, System::Object, ZERUZ_CORE_MODULE, "ZeruzEngine.iOS", "RemoteNotification")
    {
        b.Field("m_Ptr", &RemoteNotification::m_Ptr, rt::kFieldPrivate).Finalizer();
    }
};
}  // namespace ZeruzEngine::iOS
