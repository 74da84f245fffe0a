// The key and mouse-button internal calls of the managed input class, over
// the legacy input manager's key states.
#pragma once

void RegisterInputKeyBindings();
