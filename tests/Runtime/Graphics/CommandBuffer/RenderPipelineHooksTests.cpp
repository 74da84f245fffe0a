// The custom pipeline's hooks with no usable pipeline asset, and the render
// context's camera queries inside and outside the pipeline's call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/CommandBuffer/RenderPipelineHooks.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Misc/ProjectSettings/ProjectSettings.h"
#include "Runtime/Utilities/LogMessageOnce.h"
#include "tests/Runtime/Utilities/LogCapture.h"

namespace pipelinehooks
{
// Counts entries whose whole message equals the text; a longer message that merely contains it
// does not count.
size_t CountLogged(const std::string& text)
{
    size_t n = 0;
    for (const CapturedLog& e : LogCapture::Entries())
        n += e.message == text;
    return n;
}

TEST(RenderPipelineDefaultMaterials, MethodNamesOfTheKinds)
{
    // The position in this array is the kind's number, so the order matters as much as the names.
    // The kinds just outside, -1 and 8, must give null.
    const char* const expected[] = {
        "GetDefaultMaterial",   "GetDefaultParticleMaterial",   "GetDefaultLineMaterial",            "GetDefaultTerrainMaterial",
        "GetDefaultUIMaterial", "GetDefaultUIOverdrawMaterial", "GetDefaultUIETC1SupportedMaterial", "GetDefault2DMaterial",
    };
    for (int kind = 0; kind < 8; ++kind)
    {
        ASSERT_NE(GetDefaultMaterialMethodName(kind), nullptr) << kind;
        EXPECT_EQ(std::string(GetDefaultMaterialMethodName(kind)), expected[kind]);
    }
    EXPECT_EQ(GetDefaultMaterialMethodName(-1), nullptr);
    EXPECT_EQ(GetDefaultMaterialMethodName(8), nullptr);
}

TEST(RenderPipelineDefaultMaterials, AssetThatIsNoScriptObjectAnswersNull)
{
    Object* o = Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemBaseObject, kCreateObjectDefault);
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(o);
    ASSERT_NE(settings, nullptr);
    SetManagerPtrInContext(kGraphicsSettings, settings);
    // Covers no asset at all, an object that exists but is not a script object (the settings
    // themselves), and an id that the test gives to nothing. The kinds run one past either end of
    // the valid range.
    for (int32_t pipeline : {0, settings->GetInstanceID(), 987654})
    {
        SCOPED_TRACE(pipeline);
        settings->m_CustomRenderPipeline.m_InstanceID = pipeline;
        EXPECT_FALSE(IsScriptableRenderPipelineActive());
        EXPECT_EQ(GetRenderPipelineScriptObject(), nullptr);
        for (int kind = -1; kind <= 8; ++kind)
            EXPECT_EQ(GetDefaultMaterialFromPipeline(kind), nullptr) << kind;
    }
    // The slot is emptied before the object is destroyed, and the last check then asks with no
    // settings installed.
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    DestroySingleObject(settings);
    EXPECT_EQ(GetDefaultMaterialFromPipeline(0), nullptr);
}

struct LoopRun
{
    // Starts at -1 so that a loop that never ran can be told from one that saw zero cameras.
    int count = -1;
    std::vector<Camera*> cameras;
    std::vector<Camera*> rendered;
    int runs = 0;
};
// The loop function receives no user pointer, so it shares its results with the tests through this
// static, which SetUp resets.
LoopRun& PipelineRun()
{
    static LoopRun s_Run;
    return s_Run;
}
void RenderCameraForTest(Camera& camera, void* value)
{
    // The value is the third argument the tests give to RenderCameras, passed through to each
    // call.
    static_cast<LoopRun*>(value)->rendered.push_back(&camera);
}
// The script side of a pipeline: asks for every camera, one past the end
// twice, and renders each.
void PipelineLoopForTest(ScriptingObjectPtr, ScriptableRenderContext* context)
{
    LoopRun& run = PipelineRun();
    ++run.runs;
    run.count = context->GetNumberOfCameras();
    // The bound is inclusive on purpose: with two cameras it asks for 0, 1 and 2, and the last
    // answer is stored as null. The list is not cleared between runs, so a second run also goes
    // over the entries of the first.
    for (int i = 0; i <= run.count; ++i)
        run.cameras.push_back(context->GetCamera(i));
    context->GetCamera(run.count);
    for (Camera* camera : run.cameras)
        if (camera != nullptr)
            context->RenderOneCamera(*camera);
}

