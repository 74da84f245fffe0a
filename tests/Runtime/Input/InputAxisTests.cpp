#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputManagerTransfer.h"
#include "tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kFrame = 1.0f / 60.0f;

int Key(const char* name)
{
    return StringToKey(name);
}

InputAxis* FirstAxis(InputManager& in, const char* name, int type)
{
    for (InputAxis& a : in.GetAxes())
        if (a.GetName() == name && a.type == type)
            return &a;
    return nullptr;
}

// One frame as the player loop runs it: evaluation, then the end of frame.
void Step(InputManager& in)
{
    in.ProcessInput(kFrame);
    in.InputEndFrame();
}

TEST(InputAxes, HorizontalKeyAxisRisesClampsFreezesAndSnaps)
{
    InputManager in;
    in.SetKeyState(Key("right"), true);
    for (int frame = 1; frame <= 25; ++frame)
    {
        Step(in);
        const float expected = frame >= 20 ? 1.0f : 0.0f;
        if (frame >= 20)
            EXPECT_EQ(in.GetAxis("Horizontal"), expected) << frame;
        else
            EXPECT_NEAR(in.GetAxis("Horizontal"), 0.05f * static_cast<float>(frame), 1e-5f) << frame;
        EXPECT_EQ(in.GetAxisRaw("Horizontal"), 1.0f);
    }

    // Both directions: frozen, raw 0.
    InputAxis* keys = FirstAxis(in, "Horizontal", 0);
    ASSERT_NE(keys, nullptr);
    keys->value = 0.3f;
    in.SetKeyState(Key("left"), true);
    Step(in);
    EXPECT_EQ(keys->value, 0.3f);
    EXPECT_EQ(keys->rawValue, 0.0f);

    // Snap: the positive key against a negative value lands on exactly 0.
    in.SetKeyState(Key("left"), false);
    keys->value = -0.5f;
    Step(in);
    EXPECT_EQ(keys->value, 0.0f);
    Step(in);
    EXPECT_FLOAT_EQ(keys->value, 0.05f);

    // Released: gravity pulls toward 0 and stops there.
    in.SetKeyState(Key("right"), false);
    keys->value = 0.04f;
    Step(in);
    EXPECT_EQ(keys->value, 0.0f);
    keys->value = -0.04f;
    Step(in);
    EXPECT_EQ(keys->value, 0.0f);
    // No gravity: a released axis keeps its value.
    keys->gravity = 0.0f;
    keys->value = 0.7f;
    Step(in);
    EXPECT_EQ(keys->value, 0.7f);
}

TEST(InputAxes, JoystickDeadZoneScaleAndTies)
{
    InputManager in;
    InputAxis* stick = FirstAxis(in, "Horizontal", 2);
    ASSERT_NE(stick, nullptr);
    struct Case
    {
        float raw, value;
    };
    for (const Case& c : {Case{0.19f, 0.0f}, Case{0.595f, 0.5f}, Case{1.2f, 1.0f}, Case{-1.2f, -1.0f}, Case{0.1f, 0.0f}})
    {
        in.SetJoystickAxis(1, 0, c.raw);
        in.ProcessInput(kFrame);
        EXPECT_NEAR(stick->value, c.value, 1e-6f) << c.raw;
        EXPECT_EQ(stick->rawValue, c.raw);
    }

    // A key axis and the joystick axis of one name at equal magnitude: the
    // earlier (key) axis.
    InputAxis* keys = FirstAxis(in, "Horizontal", 0);
    keys->value = -1.0f;
    stick->value = 1.0f;
    EXPECT_EQ(in.GetAxis("Horizontal"), -1.0f);

    // "Vertical" on the stick is inverted.
    in.SetJoystickAxis(1, 1, 1.0f);
    in.ProcessInput(kFrame);
    EXPECT_EQ(FirstAxis(in, "Vertical", 2)->value, -1.0f);
    EXPECT_EQ(FirstAxis(in, "Vertical", 2)->rawValue, -1.0f);
}

