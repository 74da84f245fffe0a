// The data builder's fields of lights and of the per-scene render settings.
#pragma once
#include <string>
#include <vector>

class Object;

bool IsLightingObject(Object& object);
// False for an unknown key or a value out of range.
bool ApplyLightingField(Object& object, const std::string& key, const std::vector<std::string>& values);
bool IsRenderSettingsObject(Object& object);
// The render settings' "skybox" (a material) and "sun" (a light); false
// when the target is of another kind.
bool SetRenderSettingsReference(Object& settings, const std::string& key, Object& target);
void RegisterLightingClasses();
