// No sound in real time: a mixer thread paced by the monotonic clock.
#include "platform/audiokit/output/Output.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace audiokit
{
namespace
{
class NullOutput final : public Output
{
public:
    ~NullOutput() override { Stop(); }

    FMOD_RESULT Start(const OutputSettings& settings, MixSource* mixer) override
    {
        m_Settings = settings;
        m_Mixer = mixer;
        // Cleared before the thread exists, so no lock is needed, and a stopped output can start
        // again.
        m_Stop = false;
        try
        {
            m_Thread = std::thread([this] { Run(); });
        }
        catch (...)
        {
            return FMOD_ERR_THREAD;
        }
        return FMOD_OK;
    }

    // Joins the mixer thread, so it must be called from another thread. Once it returns the mixer
    // is no longer used.
    void Stop() override
    {
        if (!m_Thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> guard(m_Mutex);
            m_Stop = true;
        }
        m_Wake.notify_all();
        m_Thread.join();
    }

private:
    void Run()
    {
        pthread_setname_np(pthread_self(), "AudioKitMixer");
        std::vector<float> block(static_cast<size_t>(m_Settings.blockLength) * m_Settings.channels);
        // 1024 frames at 48000 Hz give 21333333 ns, about 21.3 ms a block.
        const auto period = std::chrono::nanoseconds(static_cast<int64_t>(1e9 * m_Settings.blockLength / m_Settings.rate));
        auto next = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> guard(m_Mutex);
        while (!m_Stop)
        {
            // Mixing runs unlocked so that Stop can set the flag meanwhile; it then waits for the
            // current block at most.
            guard.unlock();
            m_Mixer->MixBlock(block.data());
            guard.lock();
            // Counting from the last deadline, not from now, keeps mixing time from adding drift.
            // A lag of up to 20 periods is made up by blocks without a wait between them.
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next < now - 20 * period)
                next = now; // far behind (the process was stopped): do not race to catch up
            m_Wake.wait_until(guard, next, [this] { return m_Stop; });
        }
    }

    OutputSettings m_Settings;
    MixSource* m_Mixer = nullptr;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    bool m_Stop = false;
};
}

std::unique_ptr<Output> CreateNullOutput() { return std::make_unique<NullOutput>(); }
}
