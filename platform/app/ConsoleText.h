// Text from files or the command line, made safe for a console line.
#pragma once
#include <string>

namespace app
{
// Printable ASCII as it is, a backslash doubled, any other byte as \xNN
// (so a NUL cannot cut a message short and no control byte reaches the
// terminal).
std::string EscapeForConsole(const std::string& text);
}
