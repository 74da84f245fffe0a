#include "Runtime/BaseClasses/DelayedCallManager.h"

#include <algorithm>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Threads/ManagedTempMem.h"

RuntimeTypeRecord DelayedCallManager::s_TypeRecord;

namespace
{
const DelayedCallClock* s_Clock = nullptr;

double Read(double (*clock)())
{
    return clock != nullptr ? clock() : 0.0;
}
}

void SetDelayedCallClock(const DelayedCallClock* clock)
{
    s_Clock = clock;
}

DelayedCallManager::DelayedCallManager(MemLabelId label) : GlobalGameManager(label), m_Next(m_Records.end())
{
}

DelayedCallManager::~DelayedCallManager()
{
    // Records left over are freed without running anything.
}

DelayedCallManager* DelayedCallManager::Instance()
{
    Object* manager = GetManagerPtrFromContext(kDelayedCallManager);
    return manager != nullptr && manager->Is<DelayedCallManager>() ? static_cast<DelayedCallManager*>(manager) : nullptr;
}

double DelayedCallManager::TimeForMode(int32_t mode) const
{
    if (s_Clock == nullptr)
        return 0.0;
    const bool fixed = (mode & kRunFixedFrameRate) != 0;
    const bool dynamic = (mode & kRunDynamicFrameRate) != 0;
    if (fixed && dynamic)
        return std::min(Read(s_Clock->fixedTime), Read(s_Clock->frameTime));
    if (fixed)
        return Read(s_Clock->fixedTime);
    if (dynamic)
        return Read(s_Clock->frameTime);
    return Read(s_Clock->currentTime);
}

int64_t DelayedCallManager::FrameCount() const
{
    return s_Clock != nullptr && s_Clock->frameCount != nullptr ? s_Clock->frameCount() : 0;
}

void DelayedCallManager::Schedule(Callback call, int32_t objectID, void* userData, CleanupFunction cleanup, int32_t mode, float delay, float repeatRate)
{
    Record r;
    r.dueTime = TimeForMode(mode) + static_cast<double>(delay);
    r.earliestFrame = (mode & kWaitForNextFrame) != 0 ? FrameCount() + 1 : -1;
    r.repeatRate = repeatRate;
    r.repeats = repeatRate != 0.0f;
    r.userData = userData;
    r.call = call;
    r.cleanup = cleanup;
    r.objectID = objectID;
    r.mode = mode;
    r.timeStamp = m_PassCounter;
    // multiset inserts equal keys after the existing ones.
    m_Records.insert(r);
}

DelayedCallManager::Records::iterator DelayedCallManager::Remove(Records::iterator it)
{
    if (m_Next == it)
        ++m_Next;
    return m_Records.erase(it);
}

void DelayedCallManager::Update(int32_t mask)
{
    // Scratch memory of the managed calls the pass makes lasts for the pass.
    ManagedTempMemScope scratch;
    const double now = TimeForMode(mask);
    const int64_t frame = FrameCount();
    ++m_PassCounter;
    Records::iterator it = m_Records.begin();
    while (it != m_Records.end() && it->dueTime <= now)
    {
        m_Next = it;
        ++m_Next;
        if ((it->mode & mask) == 0 || it->timeStamp == m_PassCounter || it->earliestFrame > frame)
        {
            it = m_Next;
            continue;
        }
        Object* object = Object::IDToPointer(it->objectID);
        Record record = *it;
        if (object == nullptr)
        {
            Remove(it);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        else if (record.repeats)
        {
            Record copy = record;
            copy.dueTime += copy.repeatRate;
            if ((copy.mode & kWaitForNextFrame) != 0)
                copy.earliestFrame = frame + 1;
            m_Records.insert(copy);
            Remove(it);
            record.call(object, record.userData);
        }
        else
        {
            Remove(it);
            if (record.call(object, record.userData) == 1 && record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        it = m_Next;
    }
    m_Next = m_Records.end();
}

void DelayedCallManager::Cancel(int32_t objectID, Callback call, ShouldCancel predicate, void* predicateData)
{
    for (Records::iterator it = m_Records.begin(); it != m_Records.end();)
    {
        if (it->objectID == objectID && it->call == call && (predicate == nullptr || predicate(it->userData, predicateData)))
        {
            const Record record = *it;
            it = Remove(it);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        else
            ++it;
    }
}

void DelayedCallManager::CancelEither(int32_t objectID, Callback a, Callback b)
{
    for (Records::iterator it = m_Records.begin(); it != m_Records.end();)
    {
        if (it->objectID == objectID && (it->call == a || it->call == b))
        {
            const Record record = *it;
            it = Remove(it);
            if (record.cleanup != nullptr)
                record.cleanup(record.userData);
        }
        else
            ++it;
    }
}

bool DelayedCallManager::HasCall(int32_t objectID, Callback call, ShouldCancel predicate, void* predicateData) const
{
    for (const Record& r : m_Records)
        if (r.objectID == objectID && r.call == call && (predicate == nullptr || predicate(r.userData, predicateData)))
            return true;
    return false;
}

void DelayedCallManager::RemoveAllCalls()
{
    while (!m_Records.empty())
    {
        const Record record = *m_Records.begin();
        if ((record.mode & kRunOnClearAll) != 0)
            if (Object* object = Object::IDToPointer(record.objectID))
                record.call(object, record.userData);
        // The call may have changed the set: remove the record it ran for if it is
        // still there; one the call cancelled has had its cleanup already.
        bool removed = false;
        for (Records::iterator it = m_Records.begin(); it != m_Records.end() && !(record < *it); ++it)
            if (it->call == record.call && it->userData == record.userData && it->objectID == record.objectID && it->timeStamp == record.timeStamp)
            {
                Remove(it);
                removed = true;
                break;
            }
        if (removed && record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
}

void DelayedCallManager::CleanupBeforeDestroy()
{
    RemoveAllCalls();
    GlobalGameManager::CleanupBeforeDestroy();
}

void RegisterDelayedCallManagerClass()
{
    RegisterObjectClass(&DelayedCallManager::s_TypeRecord, {"DelayedCallManager", "", 98, TypeOf<GlobalGameManager>(), false, false},
        &ProduceObjectOfClass<DelayedCallManager>, sizeof(DelayedCallManager), "Core");
}
