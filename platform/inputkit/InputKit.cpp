/*
 * Turns pad and key input into a state per action and frame. ActionTable::Parse builds the action
 * list, Kit::Start moves it into the one running Kit, and Kit::Update then matches the controllers
 * to the connected pads, reads each binding and writes the player's states. The states, and each
 * controller's last values, are indexed by an action's place in the table, so that list must keep
 * its order and length while the kit runs. Player's getters only look up what the last Update
 * left. Callbacks run inside Update, after which the motors' durations are counted down.
 */
#include "platform/inputkit/InputKit.h"

#include "platform/controller/GameController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace inputkit
{
namespace
{
// The holder is allocated once and not deleted, so a kit still running at exit is not destroyed
// along with the static objects; only the resets in Start and Stop destroy one.
std::unique_ptr<Kit>& Current()
{
    static std::unique_ptr<Kit>* s_Kit = new std::unique_ptr<Kit>();
    return *s_Kit;
}

// The names Parse accepts. Each also needs a reader in one of PadValue's two tables, or its
// binding would parse and then read 0.
const char* const kPadElements[] = {"a", "b", "x", "y", "left-shoulder", "right-shoulder", "left-trigger", "right-trigger",
                                    "left-stick-button", "right-stick-button", "menu", "options", "dpad-x", "dpad-y",
                                    "left-stick-x", "left-stick-y", "right-stick-x", "right-stick-y"};

bool KnownElement(const std::string& name)
{
    return std::find_if(std::begin(kPadElements), std::end(kPadElements), [&](const char* e) { return name == e; }) != std::end(kPadElements);
}

// Tries the basic profile first, then the extended one. No name is in both tables, so the order
// does not change a value; a pad without the profile that holds the element reads 0.
float PadValue(gc::GCController& pad, const std::string& e)
{
    using Profile = gc::GCGamepadProfile;
    using Extended = gc::GCExtendedGamepad;
    static const std::pair<const char*, float (*)(Profile&)> basic[] = {
        {"a", [](Profile& p) { return p.buttonA().value(); }},
        {"b", [](Profile& p) { return p.buttonB().value(); }},
        {"x", [](Profile& p) { return p.buttonX().value(); }},
        {"y", [](Profile& p) { return p.buttonY().value(); }},
        {"left-shoulder", [](Profile& p) { return p.leftShoulder().value(); }},
        {"right-shoulder", [](Profile& p) { return p.rightShoulder().value(); }},
        {"dpad-x", [](Profile& p) { return p.dpad().xAxis().value(); }},
        {"dpad-y", [](Profile& p) { return p.dpad().yAxis().value(); }},
    };
    static const std::pair<const char*, float (*)(Extended&)> extended[] = {
        {"left-trigger", [](Extended& x) { return x.leftTrigger().value(); }},
        {"right-trigger", [](Extended& x) { return x.rightTrigger().value(); }},
        {"left-stick-button", [](Extended& x) { return x.leftThumbstickButton().value(); }},
        {"right-stick-button", [](Extended& x) { return x.rightThumbstickButton().value(); }},
        {"menu", [](Extended& x) { return x.buttonMenu().value(); }},
        {"options", [](Extended& x) { return x.buttonOptions().value(); }},
        {"left-stick-x", [](Extended& x) { return x.leftThumbstick().xAxis().value(); }},
        {"left-stick-y", [](Extended& x) { return x.leftThumbstick().yAxis().value(); }},
        {"right-stick-x", [](Extended& x) { return x.rightThumbstick().xAxis().value(); }},
        {"right-stick-y", [](Extended& x) { return x.rightThumbstick().yAxis().value(); }},
    };
    if (Profile* p = pad.profile())
        for (const auto& [name, read] : basic)
            if (e == name)
                return read(*p);
    if (Extended* x = pad.extendedGamepad())
        for (const auto& [name, read] : extended)
            if (e == name)
                return read(*x);
    return 0.0f;
}

bool ParseInt(const std::string& word, int32_t& out)
{
    if (word.empty())
        return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 10);
    // The whole word has to be a number: "12x" leaves end at the x and is refused. The range test
    // matters where long is wider than 32 bits.
    if (*end != '\0' || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

// Button actions count as held above this value, as the pads' own do.
constexpr float kHeldThreshold = 0.5f;
}

// Reads top to bottom, so an action line has to come before the bind lines that name it. The table
// is emptied at the start and again on failure, so a caller never gets half a table; error is
// written only on failure.
bool ActionTable::Parse(const std::string& text, ActionTable& out, std::string& error)
{
    out.actions.clear();
    // ';' ends a line too, so that a table fits in one line of text.
    std::string flat = text;
    std::replace(flat.begin(), flat.end(), ';', '\n');
    std::istringstream lines(flat);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(number) + ": " + why;
        out.actions.clear();
        return false;
    };
    while (std::getline(lines, line))
    {
        ++number;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty() || w[0][0] == '#')
            continue;
        if (w[0] == "action")
        {
            Action a;
            if (w.size() < 3 || w.size() > 4 || !ParseInt(w[1], a.id) || a.id < 0)
                return fail("expected: action <id> <name> [axis]");
            if (w.size() == 4 && w[3] != "axis")
                return fail("unknown action kind " + w[3]);
            // Lookups by id return the first match, so a second action with the same id could
            // never be reached.
            if (out.Find(a.id) != nullptr)
                return fail("action id " + w[1] + " is used twice");
            a.name = w[2];
            a.axis = w.size() == 4;
            out.actions.push_back(std::move(a));
        }
        else if (w[0] == "bind")
        {
            int32_t id = -1;
            if (w.size() < 4 || w.size() > 5 || !ParseInt(w[1], id))
                return fail("expected: bind <id> pad|key <source> [-]");
            auto it = std::find_if(out.actions.begin(), out.actions.end(), [&](const Action& a) { return a.id == id; });
            if (it == out.actions.end())
                return fail("bind names an unknown action " + w[1]);
            if (w.size() == 5 && w[4] != "-")
                return fail("expected '-' after the source");
            ActionBinding b;
            // Opposite signs let two keys make one axis: with key 10 plain and key 11 marked '-',
            // holding the second gives -1 and holding both gives 0.
            b.sign = w.size() == 5 ? -1.0f : 1.0f;
            if (w[2] == "pad")
            {
                if (!KnownElement(w[3]))
                    return fail("unknown pad element " + w[3]);
                b.element = w[3];
            }
            else if (w[2] == "key")
            {
                b.source = ActionBinding::Source::kKey;
                if (!ParseInt(w[3], b.key) || b.key < 0 || b.key > 669)
                    return fail("key codes are 0 to 669");
            }
            else
                return fail("unknown source " + w[2]);
            it->bindings.push_back(std::move(b));
        }
        else
            return fail("unknown line " + w[0]);
    }
    return true;
}