TEST(InputAxes, ControllersCombineByLargestMagnitudeLowestFirst)
{
    InputManager in;
    in.SetJoystickAxis(3, 0, -0.5f);
    in.SetJoystickAxis(2, 0, 0.5f);
    in.SetJoystickAxis(4, 0, 0.25f);
    in.SetJoystickAxis(5, 2, -0.75f);
    in.SetJoystickAxis(0, 3, 0.9f);  // stale combined value is cleared
    in.ProcessInput(kFrame);
    EXPECT_EQ(in.GetJoystickAxisValue(0, 0), 0.5f);
    EXPECT_EQ(in.GetJoystickAxisValue(0, 2), -0.75f);
    EXPECT_EQ(in.GetJoystickAxisValue(0, 3), 0.0f);
    EXPECT_EQ(in.GetJoystickAxisValue(17, 0), 0.0f);
}

TEST(InputAxes, MouseAxesScaleDeltasAndButtonDownIgnoresNonKeyAxes)
{
    InputManager in;
    in.mouseDelta = {10.0f, -4.0f};
    in.scrollDelta = {0.0f, 2.0f};
    in.ProcessInput(kFrame);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(in.GetAxisRaw("Mouse Y"), -0.4f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse ScrollWheel"), 0.2f);

    for (int type : {1, 2})
    {
        InputAxis a("Probe");
        a.type = type;
        a.positiveButton = Key("b");
        in.GetAxes().push_back(a);
    }
    in.SetKeyState(Key("b"), true);
    EXPECT_TRUE(in.GetButton("Probe"));
    EXPECT_FALSE(in.GetButtonDown("Probe"));
    in.SetKeyState(Key("b"), false);
    EXPECT_FALSE(in.GetButtonUp("Probe"));
}

TEST(InputKeys, NameTableAndJoystickButtons)
{
    struct Case
    {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"joystick 16 button 19", 669}, Case{"joystick 1 button 0", 350}, Case{"Space", 0}, Case{"space", 32},
             Case{"", 0}, Case{"A", 0}, Case{"a", 97}, Case{"world 95", 255}, Case{"f15", 296}, Case{"undo", 322}, Case{"mouse 6", 329},
             Case{"joystick button 19", 349}, Case{"[+]", 270}, Case{"page down", 281}, Case{"~", 126}})
    {
        EXPECT_EQ(StringToKey(c.name), c.code) << c.name;
        if (c.code != 0)
        {
            EXPECT_EQ(KeyToString(c.code), c.name);
        }
    }
    EXPECT_EQ(KeyToString(670), "");
    EXPECT_EQ(KeyToString(-1), "");
    EXPECT_EQ(KeyToString(65), "");
    EXPECT_EQ(JoystickButtonToKey(17, 0), 0);
    EXPECT_EQ(JoystickButtonToKey(16, 19), 669);
    EXPECT_EQ(JoystickButtonToKey(0, 20), 0);
    EXPECT_EQ(JoystickButtonToKey(0, 3), StringToKey("joystick button 3"));
}

TEST(InputKeys, TransitionsOnlyOnChangesAndResetClearsEverything)
{
    InputManager in;
    in.SetKeyState(Key("x"), false);  // up while not held: no up mark
    EXPECT_FALSE(in.GetKeyUp(Key("x")));
    in.SetKeyState(Key("x"), true);
    in.InputEndFrame();
    in.SetKeyState(Key("x"), true);  // already held: no second down mark
    EXPECT_FALSE(in.GetKeyDown(Key("x")));
    EXPECT_TRUE(in.GetAnyKey());

    in.SetJoystickAxis(2, 5, 0.5f);
    in.mouseDelta = {1.0f, 1.0f};
    in.mousePosition = {5.0f, 6.0f};
    in.ProcessInput(kFrame);
    in.ResetInputAxes();
    EXPECT_FALSE(in.GetAnyKey());
    EXPECT_EQ(in.GetJoystickAxisValue(2, 5), 0.0f);
    EXPECT_EQ(in.mouseDelta.x, 0.0f);
    EXPECT_EQ(in.mousePosition.x, 5.0f);
    for (const InputAxis& a : in.GetAxes())
        EXPECT_EQ(a.value, 0.0f) << a.GetName();
}

