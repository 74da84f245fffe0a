// The web request module's stages in the runtime module list: requests can
// be created from its initialisation until its clean-up.
#pragma once

namespace ZeruzWebRequestModule
{
// Once: starts the manager and puts its per-frame update in
// "EarlyUpdate/ZeruzWebRequestUpdate".
void Initialize();
// After Initialize only: stops the manager (running requests are aborted).
// The player-loop slot stays.
void Cleanup();
}
