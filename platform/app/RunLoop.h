// The main run loop: immediate and delayed tasks, cancellation, the display
// links that pace frames, and the host's event pump.  Tasks run on the thread
// that runs the loop; Post and PostDelayed may be called from any thread.
#pragma once
#include "platform/app/Clock.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace app
{
class DisplayLink;

// What a host plugs into the run loop: its events are pumped once per turn,
// and a real-clock loop with nothing due waits here (woken by host events).
class EventSource
{
public:
    virtual ~EventSource() = default;
    virtual void PumpEvents() = 0;
    virtual void WaitForEvents(double seconds) = 0;
};

class RunLoop
{
public:
    using Task = std::function<void()>;
    using TaskId = std::uint64_t;

    explicit RunLoop(Clock& clock = app::GetClock());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& GetClock() const { return m_Clock; }

    // Runs the task on a later turn, after tasks posted before it.
    TaskId Post(Task task) { return PostAt(std::move(task), m_Clock.Now()); }
    // Runs the task on the first turn at or after now + delay (a negative or
    // zero delay is the same as Post).
    TaskId PostDelayed(Task task, double delaySeconds);
    // Runs the task on the first turn at or after the absolute deadline.
    TaskId PostAt(Task task, double deadline);
    // Drops a task that has not run yet; false when it already ran, was
    // cancelled or never existed.
    bool Cancel(TaskId id);

    // One turn: pump the host's events, run the tasks due now, then fire the
    // display links that are due.  When nothing was due and mayWait is set,
    // wait for the next deadline first (a manual clock jumps there) and then
    // run what became due.  Returns whether anything ran.
    bool RunOnce(bool mayWait = false);

    // Turns until Quit.  Returns true after Quit, false when the clock is
    // manual and nothing is left that could ever run (an idle virtual world).
    bool Run();
    void Quit();
    bool QuitRequested() const { return m_Quit.load(std::memory_order_acquire); }

    // Earliest deadline of a pending task or an active display link;
    // +infinity when there is none.
    double NextDeadline() const;
    std::size_t PendingTaskCount() const;

    void SetEventSource(EventSource* source) { m_EventSource = source; }

    // Called after every display-link tick of this loop, in order of adding.
    using ObserverId = std::uint64_t;
    ObserverId AddTickObserver(std::function<void()> observer);
    void RemoveTickObserver(ObserverId id);
    // The timestamp and period of the display-link tick the observers are
    // hearing (kept by the loop: the tick may have invalidated its link).
    double TickTimestamp() const { return m_TickTimestamp; }
    double TickDuration() const { return m_TickDuration; }

private:
    friend class DisplayLink;
    void AddDisplayLink(DisplayLink* link);
    void RemoveDisplayLink(DisplayLink* link);
    double NextLinkDeadline() const;
    bool FireDueLinks(double now);
    bool RunDueTasks(double now);
    void Wait(double deadline);

    struct Key
    {
        double deadline;
        TaskId seq;
        bool operator<(const Key& o) const { return deadline < o.deadline || (deadline == o.deadline && seq < o.seq); }
    };

    Clock& m_Clock;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::map<Key, Task> m_Tasks;
    std::unordered_map<TaskId, double> m_Deadlines;
    std::unordered_set<TaskId> m_Running;  // taken for this turn, not yet run
    TaskId m_NextId = 1;
    std::atomic<bool> m_Quit{false};
    std::vector<DisplayLink*> m_Links;
    std::vector<std::pair<ObserverId, std::function<void()>>> m_TickObservers;
    ObserverId m_NextObserverId = 1;
    EventSource* m_EventSource = nullptr;
    double m_TickTimestamp = 0.0;
    double m_TickDuration = 0.0;
};

// The run loop of the application (set by the application object while it
// runs); null outside it.
RunLoop* GetMainRunLoop();
void SetMainRunLoop(RunLoop* loop);
}