TEST(InputKeys, DefaultTableHasEighteenRowsEndingWithSubmitAndCancel)
{
    InputManager in;
    const std::vector<InputAxis>& axes = in.GetAxes();
    ASSERT_EQ(axes.size(), 18u);
    EXPECT_EQ(axes[15].GetName(), "Submit");
    EXPECT_EQ(axes[15].altPositiveButton, Key("joystick button 0"));
    EXPECT_EQ(axes[16].altPositiveButton, Key("space"));
    EXPECT_EQ(axes[17].GetName(), "Cancel");
    EXPECT_EQ(axes[8].axis, 2);
    EXPECT_EQ(axes[8].dead, 0.0f);
    EXPECT_EQ(axes[2].altPositiveButton, Key("mouse 0"));
}

struct StoredAxes
{
    InputManager* input;
    template<class T>
    void Transfer(T& transfer)
    {
        TransferInputManagerAxes(*input, transfer);
    }
};

TEST(InputAxesStored, WriteReadWriteGivesIdenticalBytesAndNamesBecomeCodes)
{
    InputManager a;
    a.GetAxes()[0].descriptiveName = "Steer";
    a.GetAxes()[0].invert = true;
    a.GetAxes()[1].joyNum = 7;
    StoredAxes outA{&a};
    const std::vector<uint8_t> first = serializetest::WriteStruct(outA);

    InputManager b;
    b.GetAxes().clear();
    {
        MemoryCacheReader cache(first);
        StreamedBinaryReader reader(0);
        reader.GetCachedReader().InitRead(cache, 0, first.size());
        StoredAxes inB{&b};
        inB.Transfer(reader);
    }
    ASSERT_EQ(b.GetAxes().size(), 18u);
    EXPECT_EQ(b.GetAxes()[0].positiveButton, Key("right"));
    EXPECT_EQ(b.GetAxes()[0].GetNameHash(), InputAxisNameHash("Horizontal"));
    EXPECT_EQ(b.GetAxes()[0].descriptiveName, "Steer");
    EXPECT_TRUE(b.GetAxes()[0].invert);
    EXPECT_EQ(b.GetAxes()[1].joyNum, 7);
    StoredAxes outB{&b};
    EXPECT_EQ(serializetest::WriteStruct(outB), first);
}

TEST(InputAxesStored, VersionOneDataGainsSubmitAndCancelEvenWithSubmitPresent)
{
    InputManager source;
    source.GetAxes().resize(1);
    source.GetAxes()[0].SetName("Submit");
    source.GetAxes()[0].positiveButton = Key("return");
    source.GetAxes()[0].negativeButton = 65;  // no name: stored empty, read as 0
    StoredAxes out{&source};
    const std::vector<uint8_t> bytes = serializetest::WriteStruct(out);
    TypeTree tree;
    serializetest::GenerateStructTree(out, tree, "InputManager");

    for (int version : {1, 2})
    {
        tree.Nodes()[0].m_Version = static_cast<uint16_t>(version);
        InputManager target;
        StoredAxes in{&target};
        ASSERT_TRUE(serializetest::SafeReadStruct(in, tree, bytes, "InputManager"));
        const size_t expected = version == 1 ? 4u : 1u;
        ASSERT_EQ(target.GetAxes().size(), expected) << version;
        EXPECT_EQ(target.GetAxes()[0].positiveButton, Key("return"));
        EXPECT_EQ(target.GetAxes()[0].negativeButton, 0);
        if (version == 1)
        {
            EXPECT_EQ(target.GetAxes()[3].GetName(), "Cancel");
        }
    }
}
}  // namespace
