// The immediate-mode GUI's event record, as input producers fill it.
#pragma once

#include <cstdint>

// Holds a raw owning pointer, commandName, so copying, assigning and destroying are declared here
// and not left to the language; containers that keep events by value, such as the deque in
// GUIEventManager, go through them.
struct InputEvent
{
    enum Type : int64_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3,
        kKeyDown = 4,
        kKeyUp = 5,
        kScrollWheel = 6,
        kRepaint = 7,
        kLayout = 8,
        kDragUpdated = 9,
        kDragPerform = 10,
        kIgnore = 11,
        kUsed = 12,
        kValidateCommand = 13,
        kExecuteCommand = 14,
        kDragExited = 15,
        kContextClick = 16,
        kMouseEnterWindow = 20,
        kMouseLeaveWindow = 21,
    };
    // Modifier bits.
    enum : int32_t
    {
        // Bits combine: shift with caps lock is 33.
        kShift = 1,
        kCapsLock = 32,
    };

    // Starts as kIgnore because 0 is kMouseDown, and an unfilled event would read as a press.
    int64_t type = kIgnore;
    float mousePosition[2] = {0.0f, 0.0f};
    float delta[2] = {0.0f, 0.0f};
    int32_t button = 0;
    int32_t modifiers = 0;
    float pressure = 0.0f;
    int32_t clickCount = 0;
    uint16_t character = 0;
    uint16_t keycode = 0;
    int32_t displayIndex = 0;
    char* commandName = nullptr;  // owned

    explicit InputEvent(int displayIndex = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    void SetCommandName(const char* name);
};
