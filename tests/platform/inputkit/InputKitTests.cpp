/*
 * Drives the input kit one frame at a time through fake pads and keys, and checks what a player
 * reads back. A text table binds actions to pad elements and key codes. The fixture starts the kit
 * with that table and feeds it a key map and attached controllers. Changes to keys, sticks and
 * pads show up in the player's state only after the next Update, so the tests set the input first,
 * update, then compare. Kit and controller source are global state, which the fixture puts back
 * after each test.
 */
#include "platform/inputkit/InputKit.h"

#include "platform/controller/GameController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
using inputkit::Kit;

// Shared by the parser test and the fixture, so a change of ids or binding order touches both. The
// '-' makes key 276 pull action 0 to -1 while key 275 pushes it to +1. Action 9 has only pad
// button b, which no test presses, so it can show that other input does not leak into it.
const char* const kTable =
    "# steering and two buttons\n"
    "action 0 Horizontal axis\n"
    "bind 0 pad left-stick-x\n"
    "bind 0 key 275\n"
    "bind 0 key 276 -\n"
    "action 7 Jump.Watch\n"
    "bind 7 pad a\n"
    "bind 7 key 32\n"
    "action 9 Back\n"
    "bind 9 pad b\n";

// Members are filled in SetUp, and the callbacks registered there hold the fixture's address.
// TearDown therefore stops the kit before the fixture's maps and vectors are destroyed.
class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gc::SetControllerSource(gc::ControllerSource::kAttached);
        inputkit::ActionTable table;
        std::string error;
        // A failure here ends SetUp with kit still null; the test body is then skipped, but
        // TearDown still runs and must not use kit.
        ASSERT_TRUE(inputkit::ActionTable::Parse(kTable, table, error)) << error;
        kit = &Kit::Start(table);
        // Indexing the map adds an unseen code as false, so a key that no test has set reads as
        // released.
        kit->SetKeyReader([this](int32_t code) { return keys[code]; });
        player = kit->GetPlayer(0);
        player->SetLastActiveControllerCallback([this](inputkit::Player&, inputkit::Controller* c) { active.push_back(c); });
        // The just-pressed filter means a button held for several frames adds its id once, not
        // once per frame.
        player->AddInputEventCallback(
            [this](const inputkit::InputEvent& e) {
                events.push_back(e.actionId);
                return e.GetButtonDown();
            },
            inputkit::kUpdate, inputkit::kButtonJustPressed);
    }
    void TearDown() override
    {
        // Pads come off the global controller list here, so a test that detaches one itself has to
        // empty this vector first.
        for (auto& p : pads)
            gc::DetachController(p);
        Kit::Stop();
        gc::SetControllerSource(gc::ControllerSource::kNone);
    }
    // Attaching only puts the pad in the global source; the kit lists it from its next Update. The
    // returned pointer is the test's handle for moving sticks and buttons.
    std::shared_ptr<gc::GCController> Connect(gc::GCProfileKind kind, const char* name)
    {
        auto p = std::make_shared<gc::GCController>(kind, name, true, false);
        gc::AttachController(p);
        pads.push_back(p);
        return p;
    }
    // Neither pointer is owned: both come from the running kit and are not to be used after
    // Kit::Stop.
    Kit* kit = nullptr;
    inputkit::Player* player = nullptr;
    std::map<int32_t, bool> keys;
    // Each change of the active controller is appended, including a null when the active pad goes
    // away.
    std::vector<inputkit::Controller*> active;
    std::vector<int32_t> events;
    std::vector<std::shared_ptr<gc::GCController>> pads;
};

