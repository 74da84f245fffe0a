// The particle system's description lines (one value unless shown):
//   duration S              "lengthInSec"
//   looping 0|1, prewarm 0|1, playonawake 0|1, autorandomseed 0|1
//   randomseed N, stopaction N, cullingmode N, ringbuffermode N,
//   simulationspace N (0 local, 1 world, 2 custom), scalingmode N,
//   customspace REF (the custom space's Transform)
//   simulationspeed X, startdelay X [MAX]
//   startlifetime X [MAX], startspeed X [MAX], startsize X [MAX],
//   gravitymodifier X [MAX] (two values: a random value between them)
//   maxparticles N
//   emission 0|1, rate X [MAX], ratedistance X
//   burst TIME COUNT [CYCLES INTERVAL PROBABILITY]   appends a burst
//   userigidbody 0|1, ringbufferloop FROM TO (fractions of the lifetime),
//   startrotation X [MAX], randomizerotation X,
//   startcolor R G B A [R G B A] (0 to 1; two: a random pick between them)
//   shape 0|1, shapetype N (the shape's type number), shapeangle DEGREES,
//   shapelength X, shapethickness X (radius thickness), shapedonut X,
//   shaperadius X [MODE SPREAD], shapearc DEGREES [MODE SPREAD] (modes:
//   0 random, 1 loop, 2 ping-pong, 3 burst spread), shapeboxthickness X Y Z,
//   shapeposition X Y Z, shaperotation X Y Z (degrees), shapescale X Y Z,
//   shaperandomdirection X, shapesphericaldirection X, shaperandomposition X,
//   shapealign 0|1, shapeplacement N (0 vertex, 1 edge, 2 triangle),
//   shapemeshspawn MODE [SPREAD] (how mesh placement walks its source),
//   shapeusemeshcolors 0|1, shapematerialindex N (that submesh alone; -1
//   all of them), shapenormaloffset X,
//   shapemesh REF, shapemeshrenderer REF, shapeskinnedmeshrenderer REF,
//   shapesprite REF, shapespriterenderer REF, shapetexture REF (references
//   resolved by the builder, see ParticleShapeReferenceClass)
//   sheet.sprite REF appends a frame to the texture sheet's sprites (with
//   sheet.mode 1)
//   subemitter REF TYPE [PROPERTIES [PROBABILITY]]   appends a sub-emitter
//   (TYPE 0 birth, 1 collision, 2 death, 3 trigger, 4 manual; PROPERTIES
//   the inherited bits) and switches the module on
//   trails MODE (0 a trail per particle, 1 ribbons) switches trails on;
//   trailratio X, traillifetime X [MAX], trailminvertexdistance X,
//   trailtexturemode N, trailribboncount N, trailshadowbias X,
//   trailwidth X [MAX], trailworldspace 0|1, trailsizeaffectswidth 0|1,
//   trailsizeaffectslifetime 0|1, trailinheritcolor 0|1, trailcolor and
//   trailcolorlifetime as colorlifetime (over the trail, over the life)
//   the motion modules' lines: tools/databuilder/ParticleMotionFields.h
#pragma once
#include <cstdint>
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
// Clips of the description bind particle settings by name ("UVModule.fps")
// through the particle systems' animation binding: registered for the
// builder's clip build (after the classes).
void StartParticleSystemAnimationBinding();
// ParticleSystemRenderer: rendermode 0-5, sortmode 0-3, alignment 0-4,
// minsize F, maxsize F, normaldirection F, pivot X Y Z, allowroll 0/1;
// mesh, mesh1, mesh2, mesh3 REF (the meshes of render mode 4) are set by
// the builder through SetParticleSystemRendererMesh.
// False with error empty for a key it does not know.
bool IsParticleSystemRendererObject(Object* object);
// Sets mesh slot 0 to 3 of a ParticleSystemRenderer.
void SetParticleSystemRendererMesh(Object& object, int slot, int32_t meshInstanceID);
bool ApplyParticleSystemRendererField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error);
// The class a shape reference line names ("Mesh", "Texture2D", ...), null
// when the key is no such line.
const char* ParticleShapeReferenceClass(const std::string& key);
// Sets the reference of such a line to the instance id.
void SetParticleShapeReference(Object& object, const std::string& key, int32_t instanceID);
// A "subemitter" line whose reference resolved to instanceID; values are
// the line's values after the reference.
bool AddParticleSubEmitter(Object& object, int32_t instanceID, const std::vector<std::string>& values, std::string& error);
