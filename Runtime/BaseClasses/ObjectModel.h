// Start-up and shutdown of the object model, in the order engine
// initialisation runs them:
//   RuntimeInitialize (static initialisers: registry, id map, per-type sets,
//   message list)  ->  RegisterCoreModuleTypes and every module's class
//   registrations  ->  InitializeObjectModel  ->  ...  ->
//   InitializeObjectModelGraphics  ->  ...  ->  ShutdownObjectModel.
#pragma once

// The message parameter types, then the core module's classes.
void RegisterCoreModuleTypes();
// Numbers the types, builds the message list and the manager class table
// and runs the type init callbacks.
void InitializeObjectModel();
// Post-init callbacks, then the message tables.
void InitializeObjectModelGraphics();
void ShutdownObjectModel();
