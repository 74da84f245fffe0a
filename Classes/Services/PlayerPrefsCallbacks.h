// Called with 0 before a script's PlayerPrefs.DeleteAll removes every key and
// with 1 after, so whoever caches preferences can let go of them and write
// back what must survive.  Created on first use.
#pragma once
#include "Runtime/Utilities/CallbackArray.h"

CallbackArray1<int>& GetPlayerPrefsDeleteAllCallbacks();
