// The data builder's setter for GUI styles held by a script component: one
// description line sets one member of the native style of a style field,
// which is made (through the style's own constructor) when the field holds
// none.  The field is then written by the engine's style field commands.
//
//   style FIELD name TEXT
//   style FIELD background STATE REFERENCE | textcolor STATE R G B A
//     (STATE: normal hover active focused onnormal onhover onactive onfocused)
//   style FIELD border|margin|padding|overflow LEFT RIGHT TOP BOTTOM
//   style FIELD font REFERENCE
//   style FIELD alignment|fontsize|fontstyle|imageposition|clipping N
//   style FIELD wordwrap|richtext|stretchwidth|stretchheight 0/1
//   style FIELD fixedwidth|fixedheight F | contentoffset X Y
#pragma once
#include <string>
#include <vector>

#include "tools/databuilder/ScriptFields.h"

bool SetScriptStyleField(ScriptingObjectPtr instance, const std::string& field, const std::string& member, const std::vector<std::string>& words,
                         const ObjectResolver& resolve, std::string& error);
