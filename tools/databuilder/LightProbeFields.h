// The data builder's fields of light probes and of the lightmap settings.
#pragma once
#include <string>
#include <vector>

class Object;

bool IsLightProbeFieldsObject(Object& object);
// LightProbes: lattice OX OY OZ SX SY SZ NX NY NZ (origin, spacing, probes
// per axis; replaces the probes), ambient R G B (every probe's light).
// LightmapSettings: lightmapsmode 0|1, shadowmask 0|1, realtimelightmaps
// 0|1, gifixture FOLDER (the two-facing-quads realtime GI system: its files
// written to OUTDIR/FOLDER, its system and atlas added to the scene's
// mapping).  False for an
// unknown key or a value out of range, with the reason in error.
bool ApplyLightProbeField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error);
// The lightmap settings' "lightprobes" (a LightProbes asset) and "lightmap"
// (a 2D texture, appended); false when the target is of another kind.
bool SetLightmapSettingsReference(Object& settings, const std::string& key, Object& target);
// Where "gifixture" folders are below (the build's output folder).
void SetGIFixtureOutputFolder(const std::string& folder);
void RegisterLightProbeClasses();