class RenderContextCameras : public testing::Test
{
protected:
    void SetUp() override
    {
        // Messages that are logged once are remembered across tests; without this, a message
        // already seen in an earlier test would be missing here.
        ClearLogMessageOnceCache();
        PipelineRun() = LoopRun();
        for (int i = 0; i < 2; ++i)
            m_Cameras.push_back(static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), TypeOf<Camera>(), 0, kMemBaseObject, kCreateObjectDefault)));
    }
    void TearDown() override
    {
        // The invoker is global and would otherwise still be set for the next test.
        SetRenderPipelineLoopInvoker(nullptr);
        for (Camera* camera : m_Cameras)
            DestroySingleObject(camera);
    }
    std::vector<Camera*> m_Cameras;
};

TEST_F(RenderContextCameras, OutsideTheCallThereAreNoCameras)
{
    ScriptableRenderContext context;
    LogCapture log;
    EXPECT_EQ(context.GetNumberOfCameras(), 0);
    EXPECT_EQ(context.GetCamera(0), nullptr);
    EXPECT_EQ(context.GetNumberOfCameras(), 0);
    // All three queries above fail in the same way, yet one entry is expected, and the total below
    // rules out any other message.
    EXPECT_EQ(CountLogged("Trying to access invalid active cameras pointer"), 1u);
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
}

TEST_F(RenderContextCameras, WithoutTheScriptSideNothingRuns)
{
    ScriptableRenderContext context;
    LoopRun& run = PipelineRun();
    // Relies on no invoker being set: then neither the loop nor the render callback is called.
    context.RenderCameras(m_Cameras, &RenderCameraForTest, &run);
    EXPECT_EQ(run.runs, 0);
    EXPECT_TRUE(run.rendered.empty());
}

TEST_F(RenderContextCameras, DuringTheCallTheListIsReadableAndBoundsLogOnce)
{
    SetRenderPipelineLoopInvoker(&PipelineLoopForTest);
    ScriptableRenderContext context;
    LoopRun& run = PipelineRun();
    LogCapture log;
    context.RenderCameras(m_Cameras, &RenderCameraForTest, &run);
    ASSERT_EQ(run.runs, 1);
    EXPECT_EQ(run.count, 2);
    ASSERT_EQ(run.cameras.size(), 3u);
    EXPECT_EQ(run.cameras[0], m_Cameras[0]);
    EXPECT_EQ(run.cameras[1], m_Cameras[1]);
    EXPECT_EQ(run.cameras[2], nullptr);
    // Equality of the vectors checks the order too, and shows that the null third entry was
    // skipped.
    EXPECT_EQ(run.rendered, m_Cameras);
    EXPECT_EQ(CountLogged("Index 2 is out of bounds"), 1u);
    // The next frame's same request is not logged again.
    context.RenderCameras(m_Cameras, &RenderCameraForTest, &run);
    // Two runs with two out-of-range requests each still add up to one message.
    EXPECT_EQ(CountLogged("Index 2 is out of bounds"), 1u);
    EXPECT_EQ(LogCapture::Entries().size(), 1u);
    // After the call the list is gone again.
    EXPECT_EQ(context.GetNumberOfCameras(), 0);
}

TEST(RenderContextLifetime, WithoutItsShaderTheSharedMaterialStaysNull)
{
    // The material is shared between contexts, so one left by an earlier test is dropped first.
    ScriptableRenderContext::ForgetCopyWithDepthMaterial();
    // Capturing starts before the context is built, so a message from construction counts as well
    // as one from the query.
    LogCapture log;
    ScriptableRenderContext context;
    EXPECT_EQ(ScriptableRenderContext::GetCopyWithDepthMaterial(), nullptr);
    EXPECT_EQ(CountLogged("Unable to use Blit. Shader is not yet initialized!"), 1u);
}

TEST(RenderContextLifetime, RetainedBufferOutlivesItsOtherOwner)
{
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create();
    buffer->SetName("Kept by the context");
    {
        ScriptableRenderContext context;
        context.RetainCommandBuffer(buffer);
        // The context holds its own reference by now, so the name can still be read after this.
        // Once the inner scope ends, the pointer is dead.
        buffer->Release();
        EXPECT_EQ(std::string(buffer->GetName()), "Kept by the context");
    }
    // The context took the last reference with it (checked by the leak and
    // use-after-free checkers of the sanitised build).
}
}  // namespace pipelinehooks
