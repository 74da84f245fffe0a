// The engine class list: every native class of this program registers with
// the runtime type registry from here, once, before any object is made and
// before the types are numbered.  The player's engine start-up and the tests
// that need the engine's classes call it; nothing else enumerates classes.
// Main thread, at start-up.
#pragma once

// The non-object types ("int" ... "void") first, then the engine classes in
// their fixed order.  Classes this program does not contain are skipped.
void RegisterAllClasses();
