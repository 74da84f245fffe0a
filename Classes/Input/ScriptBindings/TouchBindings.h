// The touch internal calls of the managed input class, over the shell's
// touch table.
#pragma once

void RegisterTouchBindings();