TEST(InputKitTable, ParsesActionsAndRefusesMalformedLines)
{
    inputkit::ActionTable t;
    std::string error;
    ASSERT_TRUE(inputkit::ActionTable::Parse(kTable, t, error)) << error;
    ASSERT_EQ(t.actions.size(), 3u);
    EXPECT_EQ(t.actions[1].name, "Jump.Watch");
    EXPECT_TRUE(t.actions[0].axis);
    EXPECT_FALSE(t.actions[1].axis);
    ASSERT_EQ(t.actions[0].bindings.size(), 3u);
    EXPECT_EQ(t.actions[0].bindings[2].key, 276);
    EXPECT_EQ(t.actions[0].bindings[2].sign, -1.0f);
    EXPECT_EQ(t.Find(9)->name, "Back");
    EXPECT_EQ(t.Find(8), nullptr);
    // Semicolons separate lines just as newlines do, so a whole table fits in one string.
    ASSERT_TRUE(inputkit::ActionTable::Parse("action 3 A;bind 3 key 13;action 4 B axis", t, error)) << error;
    ASSERT_EQ(t.actions.size(), 2u);
    EXPECT_EQ(t.actions[0].bindings[0].key, 13);
    EXPECT_TRUE(t.actions[1].axis);

    const struct
    {
        const char* text;
        const char* message;
    } bad[] = {
        {"action x Name\n", "line 1: expected: action <id> <name> [axis]"},
        {"action 1 A\naction 1 B\n", "line 2: action id 1 is used twice"},
        {"action 1 A button\n", "line 1: unknown action kind button"},
        {"bind 1 pad a\n", "line 1: bind names an unknown action 1"},
        {"action 1 A\nbind 1 pad thumb\n", "line 2: unknown pad element thumb"},
        {"action 1 A\nbind 1 key 670\n", "line 2: key codes are 0 to 669"},
        {"action 1 A\nbind 1 mouse 0\n", "line 2: unknown source mouse"},
        {"action 1 A\nbind 1 key 3 +\n", "line 2: expected '-' after the source"},
        {"axis 1\n", "line 1: unknown line axis"},
    };
    // The same table is reused on purpose: it enters the loop holding two actions, and each
    // refusal must leave it empty, even when the first line was valid, as with the id used twice.
    // Key 670 is the first code past the accepted range.
    for (const auto& c : bad)
    {
        EXPECT_FALSE(inputkit::ActionTable::Parse(c.text, t, error)) << c.text;
        EXPECT_EQ(error, c.message);
        EXPECT_TRUE(t.actions.empty());
    }
}

TEST_F(KitTest, PadButtonGivesPressedHeldAndReleasedFramesAndOneEvent)
{
    auto pad = Connect(gc::GCProfileKind::kExtended, "Test Pad");
    kit->Update(0.016f);
    // Only the pad is counted; the keyboard is reached through keyboard() and is not in this list.
    ASSERT_EQ(kit->controllers().size(), 1u);
    inputkit::Controller* c = kit->controllers()[0].get();
    EXPECT_EQ(c->type(), inputkit::ControllerType::kJoystick);
    EXPECT_EQ(c->name(), "Test Pad");
    EXPECT_TRUE(c->isJoystick());
    EXPECT_EQ(player->joystickCount(), 1);
    EXPECT_TRUE(active.empty());  // connecting alone is no activity

    pad->extendedGamepad()->buttonA().SetValue(1.0f);
    const struct
    {
        float value;
        bool held, down, up;
    } frames[] = {{1, true, true, false}, {1, true, false, false}, {0, false, false, true}, {0, false, false, false}};
    // Down and up compare a frame with the one before: values 1, 1, 0, 0 give down in the first
    // frame, held alone in the second, up in the third and nothing in the fourth.
    for (const auto& f : frames)
    {
        pad->extendedGamepad()->buttonA().SetValue(f.value);
        kit->Update(0.016f);
        EXPECT_EQ(player->GetButton(7), f.held);
        EXPECT_EQ(player->GetButtonDown(7), f.down);
        EXPECT_EQ(player->GetButtonUp(7), f.up);
        EXPECT_FALSE(player->GetButton(9));
    }
    EXPECT_EQ(events, std::vector<int32_t>{7});
    EXPECT_EQ(active, std::vector<inputkit::Controller*>{c});
    EXPECT_EQ(player->lastActiveController(), c);
}

