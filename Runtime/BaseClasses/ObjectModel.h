// Start-up and shutdown of the object model, in the order engine
// initialisation runs them:
//   RuntimeInitialize (static initialisers: registry, id map, per-type sets,
//   message list)  ->  RegisterCoreModuleTypes and every module's class
//   registrations  ->  InitializeObjectModel  ->  ...  ->
//   InitializeObjectModelGraphics  ->  ...  ->  ShutdownObjectModel.
#pragma once

// The message parameter types (with the structures they live in).
void RegisterNonObjectTypes();
// One registration per class of this library; the engine's class list
// calls them in its order.
void RegisterBehaviourClass();
void RegisterComponentClass();
void RegisterEditorExtensionClass();
void RegisterNamedObjectClass();
void RegisterGameObjectClass();
void RegisterGlobalGameManagerClass();
void RegisterGameManagerClass();
void RegisterLevelGameManagerClass();
void RegisterTagManagerClass();
// The message parameter types, then this library's classes: what tests of
// the object model alone need.
void RegisterCoreModuleTypes();
// Numbers the types, builds the message list and the manager class table
// and runs the type init callbacks.
void InitializeObjectModel();
// Post-init callbacks, then the message tables.
void InitializeObjectModelGraphics();
void ShutdownObjectModel();
