// The data builder's field setter for script components: one description
// line sets one field of a script instance, found by its path through the
// class's fields, the nested serializable objects and the elements of arrays
// and lists.  The instance is then written by the engine's own field
// commands, so only what those commands serialize reaches the file.
//
// A path is names joined by "."; a name may carry an element index
// ("points[2].x"), which grows the array or list to hold it.  The words set
// the field at the end of the path: a number, a boolean (0/1/true/false), a
// string (the words joined by spaces), an object reference (a reference the
// resolver understands, "0" for none), a curve (time and value pairs, flat
// tangents; or keys TIME:VALUE[:IN:OUT] with their tangents; "-" for no
// keys), or, for an array or list, one element per word.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Scripting/ScriptingTypes.h"

class Object;

// The object named by a reference word; null (with the reason in error) when
// there is none.  expected is the managed class of the field it goes into
// (null when the caller has none), so that an object of a file outside the
// description can stand in as that class.
typedef std::function<Object*(const std::string& reference, ScriptingClassPtr expected, std::string& error)> ObjectResolver;

bool SetScriptField(ScriptingObjectPtr instance, const std::string& path, const std::vector<std::string>& words,
                    const ObjectResolver& resolve, std::string& error);
