// Animator controllers of the data builder's text description, compiled
// with the controller compiler into the asset's constant.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/databuilder/ControllerAssets.h"

class AnimatorController;

// One field of an "AnimatorController" description (one state machine; a
// controller without layer lines gets one "Base Layer" of weight 1):
//   name TEXT
//   parameter NAME float|int|bool|trigger [DEFAULT]
//   layer NAME WEIGHT [additive] [synced LAYER]
//   state NAME CLIPREFERENCE [speed S] [loop]     (the first is the default)
//   transition FROM|any TO DURATION [exit T] [fixed] [offset O] [when PARAM MODE THRESHOLD]...
// Clip references resolve to instance ids through resolveClip (0 when none).
// The constant is rebuilt after every field.
bool ApplyAnimatorControllerField(AnimatorController& controller, databuilder::ControllerDescription& description, const std::string& key,
                                  const std::vector<std::string>& values, const std::function<int32_t(const std::string&)>& resolveClip,
                                  std::string& error);
