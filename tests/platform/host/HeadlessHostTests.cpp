/*
 * Checks the text script of timed events and the host that plays it back on a virtual clock. The
 * parser tests go from a literal script to a list of ScriptEvent and look at order, fields and the
 * wording of refusals. The host tests go further: a script file is named in HeadlessOptions,
 * Application::Run drives the host, and Recorder turns what reaches the delegate into stamped
 * strings that are compared as one list. Because the stamps are virtual time, the expected strings
 * can be exact.
 */
#include "platform/app/DisplayLink.h"
#include "platform/host/headless/HeadlessHost.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using headless::ScriptEvent;

TEST(EventScript, ParsesEveryEventKindSortedByTimeKeepingFileOrder)
{
    // The events stand out of time order, and a CRLF ending and a tab separator are mixed in, so
    // the parser has to tolerate both. Two events share time 0.5 and four share time 3, which
    // shows whether the sort keeps equal times in file order.
    const std::string text =
        "# a comment, then a blank line\n"
        "\n"
        "2.5 become-active\n"
        "0.5 touch-began 1 100 200.5\r\n"
        "0.5\tkey-down 32\n"
        "1 resign-active\n"
        "0 memory-warning\n"
        "3 touch-moved 2 0 0\n3 touch-ended 2 1 1\n3 touch-cancelled 3 1 1\n3 key-up 669\n"
        "4 enter-background\n4 enter-foreground\n9 terminate\n";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::ParseEventScript(text, events, error)) << error;
    ASSERT_EQ(events.size(), 12u);
    // The event at time 0 is on the seventh line of the text but comes out first; the two at 0.5
    // follow, touch before key as written.
    EXPECT_EQ(events[0].lifecycle, app::LifecycleEvent::kMemoryWarning);
    EXPECT_EQ(events[1].input.type, app::InputEvent::kTouchBegan);
    EXPECT_EQ(events[1].input.touchId, 1);
    EXPECT_FLOAT_EQ(events[1].input.x, 100.0f);
    EXPECT_FLOAT_EQ(events[1].input.y, 200.5f);
    EXPECT_EQ(events[2].input.type, app::InputEvent::kKeyDown);
    EXPECT_EQ(events[2].input.keyCode, 32);
    EXPECT_EQ(events[3].lifecycle, app::LifecycleEvent::kResignActive);
    EXPECT_EQ(events[4].lifecycle, app::LifecycleEvent::kBecomeActive);
    EXPECT_DOUBLE_EQ(events[4].time, 2.5);
    EXPECT_EQ(events[5].input.type, app::InputEvent::kTouchMoved);
    EXPECT_EQ(events[7].input.type, app::InputEvent::kTouchCancelled);
    // 669 is the highest key code taken: the refusals below include 670.
    EXPECT_EQ(events[8].input.keyCode, 669);
    EXPECT_EQ(events[11].lifecycle, app::LifecycleEvent::kTerminate);
    EXPECT_EQ(events[11].line, 14);
}

