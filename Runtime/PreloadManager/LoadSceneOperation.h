// Loading a scene: on the loading thread its preload assets, shared assets
// and level file are read; on the main thread the loaded objects are
// integrated, the world is replaced (single loads), the scene's objects are
// awoken and the scene is finished.  Unloading a scene by operation.
#pragma once
#include <vector>
#include <string>

#include "Runtime/PreloadManager/LoadOperation.h"
#include "Runtime/Serialize/AwakeQueues.h"

struct RuntimeScene;

// {build index, perform ms, main-thread ms, time-sliced ms, total ms}.
struct SceneLoadTimes
{
    int buildIndex;
    double performMs;
    double integrateMs;
    double timeSlicedMs;
    double totalMs;
};
typedef void (*SceneLoadTimingCallback)(const SceneLoadTimes& times, const char* sceneName);
void AddSceneLoadTimingCallback(SceneLoadTimingCallback callback);
void RemoveSceneLoadTimingCallback(SceneLoadTimingCallback callback);

class LoadSceneOperation : public LoadOperation
{
public:
    // Takes a reference to the scene.
    LoadSceneOperation(RuntimeScene* scene, const std::string& levelPath, int mode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    bool GetAllowSceneActivation() const override { return m_AllowSceneActivation.load(std::memory_order_relaxed); }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation.store(allow, std::memory_order_relaxed); }
    bool MustCompleteNextFrame() const override { return m_MustCompleteNextFrame; }
    void ReportTimes(double performMs, double integrateMs, double timeSlicedMs, double totalMs) override;
    std::string GetDebugName() const override { return m_LevelPath; }

    RuntimeScene* GetScene() const { return m_Scene; }
    int GetLoadingMode() const { return m_Mode; }

private:
    void AwakeScene();

    RuntimeScene* m_Scene;
    std::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    // Instance IDs of the level file's objects.
    std::vector<int32_t> m_LevelIDs;
    int m_Mode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_ExtraStepDone = false;
    bool m_MustCompleteNextFrame;
};

class UnloadSceneOperation : public PreloadManagerOperation
{
public:
    UnloadSceneOperation(int sceneHandle, int options);
    void IntegrateMainThread() override;

private:
    int m_SceneHandle;
    int m_Options;
};

// Hooks of the modules a scene load calls when they exist: the keyboard
// losing text focus and touch input reset (the shell), the audio module's
// world-replaced notice, the time manager's end-of-level-load reset.
struct SceneLoadModuleHooks
{
    void (*didFinishLoadingLevel)() = nullptr;
    void (*textInputLostFocus)() = nullptr;
    void (*resetTouchInput)() = nullptr;
    void (*audioWorldReplaced)() = nullptr;
    // The engine's after-load steps of a Single or FirstScene load, once the
    // scene's objects are awake.
    void (*postLevelLoadSteps)() = nullptr;
};
void SetSceneLoadModuleHooks(const SceneLoadModuleHooks* hooks);
