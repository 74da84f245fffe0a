// The registry of every live video playback: it chooses the back end for a
// new source, keeps the playbacks in lists, updates the self-updated ones
// each frame and releases them.  Platform playbacks are destroyed at once
// on release.  Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "Modules/Video/Public/VideoPlaybackFactory.h"
#include "Runtime/Threads/Semaphore.h"

class JobBatcher;
class VideoClipPlayback;
class VideoPlayback;

// Released playbacks whose release job runs on a worker: the job hands the
// playback back here when it is done, and the main thread destroys it in a
// later Update, so no job still using it outlives it.
class PendingPlaybackDestruction
{
public:
    // Main thread, before the release job is scheduled.
    void AddPending();
    // The release job's last step, any thread.
    void OnReleaseJobDone(VideoPlayback* playback);
    // Main thread: destroys every playback whose release job finished;
    // true when none is outstanding.
    bool DestroyReady();
    // Main thread: frees the record at once when no release job is
    // outstanding; otherwise the last job to finish posts the rest of the
    // work (destroying its playbacks, freeing the record) to the main thread.
    static void Destroy(PendingPlaybackDestruction* pending);
    int32_t GetOutstanding();

private:
    static void FinishOrphaned(void* pending);
    // With the lock held.
    void DestroyReadyLocked();

    std::vector<VideoPlayback*> m_Ready;
    int32_t m_Outstanding = 0;
    bool m_Orphaned = false;
    SimpleLock m_Lock;
};

class VideoPlaybackMgr
{
public:
    VideoPlaybackMgr();
    virtual ~VideoPlaybackMgr();
    VideoPlayback* CreatePlayback(const std::string& path, const std::string& assetPath, uint64_t offset, uint64_t size, int containerKind,
        bool gpuConversion, bool splitAlpha, const VideoPlaybackCallbacks& callbacks);
    VideoPlayback* CreateUrlPlayback(const std::string& url, int containerKind, bool gpuConversion, const VideoPlaybackCallbacks& callbacks);
    void ReleasePlayback(VideoPlayback* playback);
    void Update();

    // The clip playback that most deserves decode work now, null when none
    // has any; records the pick in the history when several exist.
    VideoClipPlayback* PickPlaybackToService();
    // Turns the playback's pending seek, rewind, one-shot job and free frames
    // into jobs chained after its last one.
    void ServicePlayback(VideoClipPlayback* playback, JobBatcher& batch);

    size_t GetNativePlaybackCount() const { return m_NativePlaybacks.size(); }
    size_t GetClipPlaybackCount() const { return m_ClipPlaybacks.size(); }
    size_t GetPickHistorySize() const { return m_PickHistory.size(); }
    uint32_t GetFramePoolSize() const { return m_FramePoolSize; }
    PendingPlaybackDestruction& GetPendingDestruction() { return *m_PendingDestruction; }

private:
    struct ReleaseRecord;
    static void ScheduleReleaseJob(void* record);
    static void ReleaseJob(void* record);

    std::vector<VideoClipPlayback*> m_ClipPlaybacks;
    std::vector<VideoClipPlayback*> m_PickHistory;
    std::vector<VideoPlayback*> m_NativePlaybacks;
    std::vector<VideoPlayback*> m_SelfUpdated;
    uint32_t m_FramePoolSize = 16;
    PendingPlaybackDestruction* m_PendingDestruction;
};

// Installs the manager as the process's playback back end (made on first
// use, destroyed by DestroyVideoPlaybackMgr).
void InstallPlatformVideoBackend();
VideoPlaybackMgr* GetVideoPlaybackMgrIfExists();
