// The internal calls behind the managed screen and cursor classes, answered
// by the iOS screen manager.
#pragma once

void RegisterScreenBindings();
