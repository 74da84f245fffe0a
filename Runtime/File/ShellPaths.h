// The application's standard folders, answered by the application shell.
//
// The shell installs its functions with SetShellPathProvider at start-up.
// Until it does, the defaults answer folders below a sandbox root:
// $ZERUZ_SANDBOX_ROOT, else $XDG_DATA_HOME/zeruz, else
// $HOME/.local/share/zeruz, with "Documents", "Library" and "Library/Caches"
// below it; the bundle is the executable's folder.
#pragma once
#include "Runtime/Strings/String.h"

struct ShellPathProvider
{
    // Each answers a NUL-terminated UTF-8 path kept alive by the provider, or
    // null when the folder is not known (asked again next time).
    const char* (*appBundlePath)();
    const char* (*documentsPath)();
    const char* (*libraryPath)();
    const char* (*cachesPath)();
};

// The table must outlive its use; null restores the defaults.  A null
// function in the table answers "not known".
void SetShellPathProvider(const ShellPathProvider* provider);

// The provider's answers; empty when not known.
core::string ShellAppBundlePath();
core::string ShellDocumentsPath();
core::string ShellLibraryPath();
core::string ShellCachesPath();

// The default sandbox root as the environment names it now; empty when
// none of the variables gives one.
core::string DefaultSandboxRoot();
