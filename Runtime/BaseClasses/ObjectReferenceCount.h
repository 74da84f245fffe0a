// A reference count on engine objects for owners that share one object
// (the realtime lighting data).  An object starts with one reference, its
// creator's; only counts above one are kept, in a table by instance id, so
// objects carry no extra field.  Main thread only, like the object event
// callbacks that drop an entry when its object is destroyed some other way.
#pragma once
#include <cstdint>

class Object;

void RetainObject(Object* object);
// Drops one reference; the last one destroys the object.
void ReleaseObject(Object* object);
// Retains the new object, releases the old one, stores the new one.
void SetObjectReference(Object*& slot, Object* object);
// The object's current count (1 for an object never retained).
int32_t GetObjectReferenceCount(const Object* object);
