// Description lines of the particle motion modules.  Each key is the
// module's name, a dot and the setting:
//   velocity.enabled 0|1, velocity.x|y|z CURVE, velocity.orbitalx|y|z CURVE,
//   velocity.offsetx|y|z CURVE, velocity.radial CURVE,
//   velocity.speedmodifier CURVE, velocity.worldspace 0|1
//   force.enabled, force.x|y|z CURVE, force.worldspace, force.randomizeperframe
//   limitvelocity.enabled, limitvelocity.x|y|z|magnitude|drag CURVE,
//   limitvelocity.separateaxes, limitvelocity.worldspace, limitvelocity.dampen X,
//   limitvelocity.dragbysize, limitvelocity.dragbyvelocity
//   inheritvelocity.enabled, inheritvelocity.mode 0|1, inheritvelocity.curve CURVE
//   size.enabled, size.x|y|z CURVE, size.separateaxes
//   sizebyspeed.enabled, sizebyspeed.x|y|z CURVE, sizebyspeed.range MIN MAX,
//   sizebyspeed.separateaxes
//   rotation.enabled, rotation.x|y|z CURVE (radians per second),
//   rotation.separateaxes; rotationbyspeed the same and .range MIN MAX
//   noise.enabled, noise.strength|strengthy|strengthz|scrollspeed CURVE,
//   noise.remap|remapy|remapz|positionamount|rotationamount|sizeamount CURVE,
//   noise.separateaxes, noise.damping, noise.remapenabled,
//   noise.frequency X, noise.octaves 1..4, noise.octavemultiplier 0..1,
//   noise.octavescale 1..4, noise.quality 0|1|2 (1D, 2D, 3D)
//   customdata.enabled, customdata.mode0|mode1 0|1|2 (off, vector, colour),
//   customdata.components0|components1 1..4, customdata.vectorI_J CURVE,
//   customdata.colorI R G B A (or two colours: a random blend)
//   sheet.enabled, sheet.mode 0|1 (grid, sprites), sheet.timemode 0|1|2
//   (lifetime, speed, FPS), sheet.fps X, sheet.frameovertime|startframe
//   CURVE, sheet.speedrange MIN MAX, sheet.tilesx|tilesy N,
//   sheet.animation 0|1 (whole sheet, one row), sheet.row N,
//   sheet.randomrow 0|1, sheet.cycles X
//   externalforces.enabled, externalforces.multiplier X,
//   externalforces.filter 0|1|2 (layer mask, list, both),
//   externalforces.mask N (a 32-bit layer mask, decimal or 0x hex)
//   collision.enabled, collision.type 0|1 (planes, world), collision.mode
//   0|1 (3D, 2D physics), collision.quality 0|1|2 (high, medium, low),
//   collision.dampen|bounce|lifetimeloss CURVE, collision.minkillspeed X,
//   collision.maxkillspeed X, collision.radiusscale X, collision.voxelsize X,
//   collision.colliderforce X, collision.forcebyangle|forcebyspeed|forcebysize,
//   collision.dynamic, collision.messages, collision.maxshapes N,
//   collision.collideswith N (a layer mask); the planes are references:
//   collision.plane0 .. collision.plane5 REF (a Transform)
//   trigger.enabled, trigger.radiusscale X, trigger.inside|outside|enter|exit
//   0|1|2 (ignore, kill, report); the colliders are references:
//   trigger.collider0 .. trigger.collider5 REF (a component of the
//   collider's game object)
// A CURVE is one number (a constant), two (a random value between them) or
// "curve SCALE T V T V ..." (keys at times T with values V, joined by
// straight lines, times SCALE).
#pragma once
#include <string>
#include <vector>

class ParticleSystemModules;

// True when the key belongs to a motion module (handled is set), with the
// reason in error when its values are malformed.
bool ApplyParticleMotionField(ParticleSystemModules& modules, const std::string& key, const std::vector<std::string>& values, std::string& error,
                              bool& handled);
