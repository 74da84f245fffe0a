// The internal calls behind the managed preferences class, over the shell's
// preferences store.
#pragma once

void RegisterPlayerPrefsBindings();
