// Animator controllers of the data builder's text description, compiled
// with the controller compiler into the asset's constant.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/databuilder/ControllerAssets.h"

class AnimatorController;

// One field of an "AnimatorController" description (a controller without
// layer lines gets one "Base Layer" of weight 1):
//   name TEXT
//   parameter NAME float|int|bool|trigger [DEFAULT]
//   layer NAME WEIGHT [additive] [synced LAYER] [timing] [noik] [body WORD0 WORD1 WORD2] [bone PATH WEIGHT]...
//       a layer not synced with an earlier one owns a state machine of its
//       own, which the state, blend, default, transition and exit lines after
//       it fill (the lines before the first layer fill the first machine)
//   state NAME CLIPREFERENCE|- [speed S] [loop] [mirror] [cycle C] [nowrite] [tag T]
//         [speedparam P] [mirrorparam P] [cycleparam P] [timeparam P]
//       the first state is the default; NAME as SUB.STATE puts the state in
//       the nested machine SUB, whose first state is its own default
//   blend STATE PARAM CLIPREFERENCE THRESHOLD [CLIPREFERENCE THRESHOLD]...
//   blend2d STATE PARAMX PARAMY CLIPREFERENCE X Y [CLIPREFERENCE X Y]...
//   direct STATE CLIPREFERENCE PARAM|- [CLIPREFERENCE PARAM|-]... [normalized]
//       a one-dimensional, simple directional or direct blend tree for a
//       state declared with "-"
//   default STATE
//   transition FROM|any TO DURATION [exit T] [fixed] [offset O] [interrupt SOURCE] [unordered] [self]
//              [when PARAM MODE THRESHOLD]...
//       TO may be a nested machine SUB (its entry node); inside SUB, "Exit"
//       names its exit node and its states are named without the prefix
//   exit SUB TO [when PARAM MODE THRESHOLD]...   a way out of SUB's exit node
//   motion STATE CLIPREFERENCE|-
//       after a synchronized layer: the clip it plays in STATE (nested
//       states as SUB.STATE) in place of the state's own motion
//   behaviour STATE REFERENCE [REFERENCE]...
//       script objects (state machine behaviours) told of STATE's enter,
//       update and exit on the layer that owns the machine, after those of
//       earlier lines for the same state
// Clip references resolve to instance ids through resolveClip, behaviour
// references through resolveBehaviour (0 when none).  The constant is
// rebuilt after every field.
bool ApplyAnimatorControllerField(AnimatorController& controller, databuilder::ControllerDescription& description, const std::string& key,
                                  const std::vector<std::string>& values, const std::function<int32_t(const std::string&)>& resolveClip,
                                  const std::function<int32_t(const std::string&)>& resolveBehaviour, std::string& error);
