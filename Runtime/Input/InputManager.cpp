#include "Runtime/Input/InputManager.h"

InputManager& GetInputManager()
{
    static InputManager manager;
    return manager;
}
