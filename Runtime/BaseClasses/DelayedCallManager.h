// Native calls run for an object later: after a delay, repeatedly at a fixed
// rate, not before the next frame, and only in the kinds of pass the caller
// allows.  A call is bound to its object by instance ID; when the object is
// gone at the due time the call is dropped and only its cleanup runs.
// Main thread only; nothing locks.
#pragma once
#include <cstdint>
#include <set>

#include "Runtime/BaseClasses/GameManager.h"

enum DelayedCallMode : int32_t
{
    kRunFixedFrameRate = 0x01,
    kRunDynamicFrameRate = 0x02,
    kRunStartupFrame = 0x04,
    kWaitForNextFrame = 0x08,
    kAfterLoadingCompleted = 0x10,
    kEndOfFrame = 0x20,
    kRunOnClearAll = 0x40,
};

// The clocks the due times count on; the player installs the time manager's.
struct DelayedCallClock
{
    double (*fixedTime)() = nullptr;
    double (*frameTime)() = nullptr;
    double (*currentTime)() = nullptr;
    int64_t (*frameCount)() = nullptr;
};
void SetDelayedCallClock(const DelayedCallClock* clock);

class DelayedCallManager : public GlobalGameManager
{
    ZERUZ_OBJECT_TYPE(DelayedCallManager)
public:
    typedef int (*Callback)(Object* object, void* userData);
    typedef void (*CleanupFunction)(void* userData);
    typedef bool (*ShouldCancel)(void* userData, void* cancelData);

    explicit DelayedCallManager(MemLabelId label);
    ~DelayedCallManager() override;

    // The manager in slot 8 of the manager table, or null.
    static DelayedCallManager* Instance();

    void Schedule(Callback call, int32_t objectID, void* userData, CleanupFunction cleanup, int32_t mode, float delay, float repeatRate);
    void Update(int32_t mask);
    void Cancel(int32_t objectID, Callback call, ShouldCancel predicate, void* predicateData);
    void CancelEither(int32_t objectID, Callback a, Callback b);
    bool HasCall(int32_t objectID, Callback call, ShouldCancel predicate, void* predicateData) const;
    // Runs the calls marked to run on clearing (for live objects), then every cleanup.
    void RemoveAllCalls();
    void CleanupBeforeDestroy() override;

    size_t GetRecordCount() const { return m_Records.size(); }

private:
    struct Record
    {
        double dueTime;
        int64_t earliestFrame;
        float repeatRate;
        bool repeats;
        void* userData;
        Callback call;
        CleanupFunction cleanup;
        int32_t objectID;
        int32_t mode;
        int32_t timeStamp;
        bool operator<(const Record& other) const { return dueTime < other.dueTime; }
    };
    typedef std::multiset<Record> Records;

    double TimeForMode(int32_t mode) const;
    int64_t FrameCount() const;
    // Every removal steps the pass's cursor past the removed record first.
    Records::iterator Remove(Records::iterator it);

    Records m_Records;
    Records::iterator m_Next;
    int32_t m_PassCounter = 0;
};

void RegisterDelayedCallManagerClass();
