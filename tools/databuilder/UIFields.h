// The data builder's fields of canvases, canvas renderers and canvas groups.
#pragma once
#include <string>
#include <vector>

class Object;

bool IsUIObject(Object& object);
// False for an unknown key or a value out of range.
bool ApplyUIField(Object& object, const std::string& key, const std::vector<std::string>& values);
// A canvas's world camera; false when either object is of another kind.
bool SetCanvasCameraReference(Object& canvas, Object& camera);
void RegisterUIBuilderClasses();
