// Command buffers made, named, recorded into and attached to a camera from
// scripts, over the engine's buffers and camera event lists; the script
// blits' argument checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Export/BindingFrame.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferEventLists.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Misc/GameObjectUtility/GameObjectUtility.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Camera.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/CommandBuffer.h"
#include "scripting-api/ZeruzEngine.CoreModule/Rendering/Graphics.h"
#include "tests/Runtime/Mono/Behaviour/BehaviourScripts.h"
#include "tests/scripting-api/ZeruzEngine.CoreModule/ThrownException.h"

namespace
{
namespace Z = ZeruzEngine;
using apitest::Thrown;
using rt::Ref;

// The parameter an ArgumentNullException names, "(none)" when nothing or
// something else was raised.
template<class F>
std::string NullParameter(F&& f)
{
    // The order of the handlers matters: C++ tries them top down, so with the System::Exception
    // one first an ArgumentException would be swallowed and its parameter name lost.
    try
    {
        f();
    }
    catch (System::ArgumentException* e)
    {
        // An argument exception that carries no parameter name gives an empty string, which stays
        // distinct from the "(none)" returned below.
        return e->m_paramName.Get() ? rt::ToUtf8(e->m_paramName.Get()) : std::string();
    }
    catch (System::Exception*)
    {
    }
    // Reached both when f returned normally and when another kind of exception was swallowed, so a
    // test that must tell those apart also asks Thrown for the exception's type.
    return "(none)";
}

// Fixture for tests that drive the managed command buffer and then look at the engine object
// behind it. The registration of the internal calls comes first in SetUp, before a test makes its
// first managed object.
class CommandBufferApi : public testing::Test
{
protected:
    void SetUp() override
    {
        RegisterAllInternalCalls();
        behaviourtest::ResetWorld();
        // The class list installs them too; the test does not rely on it.
        InstallCameraCommandBufferHooks();
    }
    void TearDown() override { behaviourtest::ResetWorld(); }
    // Gives a borrowed pointer and takes no reference. It reads m_Ptr, which Release sets to null,
    // so a test that wants to look at the engine buffer after a release must fetch the pointer
    // beforehand.
    static RenderingCommandBuffer* Native(const Ref<Z::Rendering::CommandBuffer>& buffer)
    {
        return static_cast<RenderingCommandBuffer*>(buffer->m_Ptr);
    }
};

TEST_F(CommandBufferApi, NamedBufferRecordsTheClearItWasAskedFor)
{
    Ref<Z::Rendering::CommandBuffer> buffer = rt::New<Z::Rendering::CommandBuffer>();
    RenderingCommandBuffer* native = Native(buffer);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(std::string(native->GetName()), "Unnamed command buffer");
    buffer->set_name(rt::NewString("Outline"));
    EXPECT_EQ(std::string(native->GetName()), "Outline");

    buffer->ClearRenderTarget(true, false, Z::Color{0.25f, 0.5f, 0.75f, 1.0f}, 0.5f);
    // A stream entry is a 4-byte kind followed directly by the record, so one clear takes 4 +
    // sizeof(record) bytes. The exact size also proves that renaming the buffer recorded nothing.
    ASSERT_EQ(native->GetStreamSize(), 4u + sizeof(rcmd::ClearRenderTarget));
    uint32_t kind;
    // Copied out with memcpy because the stream is plain bytes; reading through a cast pointer
    // would depend on alignment and aliasing.
    std::memcpy(&kind, native->GetStreamData(), sizeof kind);
    EXPECT_EQ(kind, uint32_t(kRenderCommandClearRenderTarget));
    rcmd::ClearRenderTarget record;
    std::memcpy(&record, native->GetStreamData() + 4, sizeof record);
    // Clearing depth contributes 6 and clearing colour contributes 1. With depth on and colour off
    // the flags are 6 + 0 = 6, although a colour was passed, and that colour is still stored in
    // the record.
    EXPECT_EQ(record.flags, 6);
    EXPECT_FLOAT_EQ(record.depth, 0.5f);
    EXPECT_FLOAT_EQ(record.color[1], 0.5f);

    EXPECT_EQ(Thrown([&] { buffer->Release(); }), "");  // one release is fine
    // The cleared handle is what makes the later calls on this wrapper fail with an exception
    // instead of reaching a freed buffer.
    EXPECT_EQ(buffer->m_Ptr, nullptr);
    // A second one reaches the engine without a buffer.
    EXPECT_EQ(NullParameter([&] { buffer->Dispose(); }), "_zeruz_self");
    EXPECT_EQ(NullParameter([&] { buffer->Release(); }), "_zeruz_self");
    // Thrown runs the call once for the exception's type, and the next line runs it again for the
    // parameter name; repeating it is harmless as the handle stays null.
    EXPECT_EQ(Thrown([&] { buffer->set_name(rt::NewString("late")); }), "ArgumentNullException");
    EXPECT_EQ(NullParameter([&] { buffer->set_name(rt::NewString("late")); }), "_zeruz_self");
    EXPECT_EQ(Thrown([&] { buffer->ClearRenderTarget(true, true, Z::Color{0, 0, 0, 0}); }), "ArgumentNullException");
}

// The three-argument clear records the flags of its two switches and a
// depth of exactly 1.
TEST_F(CommandBufferApi, ShortClearRecordsItsFlagsWithDepthOne)
{
    struct Case
    {
        bool depth, colour;
        int32_t flags;
    };
    // Flags are 6 for depth plus 1 for colour: both give 7, depth alone 6, colour alone 1. The
    // case with neither switch on is not covered.
    for (const Case& k : {Case{true, true, 7}, Case{true, false, 6}, Case{false, true, 1}})
    {
        SCOPED_TRACE(k.flags);
        // A new buffer for each case keeps its stream down to one entry, so the record is found at
        // offset 4 every time.
        Ref<Z::Rendering::CommandBuffer> buffer = rt::New<Z::Rendering::CommandBuffer>();
        buffer->ClearRenderTarget(k.depth, k.colour, Z::Color{0.5f, 0.25f, 0.0f, 1.0f});
        RenderingCommandBuffer* native = Native(buffer);
        ASSERT_EQ(native->GetStreamSize(), 4u + sizeof(rcmd::ClearRenderTarget));
        rcmd::ClearRenderTarget record;
        std::memcpy(&record, native->GetStreamData() + 4, sizeof record);
        EXPECT_EQ(record.flags, k.flags);
        // Compared exactly, unlike the colour, because the overload must supply the constant 1
        // itself and not a value near it.
        EXPECT_EQ(record.depth, 1.0f);
        EXPECT_FLOAT_EQ(record.color[0], 0.5f);
        buffer->Dispose();
    }
}

TEST_F(CommandBufferApi, CameraKeepsItsBufferUntilRemoved)
{
    GameObject* go = CreateGameObjectWithHideFlags("Viewer", true, 0, {"Transform", "Camera"});
    ::Camera* camera = go->QueryComponent<::Camera>();
    // The binding result is turned into a System::Object pointer first and then narrowed to the
    // managed camera type; the narrowing is an unchecked static_cast, so the type named here must
    // match the component.
    Ref<Z::Camera> managedCamera = static_cast<Z::Camera*>(static_cast<System::Object*>(BindingObjectResult(camera)));
    Ref<Z::Rendering::CommandBuffer> buffer = rt::New<Z::Rendering::CommandBuffer>();
    // Kept from before the release below, since buffer->m_Ptr is null afterwards while the engine
    // object lives on.
    RenderingCommandBuffer* native = Native(buffer);

    managedCamera->AddCommandBuffer(Z::Rendering::CameraEvent::AfterForwardOpaque, buffer);
    // Adding the same buffer to the same event again is not merged with the first entry: it makes
    // a second entry that holds its own reference.
    managedCamera->AddCommandBuffer(Z::Rendering::CameraEvent::AfterForwardOpaque, buffer);
    CommandBufferEventLists* lists = PeekCameraCommandBuffers(camera->GetInstanceID());
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->GetTotalCount(), 2u);
    // One reference from the script's wrapper plus one for each of the two entries: 1 + 2 = 3.
    EXPECT_EQ(native->GetReferenceCount(), 3);
    // The script lets go; the camera's two entries keep the buffer.
    buffer->Release();
    // The script's share is gone, 3 - 1 = 2. Using native is still valid here because the camera's
    // entries hold it.
    EXPECT_EQ(native->GetReferenceCount(), 2);
    EXPECT_EQ(std::string(native->GetName()), "Unnamed command buffer");

