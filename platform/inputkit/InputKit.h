// The input-mapping kit: named actions with int32 ids, read from game pads
// (the game-controller stand-in) and keys, as axis values and held, pressed
// and released states per frame; the controllers with their type, enabled
// state, name and motors; the last-active-controller and input-event
// callbacks.  Everything runs on the main thread: Kit::Update once a frame,
// callbacks from inside it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gc
{
class GCController;
}

namespace inputkit
{
enum class ControllerType : int32_t
{
    kKeyboard = 0,
    kMouse = 1,
    kJoystick = 2,
};

// Event kinds a callback can ask for, and the update loop they come from.
enum InputEventType : int32_t
{
    kButtonJustPressed = 3,
};
enum UpdateLoop : int32_t
{
    kUpdate = 0,
};

struct ActionBinding
{
    enum class Source
    {
        kPad,
        kKey,
    };
    Source source = Source::kPad;
    std::string element;  // a pad element name (kPad)
    int32_t key = 0;      // an engine key code (kKey)
    float sign = 1.0f;    // what the source adds to an axis action
};

struct Action
{
    int32_t id = -1;
    std::string name;
    bool axis = false;
    std::vector<ActionBinding> bindings;
};

// The mapping data: the ordered action list.  Text form, a line each:
//   action <id> <name> [axis]
//   bind <id> pad <element> [-]
//   bind <id> key <code> [-]
// ';' also ends a line.  Blank lines and '#' lines are skipped.  Pad elements: a b x y
// left-shoulder right-shoulder left-trigger right-trigger left-stick-button
// right-stick-button menu options dpad-x dpad-y left-stick-x left-stick-y
// right-stick-x right-stick-y.
struct ActionTable
{
    std::vector<Action> actions;
    // False with a message naming the line when the text is malformed.
    static bool Parse(const std::string& text, ActionTable& out, std::string& error);
    const Action* Find(int32_t id) const;
};

// Two motors (0 low, 1 high) with levels 0..1; a motor set with a duration
// above 0 falls to 0 once that much frame time has passed.
class Motors
{
public:
    void SetMotors(float low, float high);
    void SetMotors(float low, float high, float durationLow, float durationHigh);
    void SetMotor(int32_t motor, float level, float duration);
    void StopVibration();
    void SetLightColor(float red, float green, float blue);
    float motorLevel(int32_t motor) const;

protected:
    friend class Kit;
    void Advance(float dt);
    void Send();
    gc::GCController* m_Pad = nullptr;
    float m_Level[2] = {0.0f, 0.0f};
    float m_Left[2] = {0.0f, 0.0f};
};

// The vibration extension of a pad that has the full profile.
class VibrationExtension : public Motors
{
};

class Controller : public Motors
{
public:
    ControllerType type() const { return m_Type; }
    bool enabled() const { return m_Enabled; }
    void setEnabled(bool enabled) { m_Enabled = enabled; }
    const std::string& name() const { return m_Name; }
    // Pads are of the joystick class; the keyboard is not.
    bool isJoystick() const { return m_Type == ControllerType::kJoystick; }
    VibrationExtension* vibrationExtension() { return m_Extension.get(); }
    bool supportsVibration() const { return m_Pad != nullptr; }
    int32_t motorCount() const { return m_Pad != nullptr ? 2 : 0; }
    gc::GCController* pad() const { return m_Pad; }

private:
    friend class Kit;
    ControllerType m_Type = ControllerType::kKeyboard;
    bool m_Enabled = true;
    std::string m_Name;
    std::shared_ptr<gc::GCController> m_Hold;
    std::unique_ptr<VibrationExtension> m_Extension;
    std::vector<float> m_LastValues;  // per action, for activity
};

struct InputEvent
{
    int32_t actionId = -1;
    int32_t eventType = 0;
    bool justPressed = false;
    bool GetButtonDown() const { return justPressed; }
};

// An entry of the player's map collection: the maps of one controller type.
// A disabled entry reports no input.
struct ControllerMap
{
    ControllerType type;
    bool enabled = true;
};

class Player
{
public:
    using ControllerCallback = std::function<void(Player&, Controller*)>;
    using EventCallback = std::function<bool(const InputEvent&)>;

    int32_t id() const { return m_Id; }
    float GetAxis(int32_t actionId) const;
    bool GetButton(int32_t actionId) const;
    bool GetButtonDown(int32_t actionId) const;
    bool GetButtonUp(int32_t actionId) const;
    // Forgets the input as it stands: nothing reads as held, pressed,
    // released or away from rest until each control has gone back to rest,
    // so a control still held gives no fresh press either.
    void ClearInput();
    Controller* lastActiveController() const { return m_LastActive; }
    int32_t joystickCount() const;
    void SetLastActiveControllerCallback(ControllerCallback cb) { m_OnController = std::move(cb); }
    void AddInputEventCallback(EventCallback cb, int32_t updateLoop, int32_t eventType);
    std::vector<ControllerMap>& maps() { return m_Maps; }

private:
    friend class Kit;
    struct State
    {
        float value = 0.0f;
        bool held = false, down = false, up = false;
        // Cleared while held: hidden until the control is let go.
        bool cleared = false;
    };
    struct Listener
    {
        EventCallback cb;
        int32_t loop, type;
    };
    const State* Find(int32_t actionId) const;
    int32_t m_Id = 0;
    std::vector<State> m_States;  // by action index
    Controller* m_LastActive = nullptr;
    ControllerCallback m_OnController;
    std::vector<Listener> m_Listeners;
    std::vector<ControllerMap> m_Maps{{ControllerType::kKeyboard}, {ControllerType::kMouse}, {ControllerType::kJoystick}};
};

class Kit
{
public:
    // Starts the kit with its mapping data (replacing a running one).
    static Kit& Start(ActionTable table);
    static void Stop();
    static Kit* Instance();

    Player* GetPlayer(int32_t id);
    const ActionTable& mapping() const { return m_Table; }
    // The two settings: pads beyond the joystick limit are not assigned to
    // the player; the dead zone (percent) zeroes small axis values.
    void SetMaxJoysticks(int32_t count) { m_MaxJoysticks = count; }
    void SetDeadZonePercent(int32_t percent) { m_DeadZone = static_cast<float>(percent) / 100.0f; }
    // Reads whether an engine key code is held.
    void SetKeyReader(std::function<bool(int32_t)> reader) { m_Keys = std::move(reader); }
    const std::vector<std::unique_ptr<Controller>>& controllers() const { return m_Controllers; }
    Controller* keyboard() const { return m_Keyboard.get(); }

    // One frame: follows the connected pads, reads every action, moves the
    // last active controller, fires the event callbacks, runs the motors'
    // durations down.
    void Update(float dt);

private:
    explicit Kit(ActionTable table);
    void SyncControllers();
    float Read(const Controller& c, const ActionBinding& b) const;
    bool MapEnabled(ControllerType type) const;
    void SetActive(Controller* c);
    ActionTable m_Table;
    Player m_Player;
    std::unique_ptr<Controller> m_Keyboard;
    std::vector<std::unique_ptr<Controller>> m_Controllers;  // pads, oldest first
    std::function<bool(int32_t)> m_Keys;
    int32_t m_MaxJoysticks = 16;
    float m_DeadZone = 0.0f;
};
}  // namespace inputkit