TEST_F(KitTest, KeysAndSticksDriveAxesAndTheActiveController)
{
    auto pad = Connect(gc::GCProfileKind::kExtended, "Stick Pad");
    kit->Update(0.016f);
    inputkit::Controller* padController = kit->controllers()[0].get();

    keys[276] = true;  // bound with '-'
    kit->Update(0.016f);
    EXPECT_EQ(player->GetAxis(0), -1.0f);
    EXPECT_EQ(player->lastActiveController(), kit->keyboard());
    EXPECT_EQ(kit->keyboard()->type(), inputkit::ControllerType::kKeyboard);
    EXPECT_FALSE(kit->keyboard()->supportsVibration());

    keys[276] = false;
    pad->extendedGamepad()->leftThumbstick().SetValues(0.5f, 0.0f);
    kit->Update(0.016f);
    EXPECT_EQ(player->GetAxis(0), 0.5f);
    // The stick sits at exactly 0.5, which pins the threshold as exclusive.
    EXPECT_FALSE(player->GetButton(0));  // an axis is held beyond half way
    EXPECT_EQ(player->lastActiveController(), padController);

    keys[32] = true;
    kit->Update(0.016f);
    EXPECT_TRUE(player->GetButtonDown(7));
    // The stick is still at 0.5 here, so a fresh key press takes over from a pad that is merely
    // being held.
    EXPECT_EQ(player->lastActiveController(), kit->keyboard());

    // The dead zone zeroes small stick values; a disabled map reports nothing.
    kit->SetDeadZonePercent(60);
    kit->Update(0.016f);
    // A stick at 0.5 lies inside a dead zone of 60 percent, so it reads as 0.
    EXPECT_EQ(player->GetAxis(0), 0.0f);
    for (auto& m : player->maps())
        m.enabled = false;
    kit->Update(0.016f);
    EXPECT_FALSE(player->GetButton(7));
    // Key 32 is still down; disabling the maps makes the action go from held to not held, which
    // counts as a release.
    EXPECT_TRUE(player->GetButtonUp(7));

    // A gone active pad leaves no active controller.
    for (auto& m : player->maps())
        m.enabled = true;
    kit->SetDeadZonePercent(0);
    // The key has to be let go and the stick moved, so that the pad, not the keyboard, is the
    // active controller when it is detached.
    keys[32] = false;
    pad->extendedGamepad()->leftThumbstick().SetValues(-1.0f, 0.0f);
    kit->Update(0.016f);
    ASSERT_EQ(player->lastActiveController(), padController);
    gc::DetachController(pad);
    // Keeps TearDown from detaching the same pad a second time.
    pads.clear();
    kit->Update(0.016f);
    EXPECT_EQ(player->lastActiveController(), nullptr);
    EXPECT_EQ(active.back(), nullptr);
    EXPECT_EQ(player->joystickCount(), 0);
    EXPECT_EQ(player->GetAxis(0), 0.0f);
}

// Cleared input stays gone while its controls are held: no held button, no
// second press, no release, the stick at rest; once let go, the controls
// read again from their next use.
TEST_F(KitTest, ClearedInputStaysGoneUntilEachControlIsLetGo)
{
    kit->Update(0.016f);
    const struct
    {
        bool key;       // the jump key
        float stick;    // the horizontal axis, by the right arrow key
        bool clear;     // ClearInput after the frame's update
        bool held, down, up;
        float axis;
        const char* what;
    } frames[] = {
        {true, 1.0f, false, true, true, false, 1.0f, "pressed"},
        {true, 1.0f, true, false, false, false, 0.0f, "cleared in the frame"},
        {true, 1.0f, false, false, false, false, 0.0f, "still held: no fresh press"},
        {false, 1.0f, false, false, false, false, 0.0f, "let go: no release; the stick still held"},
        {true, 0.0f, false, true, true, false, 0.0f, "pressed again; the stick at rest"},
        {false, 1.0f, false, false, false, true, 1.0f, "a release seen again; the stick reads"},
        {false, 0.0f, true, false, false, false, 0.0f, "clearing with nothing held"},
        {true, 0.0f, false, true, true, false, 0.0f, "takes nothing after it"},
    };
    // Each control is blocked on its own. After the clear in the second frame, key 32 is let go in
    // the fourth without a release and presses afresh in the fifth. The arrow key stays down until
    // the fifth, so the axis reads 1 again only in the sixth. The last two frames show that
    // clearing with nothing held blocks no later press.
    for (const auto& f : frames)
    {
        keys[32] = f.key;
        keys[275] = f.stick > 0.0f;
        kit->Update(0.016f);
        // Clearing comes after the update and before the checks, so it must also wipe what this
        // frame has already read.
        if (f.clear)
            player->ClearInput();
        EXPECT_EQ(player->GetButton(7), f.held) << f.what;
        EXPECT_EQ(player->GetButtonDown(7), f.down) << f.what;
        EXPECT_EQ(player->GetButtonUp(7), f.up) << f.what;
        EXPECT_EQ(player->GetAxis(0), f.axis) << f.what;
    }
}

