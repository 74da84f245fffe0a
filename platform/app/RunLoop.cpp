/*
 * Turns a clock, a task queue ordered by deadline and a list of display links into one loop. Each
 * turn pumps the host's events, runs the tasks already due, then fires the due links; if nothing
 * ran and waiting is allowed, it waits for the nearest deadline and does these steps once more.
 * The mutex guards the task tables, which other threads may touch, while links, tick observers and
 * the event source are used without it and belong to the loop's thread.
 */
#include "platform/app/RunLoop.h"

#include "platform/app/DisplayLink.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace app
{
namespace
{
std::atomic<RunLoop*> g_MainRunLoop{nullptr};
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A real-clock loop waiting on a host's events wakes at least this often, so
// that a task posted from another thread is not held up for long.
constexpr double kMaxHostWait = 0.010;
}

RunLoop* GetMainRunLoop()
{
    return g_MainRunLoop.load(std::memory_order_acquire);
}

void SetMainRunLoop(RunLoop* loop)
{
    g_MainRunLoop.store(loop, std::memory_order_release);
}

RunLoop::RunLoop(Clock& clock) : m_Clock(clock) {}

RunLoop::~RunLoop()
{
    for (DisplayLink* link : m_Links)
        link->m_Loop = nullptr;
    // compare_exchange_strong needs a variable it can overwrite, and it clears the global only
    // when that still points at this loop.
    RunLoop* self = this;
    g_MainRunLoop.compare_exchange_strong(self, nullptr);
}

RunLoop::TaskId RunLoop::PostDelayed(Task task, double delaySeconds)
{
    double now = m_Clock.Now();
    return PostAt(std::move(task), delaySeconds > 0.0 ? now + delaySeconds : now);
}

RunLoop::TaskId RunLoop::PostAt(Task task, double deadline)
{
    TaskId id;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        id = m_NextId++;
        // The map sorts by deadline and then id, so two tasks due at 2.0 with ids 5 and 6 run in
        // that order.
        m_Tasks.emplace(Key{deadline, id}, std::move(task));
        m_Deadlines.emplace(id, deadline);
    }
    m_Wake.notify_one();
    return id;
}

bool RunLoop::Cancel(TaskId id)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An id found here belongs to a task already taken for the current turn; erasing it is what
    // makes RunDueTasks skip that task.
    if (m_Running.erase(id) != 0)
        return true;
    auto it = m_Deadlines.find(id);
    if (it == m_Deadlines.end())
        return false;
    m_Tasks.erase(Key{it->second, id});
    m_Deadlines.erase(it);
    return true;
}

std::size_t RunLoop::PendingTaskCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tasks.size();
}

double RunLoop::NextLinkDeadline() const
{
    double next = kInfinity;
    for (const DisplayLink* link : m_Links)
        next = std::min(next, link->NextDeadline());
    return next;
}

double RunLoop::NextDeadline() const
{
    double next = NextLinkDeadline();
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Tasks.empty())
        next = std::min(next, m_Tasks.begin()->first.deadline);
    return next;
}

bool RunLoop::RunDueTasks(double now)
{
    // Only what is due at the start of the turn runs in it: a task posted by
    // a running task waits for the next turn, as on any run loop.
    std::vector<std::pair<TaskId, Task>> due;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        while (!m_Tasks.empty() && m_Tasks.begin()->first.deadline <= now)
        {
            auto it = m_Tasks.begin();
            TaskId id = it->first.seq;
            due.emplace_back(id, std::move(it->second));
            m_Tasks.erase(it);
            m_Deadlines.erase(id);
            m_Running.insert(id);
        }
    }
    for (auto& [id, task] : due)
    {
        {
            // A task of this turn may cancel a later one of the same turn.
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_Running.erase(id) == 0)
                continue;
        }
        // Called with the mutex released, because the task may itself post or cancel and would
        // otherwise lock it twice.
        task();
    }
    return !due.empty();
}

bool RunLoop::FireDueLinks(double now)
{
    bool fired = false;
    // A tick may add or invalidate links: walk a copy and recheck each.
    std::vector<DisplayLink*> links = m_Links;
    for (DisplayLink* link : links)
    {
        // Compares the pointer only, since a link removed by an earlier tick may already be
        // destroyed.
        if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
            continue;
        if (link->NextDeadline() > now)
            continue;
        link->Fire(now);
        fired = true;
        // A copy, so an observer can add or remove observers without upsetting this walk.
        auto observers = m_TickObservers;
        for (auto& observer : observers)
            observer.second();
    }
    return fired;
}

void RunLoop::Wait(double deadline)
{
    if (m_Clock.IsManual())
    {
        if (deadline != kInfinity)
            m_Clock.AdvanceTo(deadline);
        return;
    }
    double timeout = deadline - m_Clock.Now();
    if (timeout <= 0.0)
        return;
    if (m_EventSource != nullptr)
    {
        m_EventSource->WaitForEvents(std::min(timeout, kMaxHostWait));
        return;
    }
    std::unique_lock<std::mutex> lock(m_Mutex);
    auto ready = [this, deadline] {
        // Tasks at or after the deadline need no wake: while waiting for 5.0, a task posted for
        // 4.9 ends the wait and one for 5.0 does not.
        return m_Quit.load(std::memory_order_acquire) || (!m_Tasks.empty() && m_Tasks.begin()->first.deadline < deadline);
    };
    // An infinite timeout cannot be converted to the clock's integer ticks, so it takes the
    // untimed wait.
    if (deadline == kInfinity)
        m_Wake.wait(lock, ready);
    else
        m_Wake.wait_for(lock, std::chrono::duration<double>(timeout), ready);
}

bool RunLoop::RunOnce(bool mayWait)
{
    if (m_EventSource != nullptr)
        m_EventSource->PumpEvents();
    bool ran = RunDueTasks(m_Clock.Now());
    // The call stands left of the || so that links still fire when a task has already run.
    ran = FireDueLinks(m_Clock.Now()) || ran;
    if (ran || !mayWait || QuitRequested())
        return ran;
    Wait(NextDeadline());
    if (m_EventSource != nullptr)
        m_EventSource->PumpEvents();
    ran = RunDueTasks(m_Clock.Now());
    ran = FireDueLinks(m_Clock.Now()) || ran;
    return ran;
}

bool RunLoop::Run()
{
    while (!QuitRequested())
    {
        bool ran = RunOnce(true);
        // With a manual clock and no deadline left, time could never advance, so the loop gives up
        // instead of spinning.
        if (!ran && m_Clock.IsManual() && !QuitRequested() && NextDeadline() == kInfinity)
            return false;
    }
    return true;
}

void RunLoop::Quit()
{
    {
        // Under the lock, so that a waiter cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Quit.store(true, std::memory_order_release);
    }
    m_Wake.notify_all();
}

RunLoop::ObserverId RunLoop::AddTickObserver(std::function<void()> observer)
{
    ObserverId id = m_NextObserverId++;
    m_TickObservers.emplace_back(id, std::move(observer));
    return id;
}

void RunLoop::RemoveTickObserver(ObserverId id)
{
    m_TickObservers.erase(std::remove_if(m_TickObservers.begin(), m_TickObservers.end(), [id](const auto& o) { return o.first == id; }),
                          m_TickObservers.end());
}

void RunLoop::AddDisplayLink(DisplayLink* link)
{
    if (std::find(m_Links.begin(), m_Links.end(), link) == m_Links.end())
        m_Links.push_back(link);
}

void RunLoop::RemoveDisplayLink(DisplayLink* link)
{
    m_Links.erase(std::remove(m_Links.begin(), m_Links.end(), link), m_Links.end());
}
}
