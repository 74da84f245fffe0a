// Shared by the scene and resource API tests (one binary over the scene
// test environment with the scripting host started).
#pragma once

namespace sceneapitest
{
// Collects the managed heap and runs the finalizers it queued, so that the
// operations the scripts let go of hand their native records back.
void CollectManagedGarbage();
}  // namespace sceneapitest