    Ref<Z::Rendering::CommandBuffer> other = rt::New<Z::Rendering::CommandBuffer>();
    managedCamera->AddCommandBuffer(Z::Rendering::CameraEvent::BeforeImageEffects, other);
    managedCamera->RemoveCommandBuffer(Z::Rendering::CameraEvent::BeforeImageEffects, other);
    // The add raised the count from 1 to 2 and the removal brought it back to 1, which is the
    // wrapper's own reference. The entries at the other event are untouched, so the total stays at
    // 2.
    EXPECT_EQ(Native(other)->GetReferenceCount(), 1);
    EXPECT_EQ(lists->GetTotalCount(), 2u);
    other->Release();

    // The event is checked before the buffer, both before the engine.
    struct BadArguments
    {
        int32_t event;
        bool withBuffer;
        const char* raised;
    };
    // The accepted events run from 0 to 24, so the rows sit on both sides of each limit. The first
    // row is wrong in both arguments and still raises ArgumentException, which shows that the
    // event is looked at first; a null buffer is noticed once the event has passed.
    const BadArguments bad[] = {
        {25, false, "ArgumentException"},
        {-1, true, "ArgumentException"},
        {25, true, "ArgumentException"},
        {0, false, "NullReferenceException"},
        {24, false, "NullReferenceException"},
    };
    Ref<Z::Rendering::CommandBuffer> spare = rt::New<Z::Rendering::CommandBuffer>();
    for (const BadArguments& k : bad)
    {
        SCOPED_TRACE(k.event);
        const auto event = static_cast<Z::Rendering::CameraEvent>(k.event);
        // The wrapper is passed with a live engine buffer where one is wanted, so in those rows
        // the event is the sole cause of the exception.
        Ref<Z::Rendering::CommandBuffer> argument = k.withBuffer ? spare : nullptr;
        EXPECT_EQ(Thrown([&] { managedCamera->AddCommandBuffer(event, argument); }), k.raised);
        EXPECT_EQ(Thrown([&] { managedCamera->RemoveCommandBuffer(event, argument); }), k.raised);
    }
    std::string message;
    Thrown([&] { managedCamera->AddCommandBuffer(static_cast<Z::Rendering::CameraEvent>(25), nullptr); }, &message);
    EXPECT_EQ(message, "Invalid CameraEvent value \"25\".");
    EXPECT_EQ(NullParameter([&] { managedCamera->AddCommandBuffer(static_cast<Z::Rendering::CameraEvent>(25), nullptr); }), "evt");
    // Neither the refused adds nor the refused removes changed the count: the wrapper's reference
    // is still the one that is left.
    EXPECT_EQ(Native(spare)->GetReferenceCount(), 1);
    spare->Release();
    // The two AfterForwardOpaque entries from the start of the test are what remains, so no
    // refused call left an entry behind or took one away.
    EXPECT_EQ(lists->GetTotalCount(), 2u);
    // Destroying the camera drops its entries and so the last references
    // (the sanitised build checks nothing leaks).
    DestroyObject(go);
}

TEST_F(CommandBufferApi, MaterialBlitNeedsAMaterial)
{
    // Source and destination are null as well, yet the exception names the material, so those two
    // are not what is refused.
    EXPECT_EQ(Thrown([] { Z::Graphics::Blit(nullptr, nullptr, nullptr, 0); }), "ArgumentNullException");
    EXPECT_EQ(NullParameter([] { Z::Graphics::Blit(nullptr, nullptr, nullptr, 0); }), "mat");
}
}  // namespace
