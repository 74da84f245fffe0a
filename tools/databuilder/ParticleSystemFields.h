// The particle system's description lines (one value unless shown):
//   duration S              "lengthInSec"
//   looping 0|1, prewarm 0|1, playonawake 0|1, autorandomseed 0|1
//   randomseed N, stopaction N, cullingmode N, ringbuffermode N,
//   simulationspace N (0 local, 1 world, 2 custom), scalingmode N
//   simulationspeed X, startdelay X [MAX]
//   startlifetime X [MAX], startspeed X [MAX], startsize X [MAX],
//   gravitymodifier X [MAX] (two values: a random value between them)
//   maxparticles N
//   emission 0|1, rate X [MAX], ratedistance X
//   burst TIME COUNT [CYCLES INTERVAL PROBABILITY]   appends a burst
//   userigidbody 0|1, ringbufferloop FROM TO (fractions of the lifetime),
//   startrotation X [MAX], randomizerotation X,
//   startcolor R G B A [R G B A] (0 to 1; two: a random pick between them)
//   the motion modules' lines: tools/databuilder/ParticleMotionFields.h
#pragma once
#include <string>
#include <vector>

class Object;

// Kept apart from the builder's unit: the particle values' colour type and
// the player settings' own would meet there.
bool IsParticleSystemObject(Object* object);
// object is a ParticleSystem.  False for an unknown or malformed line, with
// the reason in error.
bool ApplyParticleSystemField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error);
void RegisterParticleSystemClasses();
