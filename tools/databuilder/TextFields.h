// The data builder's fields of fonts and text meshes.
#pragma once
#include <string>
#include <vector>

class Object;
struct RuntimeTypeRecord;

// The object a description reference names, of the given class; null when
// there is none.
typedef Object* (*TextReferenceResolver)(void* context, const std::string& reference, const RuntimeTypeRecord* type);

bool IsTextObject(Object& object);
// False for an unknown key, a value out of range or an unreadable file.
bool ApplyTextField(Object& object, const std::string& key, const std::vector<std::string>& values, TextReferenceResolver resolve,
                    void* context, std::string& error);
void RegisterTextClasses();
