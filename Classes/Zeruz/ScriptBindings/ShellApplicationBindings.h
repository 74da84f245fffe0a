// The application internal calls the shell answers: the bundle's version and
// opening a web address.
#pragma once

void RegisterShellApplicationBindings();