TEST(EventScript, BadLinesAreRefusedNamingTheLine)
{
    struct Case
    {
        const char* text;
        // A fragment the error must contain, which leaves the rest of the message free to change.
        const char* mentions;
    };
    // The number in "takes N" covers all that follows the event name. device-motion is given 12
    // values here and needs 13, while controller-motion needs 14, because the controller id stands
    // before its 13 values. A time must be finite and not negative, and a key code must be whole.
    // The later cases are well formed line by line and fail only against the controllers connected
    // at that moment.
    const Case cases[] = {
        {"abc touch-began 1 2 3\n", "line 1"},
        {"-1 terminate\n", "bad time"},
        {"nan terminate\n", "bad time"},
        {"inf terminate\n", "bad time"},
        {"1\n", "missing event"},
        {"\n1 jump\n", "line 2: unknown event 'jump'"},
        {"1 touch-began 1 2\n", "takes 3"},
        {"1 terminate now\n", "takes 0"},
        {"1 touch-began x 2 3\n", "bad touch id"},
        {"1 touch-began -1 2 3\n", "bad touch id"},
        {"1 touch-began 1 2 y\n", "bad touch position"},
        {"1 key-down 670\n", "bad key code"},
        {"1 key-down 3.5\n", "bad key code"},
        {"1 accelerometer 1 2\n", "'accelerometer' takes 3"},
        {"1 gyro 1 2 x\n", "bad gyro value"},
        {"1 device-motion 0 0 0 1 0 0 0 0 0 -1 0 0\n", "takes 13"},
        {"1 controller-connect 1 extended wired motion\n", "takes <id>"},
        {"1 controller-connect -2 extended wired motion V\n", "bad controller id"},
        {"1 controller-connect 1 fancy wired motion V\n", "bad controller profile 'fancy'"},
        {"1 controller-connect 1 basic bluetooth motion V\n", "bad controller attachment"},
        {"1 controller-connect 1 basic wired yes V\n", "bad controller motion"},
        {"1 controller-button 1 a\n", "'controller-button' takes 3"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-button 1 z 1\n", "line 2: unknown controller button 'z'"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-button 1 a 1.5\n", "bad button value"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-axis 1 dpad 0 -2\n", "bad axis value"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-axis 1 wheel 0 0\n", "unknown controller axis pair"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-motion 1 0 0 -1\n", "takes 14"},
        // Checked in delivery order: a line after the connect in the file but
        // earlier in time is refused.
        {"2 controller-connect 1 basic wired motion V\n1 controller-pause 1\n", "line 2: controller 1 is not connected"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-disconnect 1\n2 controller-pause 1\n",
         "line 3: controller 1 is not connected"},
        {"0 controller-connect 3 basic wired motion V\n0 controller-connect 3 basic wired motion V\n", "line 2: controller 3 is already connected"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-button 1 left-trigger 1\n", "basic controller without that element"},
        {"0 controller-connect 1 basic wired motion V\n1 controller-axis 1 right-stick 0 0\n", "basic controller without that element"},
        {"0 controller-connect 1 extended wired no-motion V\n1 controller-motion 1 0 0 -1 0 0 0 0 0 0 0 0 0 1\n", "has no motion"},
    };
    for (const Case& c : cases)
    {
        // Both are new for each case, so a message left by the case before cannot satisfy the
        // search.
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(headless::ParseEventScript(c.text, events, error)) << c.text;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.text << " -> " << error;
    }
    std::vector<ScriptEvent> events;
    std::string error;
    // An unreadable file is reported the same way as bad text, by a false return and the error
    // string, so a caller needs one check for both.
    EXPECT_FALSE(headless::LoadEventScript("/nonexistent/events.txt", events, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST(EventScript, ParsesSensorSamplesAndControllerEvents)
{
    // Id 4 is connected, disconnected at 0.4 and connected again at 0.5 with another profile, so
    // an id is free again after its disconnect. The right stick is moved only in the second
    // connection, since a basic controller has none and the line would be refused.
    const std::string text =
        "0.1 accelerometer 0.5 -1 0.25\n"
        "0.1 gyro 1 2 3\n"
        "0.2 device-motion 0.1 0.2 0.3 0.9 1 2 3 0 -1 0 0.1 0.2 0.3\n"
        "0 controller-connect 4 basic wired motion Pad  Maker  Two\n"
        "0.3 controller-button 4 y 0.5\n"
        "0.3 controller-axis 4 dpad -1 1\n"
        "0.3 controller-pause 4\n"
        "0.3 controller-motion 4 1 2 3 4 5 6 7 8 9 10 11 12 13\n"
        "0.4 controller-disconnect 4\n"
        "0.5 controller-connect 4 extended wireless no-motion V\n"
        "0.6 controller-button 4 options 1\n"
        "0.6 controller-axis 4 right-stick 0.5 -0.5\n";
    std::vector<ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(headless::ParseEventScript(text, events, error)) << error;
    ASSERT_EQ(events.size(), 12u);
    const ScriptEvent& connect = events[0];
    EXPECT_EQ(connect.kind, ScriptEvent::kController);
    EXPECT_EQ(connect.controller.action, headless::ScriptControllerEvent::kConnect);
    EXPECT_EQ(connect.controller.id, 4);
    EXPECT_FALSE(connect.controller.extended);
    EXPECT_TRUE(connect.controller.wired);
    EXPECT_TRUE(connect.controller.hasMotion);
    // The vendor is the rest of the line, with its words joined by single spaces: the double
    // spaces in the script are gone.
    EXPECT_EQ(connect.controller.vendor, "Pad Maker Two");
    EXPECT_EQ(events[1].kind, ScriptEvent::kMotion);
    EXPECT_EQ(events[1].motion.sensor, headless::ScriptMotionSample::kAccelerometer);
    EXPECT_DOUBLE_EQ(events[1].motion.values[1], -1.0);
    EXPECT_EQ(events[2].motion.sensor, headless::ScriptMotionSample::kGyro);
    EXPECT_EQ(events[3].motion.sensor, headless::ScriptMotionSample::kDeviceMotion);
    // The numbers keep the order they were written in: index 3 is the fourth, 0.9, and index 12
    // the last, 0.3.
    EXPECT_DOUBLE_EQ(events[3].motion.values[3], 0.9);
    EXPECT_DOUBLE_EQ(events[3].motion.values[12], 0.3);
    EXPECT_EQ(events[4].controller.element, headless::kButtonY);
    EXPECT_DOUBLE_EQ(events[4].controller.values[0], 0.5);
    EXPECT_EQ(events[5].controller.action, headless::ScriptControllerEvent::kPad);
    EXPECT_EQ(events[5].controller.element, headless::kPadDpad);
    EXPECT_DOUBLE_EQ(events[5].controller.values[0], -1.0);
    EXPECT_EQ(events[6].controller.action, headless::ScriptControllerEvent::kPause);
    // The id is not stored among the values, so the 13 numbers after it fill indices 0 to 12.
    EXPECT_DOUBLE_EQ(events[7].controller.values[12], 13.0);
    EXPECT_EQ(events[8].controller.action, headless::ScriptControllerEvent::kDisconnect);
    EXPECT_TRUE(events[9].controller.extended);
    EXPECT_EQ(events[10].controller.element, headless::kButtonOptions);
    EXPECT_EQ(events[11].controller.element, headless::kPadRightStick);
    EXPECT_EQ(events[11].line, 12);
}

// Records what reaches the delegate and the input handler, with the virtual
// time it arrived at.
class Recorder : public app::ApplicationDelegate
{
public:
    // The log belongs to the test, because the application takes over the recorder. It must be
    // declared before the application, so that it outlives the reference kept here.
    explicit Recorder(std::vector<std::string>& log) : m_Log(log) {}
    bool DidFinishLaunchingWithOptions(app::Application& a, const app::LaunchOptions&) override
    {
        // The handler captures this and so must not run once the recorder is gone. The type is
        // noted as its number, which makes kTouchBegan appear as "input0".
        a.SetInputEventHandler([this](const app::InputEvent& e) { Note("input" + std::to_string(e.type)); });
        m_Link = std::make_unique<app::DisplayLink>([this](app::DisplayLink&) { ++m_Ticks; });
        m_Link->AddToRunLoop(a.GetRunLoop());
        return true;
    }
    void DidBecomeActive(app::Application&) override { Note("active"); }
    void WillResignActive(app::Application&) override { Note("resign"); }
    // With the tick total in the last entry, one comparison of the log checks the number of frames
    // and the end time together.
    void WillTerminate(app::Application&) override { Note("terminate ticks=" + std::to_string(m_Ticks)); }

private:
    void Note(const std::string& what)
    {
        char t[32];
        // Four decimals give a fixed form, such as "0.2500 " for a quarter of a second, and
        // snprintf cuts a longer number instead of writing past the buffer.
        snprintf(t, sizeof(t), "%.4f ", app::GetClock().Now());
        m_Log.push_back(t + what);
    }
    std::vector<std::string>& m_Log;
    std::unique_ptr<app::DisplayLink> m_Link;
    int m_Ticks = 0;
};

TEST(HeadlessHost, ScriptedEventsArriveAtTheirVirtualTimesAndFramesEndTheRun)
{
    zeruz_test::TempDir dir;
    const std::string script = dir.Write("events.txt", "0.25 touch-began 1 5 5\n0.5 resign-active\n0.75 become-active\n");
    headless::HeadlessOptions options;
    // At 40 frames per second a tick lasts 0.025 s, so the scripted times fall on ticks 10, 20 and
    // 30, and the fortieth tick is at 40 / 40 = 1.0000 s. Ticks go on between resign and
    // become-active; otherwise 40 of them would not fit into that second.
    options.framesPerSecond = 40;
    options.eventScript = script;
    headless::HeadlessHost host(options);
    host.terminateAfterTicks = 40;
    std::vector<std::string> log;
    app::Application application(host, std::make_unique<Recorder>(log));
    ASSERT_EQ(application.Run(), 0);
    // The first "active" is not in the script but comes from the launch. Comparing the whole list
    // also catches entries that should not be there.
    EXPECT_EQ(log, (std::vector<std::string>{"0.0000 active", "0.2500 input0", "0.5000 resign", "0.7500 active",
                                             "1.0000 terminate ticks=40"}));
}

TEST(HeadlessHost, UnreadableScriptStopsTheStartAndStepHelperDeliversExactTicks)
{
    headless::HeadlessOptions options;
    options.eventScript = "/nonexistent/events.txt";
    headless::HeadlessHost broken(options);
    std::vector<std::string> log;
    app::Application application(broken, std::make_unique<Recorder>(log));
    // A script that cannot be read shows up as exit code 1, and the empty log shows that the
    // delegate was neither made active nor told to terminate.
    EXPECT_EQ(application.Run(), 1);
    EXPECT_TRUE(log.empty());

    app::ManualClock clock;
    app::RunLoop loop(clock);
    int ticks = 0;
    app::DisplayLink link([&](app::DisplayLink&) { ++ticks; });
    link.AddToRunLoop(loop);
    // The helper works on a bare run loop with a manual clock, without a host, and returns the
    // number of ticks it delivered.
    EXPECT_EQ(headless::StepDisplayLinkTicks(loop, 5), 5u);
    EXPECT_EQ(ticks, 5);
    link.Invalidate();
    // With its only link invalidated the loop has no ticks to give, so the helper returns 0 for
    // the 3 asked for and does not keep stepping.
    EXPECT_EQ(headless::StepDisplayLinkTicks(loop, 3), 0u) << "nothing left to tick";
}
}
