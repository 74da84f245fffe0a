#include "Classes/ShellAssert.h"

#include "Runtime/Logging/LogAssert.h"

void ShellAssertionFailure(const char* method, const char* sourceFile, const char* description)
{
    // The one fatal path of the engine: logged, then FatalStop.
    DebugStringToFileFormat(sourceFile, 0, kAssert, "*** Assertion failure in %s, %s: %s", method, sourceFile, description);
    FatalStop();
}
