// Work posted to the main thread's synchronization context (from another
// thread, or by a script during the frame) runs in the frame's delayed-tasks
// step: after the behaviours' Update, before their LateUpdate, in the order
// it was posted.
#include <gtest/gtest.h>

#include <thread>

#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "platform/managed/ManagedRuntime.h"
#include "scripting-api/ZeruzEngine.CoreModule/Application/SynchronizationContext.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"

namespace behaviourtest
{
namespace
{
void RecordTask(rt::Ref<System::Object> state)
{
    Record("task" + std::to_string(rt::Unbox<int32_t>(state.GetObject())));
}

ZeruzEngine::ZeruzSynchronizationContext* MainContext()
{
    return dynamic_cast<ZeruzEngine::ZeruzSynchronizationContext*>(System::Threading::SynchronizationContext::get_Current().Get());
}

class DelayedTasksStep : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetWorld();
        Frame();
        ClearEvents();
    }
    void TearDown() override
    {
        ClearActions();
        ResetWorld();
    }
};

TEST_F(DelayedTasksStep, PostedWorkRunsBetweenUpdateAndLateUpdateInPostingOrder)
{
    ASSERT_NE(GetCoreScriptingClasses().ZeruzSynchronizationContext_ExecuteTasks, nullptr);
    ZeruzEngine::ZeruzSynchronizationContext* context = MainContext();
    ASSERT_NE(context, nullptr) << "the scripting manager installs the main thread's context";
    AddScript(*MakeGameObject("A"), ClassOf<Recorder>());
    Frame();
    ClearEvents();

    rt::Ref<System::Threading::SendOrPostCallback> task = System::Threading::SendOrPostCallback::Bind<&RecordTask>();
    std::thread poster([context, task] {
        RuntimeAttachThread(RuntimeGetDomain());
        context->Post(task, rt::Box<int32_t>(1));
        context->Post(task, rt::Box<int32_t>(2));
    });
    poster.join();
    // A script's own post during Update runs in the same frame's step.
    SetAction("A.Update", [context, task](MonoBehaviour&) { context->Post(task, rt::Box<int32_t>(3)); });
    Frame();
    EXPECT_EQ(Joined(), "A.FixedUpdate A.Update task1 task2 task3 A.LateUpdate --");
    EXPECT_FALSE(context->HasPendingTasks());

    // Nothing posted: the next frame runs no task.
    ClearActions();
    ClearEvents();
    Frame();
    EXPECT_EQ(Joined(), "A.FixedUpdate A.Update A.LateUpdate --");
}
}  // namespace
}  // namespace behaviourtest
