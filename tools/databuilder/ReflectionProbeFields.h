// The data builder's fields of reflection probes.
#pragma once
#include <string>
#include <vector>

class Object;

bool IsReflectionProbeObject(Object& object);
// False for an unknown key or a value out of range.
bool ApplyReflectionProbeField(Object& object, const std::string& key, const std::vector<std::string>& values);
// "baked" and "custom": the probe's baked or custom texture.
bool SetReflectionProbeTexture(Object& probe, const std::string& key, Object& texture);
void RegisterReflectionProbeFieldClasses();
