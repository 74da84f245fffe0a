// What the script reference of a script-backed object needs of the scripting
// host: its script's class, a managed instance connected to its host object,
// and the transfers of the instance's serialized fields with the class's
// cached command lists.  The transfers run on the calling thread, so a
// loading thread can read an object's fields directly.
#pragma once
#include "Runtime/Serialize/SerializableManagedRef.h"

class StreamedBinaryReader;
class StreamedBinaryWriter;
class SafeBinaryReader;
class TypeTreeGenerator;

// Installed when the scripting manager wakes; cleared when it goes.
void InstallManagedReferenceHooks();
void ClearManagedReferenceHooks();

// The instance's fields (nothing without an instance).
void TransferManagedFields(StreamedBinaryReader& transfer, SerializableManagedRef& reference);
void TransferManagedFields(StreamedBinaryWriter& transfer, SerializableManagedRef& reference);
void TransferManagedFields(SafeBinaryReader& transfer, SerializableManagedRef& reference);
void TransferManagedFields(TypeTreeGenerator& transfer, SerializableManagedRef& reference);
void TransferManagedFields(PPtrRemapper& transfer, SerializableManagedRef& reference);
