// Registration of the light probes asset class, for lists that must not see
// the asset's math headers.
#pragma once

void RegisterLightProbesClass();