const Action* ActionTable::Find(int32_t id) const
{
    for (const Action& a : actions)
        if (a.id == id)
            return &a;
    return nullptr;
}

void Motors::SetMotors(float low, float high)
{
    SetMotors(low, high, 0.0f, 0.0f);
}

// Replaces the level and the time left of both motors. A duration of 0 or less means no time
// limit: the level stays until another call changes it.
void Motors::SetMotors(float low, float high, float durationLow, float durationHigh)
{
    m_Level[0] = std::clamp(low, 0.0f, 1.0f);
    m_Level[1] = std::clamp(high, 0.0f, 1.0f);
    m_Left[0] = std::max(0.0f, durationLow);
    m_Left[1] = std::max(0.0f, durationHigh);
    Send();
}

// The other motor keeps its level and its countdown, though both levels are sent again. An index
// other than 0 or 1 is ignored.
void Motors::SetMotor(int32_t motor, float level, float duration)
{
    if (motor < 0 || motor > 1)
        return;
    m_Level[motor] = std::clamp(level, 0.0f, 1.0f);
    m_Left[motor] = std::max(0.0f, duration);
    Send();
}

void Motors::StopVibration()
{
    m_Level[0] = m_Level[1] = 0.0f;
    m_Left[0] = m_Left[1] = 0.0f;
    Send();
}

void Motors::SetLightColor(float red, float green, float blue)
{
    if (m_Pad != nullptr)
        m_Pad->SetLight(red, green, blue);
}

float Motors::motorLevel(int32_t motor) const
{
    return motor >= 0 && motor <= 1 ? m_Level[motor] : 0.0f;
}

// A time left of 0 marks a motor without a limit, which is skipped. A motor set for 0.5 with a dt
// of 0.2 goes to 0.3, then 0.1, then below 0, and stops in the third frame. The pad is written to
// only when a motor has run out.
void Motors::Advance(float dt)
{
    bool expired = false;
    for (int i = 0; i < 2; ++i)
    {
        if (m_Left[i] <= 0.0f)
            continue;
        m_Left[i] -= dt;
        if (m_Left[i] <= 0.0f)
        {
            m_Left[i] = 0.0f;
            m_Level[i] = 0.0f;
            expired = true;
        }
    }
    if (expired)
        Send();
}