TEST_F(KitTest, MotorsReachThePadAndTimedLevelsRunOut)
{
    auto full = Connect(gc::GCProfileKind::kExtended, "Full");
    auto basic = Connect(gc::GCProfileKind::kBasic, "Basic");
    kit->SetMaxJoysticks(1);
    kit->Update(0.016f);
    ASSERT_EQ(kit->controllers().size(), 1u);  // the limit keeps the second out
    kit->SetMaxJoysticks(16);
    // Raising the limit is enough: the pad left out joins at the next Update without being
    // attached again, and it lands second in the list.
    kit->Update(0.016f);
    ASSERT_EQ(kit->controllers().size(), 2u);
    inputkit::Controller* a = kit->controllers()[0].get();
    inputkit::Controller* b = kit->controllers()[1].get();
    ASSERT_NE(a->vibrationExtension(), nullptr);
    EXPECT_EQ(b->vibrationExtension(), nullptr);
    EXPECT_TRUE(b->supportsVibration());
    EXPECT_EQ(b->motorCount(), 2);

    inputkit::VibrationExtension& ext = *a->vibrationExtension();
    // Levels for the low and high motors come first, then their durations: 0.5 s for the low one
    // and 0.25 s for the high one. Updates of 0.2, 0.1 and 0.25 s bring the elapsed time to 0.2,
    // 0.3 and 0.55 s, so the high motor ends at the second and the low one at the third.
    ext.SetMotors(0.5f, 0.5f, 0.5f, 0.25f);
    ext.SetLightColor(0.0f, 1.0f, 0.0f);
    // 0.3 s: nothing ends; 0.3 s more: the high motor (0.25 s) has ended;
    // then the low one.
    kit->Update(0.2f);
    EXPECT_EQ(ext.motorLevel(1), 0.5f);
    kit->Update(0.1f);
    EXPECT_EQ(ext.motorLevel(1), 0.0f);
    EXPECT_EQ(ext.motorLevel(0), 0.5f);
    kit->Update(0.25f);
    EXPECT_EQ(ext.motorLevel(0), 0.0f);
    using Kind = gc::GCController::HapticCommand::Kind;
    const auto& log = full->hapticLog();
    // Commands go out only on a change: the start, the light, the high motor's end and the low
    // motor's end. The first update changes nothing and logs nothing. A command carries both
    // levels, so the third entry repeats the low motor's 0.5.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].low, 0.5f);
    EXPECT_EQ(log[0].high, 0.5f);
    EXPECT_EQ(log[1].kind, Kind::kLight);
    EXPECT_EQ(log[1].green, 1.0f);
    EXPECT_EQ(log[2].low, 0.5f);
    EXPECT_EQ(log[2].high, 0.0f);
    EXPECT_EQ(log[3].low, 0.0f);

    b->SetMotor(1, 0.75f, 0.0f);  // duration 0 keeps the level
    kit->Update(5.0f);
    EXPECT_EQ(b->motorLevel(1), 0.75f);
    b->SetMotor(2, 1.0f, 0.0f);  // beyond the motors: ignored
    b->StopVibration();
    // One entry for the level set and one for the stop, which zeroes both motors together. The
    // call for motor 2 adds none, since this pad's motors are 0 and 1.
    ASSERT_EQ(basic->hapticLog().size(), 2u);
    EXPECT_EQ(basic->hapticLog()[0].high, 0.75f);
    EXPECT_EQ(basic->hapticLog()[1].high, 0.0f);
    EXPECT_EQ(basic->hapticLog()[1].low, 0.0f);
}
}  // namespace