void Motors::Send()
{
    // The pad keeps the levels; the kit runs the durations down itself.
    if (m_Pad != nullptr)
        m_Pad->Rumble(m_Level[0], m_Level[1], 0);
}

// Finds the state through the action's index in the running kit's table. Without a kit or with an
// unknown id it gives null, which the getters turn into 0 or false.
const Player::State* Player::Find(int32_t actionId) const
{
    const Kit* kit = Kit::Instance();
    if (kit == nullptr)
        return nullptr;
    const auto& list = kit->mapping().actions;
    for (size_t i = 0; i < list.size() && i < m_States.size(); ++i)
        if (list[i].id == actionId)
            return &m_States[i];
    return nullptr;
}

float Player::GetAxis(int32_t actionId) const
{
    const State* s = Find(actionId);
    return s != nullptr && !s->cleared ? s->value : 0.0f;
}

bool Player::GetButton(int32_t actionId) const
{
    const State* s = Find(actionId);
    return s != nullptr && s->held && !s->cleared;
}

// Leaves held as it is, so the next Update sees no new press for a control that stayed down. That
// Update writes the real value back, which is why GetAxis and GetButton also test cleared.
void Player::ClearInput()
{
    for (State& s : m_States)
    {
        s.cleared = s.held;
        s.down = s.up = false;
        s.value = 0.0f;
    }
}

bool Player::GetButtonDown(int32_t actionId) const
{
    const State* s = Find(actionId);
    return s != nullptr && s->down;
}

bool Player::GetButtonUp(int32_t actionId) const
{
    const State* s = Find(actionId);
    return s != nullptr && s->up;
}

int32_t Player::joystickCount() const
{
    const Kit* kit = Kit::Instance();
    return kit != nullptr ? static_cast<int32_t>(kit->controllers().size()) : 0;
}

void Player::AddInputEventCallback(EventCallback cb, int32_t updateLoop, int32_t eventType)
{
    m_Listeners.push_back({std::move(cb), updateLoop, eventType});
}

// Both arrays get one entry per action here, and pads get theirs in SyncControllers; Update
// indexes them without a check.
Kit::Kit(ActionTable table) : m_Table(std::move(table))
{
    m_Keyboard = std::make_unique<Controller>();
    m_Keyboard->m_Name = "Keyboard";
    m_Player.m_States.resize(m_Table.actions.size());
    m_Keyboard->m_LastValues.assign(m_Table.actions.size(), 0.0f);
}

// The old kit is destroyed once the new one is built, so Player and Controller pointers taken from
// it must not be used afterwards.
Kit& Kit::Start(ActionTable table)
{
    Current().reset(new Kit(std::move(table)));
    return *Current();
}

void Kit::Stop()
{
    Current().reset();
}

Kit* Kit::Instance()
{
    return Current().get();
}

Player* Kit::GetPlayer(int32_t id)
{
    return id == 0 ? &m_Player : nullptr;
}

// The first entry of the type decides. A type removed from the player's maps counts as disabled.
bool Kit::MapEnabled(ControllerType type) const
{
    for (const ControllerMap& m : m_Player.m_Maps)
        if (m.type == type)
            return m.enabled;
    return false;
}

// A key gives its sign or 0, and 0 while no key reader is set. The dead zone applies to all pad
// elements, buttons included, and does not rescale: at 25 percent, 0.25 reads as 0 and 0.5 stays
// 0.5.
float Kit::Read(const Controller& c, const ActionBinding& b) const
{
    if (!c.m_Enabled || !MapEnabled(c.m_Type))
        return 0.0f;
    if (c.m_Type == ControllerType::kKeyboard)
        return b.source == ActionBinding::Source::kKey && m_Keys && m_Keys(b.key) ? b.sign : 0.0f;
    if (b.source != ActionBinding::Source::kPad || c.m_Pad == nullptr)
        return 0.0f;
    const float v = PadValue(*c.m_Pad, b.element) * b.sign;
    return std::fabs(v) <= m_DeadZone ? 0.0f : v;
}

void Kit::SetActive(Controller* c)
{
    if (m_Player.m_LastActive == c)
        return;
    m_Player.m_LastActive = c;
    if (m_Player.m_OnController)
    {
        // Calls a copy, so the callback may install another one without destroying the function
        // that is running. The new controller is already stored, so lastActiveController agrees
        // with the argument, which is null when the active pad has gone.
        Player::ControllerCallback cb = m_Player.m_OnController;
        cb(m_Player, c);
    }
}

void Kit::SyncControllers()
{
    const auto pads = gc::GCController::controllers();
    // Gone pads leave the list; a gone active pad leaves no active one.
    for (auto it = m_Controllers.begin(); it != m_Controllers.end();)
    {
        const bool present = std::any_of(pads.begin(), pads.end(), [&](const auto& p) { return p == (*it)->m_Hold; });
        if (present)
        {
            ++it;
            continue;
        }
        // Done before the erase, while the controller still exists; afterwards m_LastActive would
        // point at freed memory.
        if (m_Player.m_LastActive == it->get())
            SetActive(nullptr);
        it = m_Controllers.erase(it);
    }
    for (const auto& p : pads)
    {
        // The limit only stops additions; lowering it drops no pad already in the list. With a
        // limit of 1, a second pad is taken on once the first has gone.
        if (static_cast<int32_t>(m_Controllers.size()) >= m_MaxJoysticks)
            break;
        if (std::any_of(m_Controllers.begin(), m_Controllers.end(), [&](const auto& c) { return c->m_Hold == p; }))
            continue;
        auto c = std::make_unique<Controller>();
        c->m_Type = ControllerType::kJoystick;
        c->m_Name = p->vendorName();
        // Shares ownership of the pad, which keeps the raw m_Pad pointers here and in the
        // extension valid as long as the controller lives.
        c->m_Hold = p;
        c->m_Pad = p.get();
        if (p->extendedGamepad() != nullptr)
        {
            c->m_Extension = std::make_unique<VibrationExtension>();
            c->m_Extension->m_Pad = p.get();
        }
        c->m_LastValues.assign(m_Table.actions.size(), 0.0f);
        m_Controllers.push_back(std::move(c));
    }
}

void Kit::Update(float dt)
{
    SyncControllers();
    // Built after SyncControllers, since these raw pointers would dangle if a pad were erased
    // later in the frame.
    std::vector<Controller*> all{m_Keyboard.get()};
    for (auto& c : m_Controllers)
        all.push_back(c.get());

    Controller* active = nullptr;
    std::vector<int32_t> pressed;
    for (size_t i = 0; i < m_Table.actions.size(); ++i)
    {
        const Action& a = m_Table.actions[i];
        float best = 0.0f;
        for (Controller* c : all)
        {
            float v = 0.0f;
            // Bindings on one controller add up, so 0.75 from a stick and 1 from the dpad clamp to
            // 1. Between controllers the largest magnitude wins instead, and a tie keeps the
            // earlier one, the keyboard being first.
            for (const ActionBinding& b : a.bindings)
                v += Read(*c, b);
            v = std::clamp(v, -1.0f, 1.0f);
            // A controller whose input changes away from rest becomes the
            // active one.
            if (v != 0.0f && v != c->m_LastValues[i])
                active = c;
            // Stored at rest too, so pressing the same button again counts as a change, while a
            // stick held perfectly still does not claim the active place again.
            c->m_LastValues[i] = v;
            if (std::fabs(v) > std::fabs(best))
                best = v;
        }
        Player::State& s = m_Player.m_States[i];
        // An axis is held in either direction, a button only on the positive side: -1 holds the
        // first and not the second.
        const bool held = a.axis ? std::fabs(best) > kHeldThreshold : best > kHeldThreshold;
        s.down = held && !s.held;
        // The release of a cleared control ends nothing the game saw.
        s.up = !held && s.held && !s.cleared;
        // Has to follow down and up, which compare against the previous frame's value.
        s.held = held;
        s.value = best;
        // Dropped only after up was worked out, so the release itself stays hidden and the next
        // press is reported normally.
        if (!held)
            s.cleared = false;
        if (s.down)
            pressed.push_back(a.id);
    }
    if (active != nullptr)
        SetActive(active);

    // Iterates over a copy, so a callback can add a listener without upsetting the loop; the new
    // one is first called in a later Update. All states are written by now, so a callback sees the
    // whole frame.
    const auto listeners = m_Player.m_Listeners;
    for (int32_t id : pressed)
        for (const auto& l : listeners)
            if (l.loop == kUpdate && l.type == kButtonJustPressed && l.cb)
            {
                InputEvent e;
                e.actionId = id;
                e.eventType = kButtonJustPressed;
                e.justPressed = true;
                l.cb(e);
            }

    // Comes after the callbacks, so a timed motor started in one already loses this frame's dt. A
    // controller and its extension count down separately.
    for (Controller* c : all)
    {
        c->Advance(dt);
        if (c->m_Extension)
            c->m_Extension->Advance(dt);
    }
}
}  // namespace inputkit
