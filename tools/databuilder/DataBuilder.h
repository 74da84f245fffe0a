// The data builder: turns a small text description into the engine's
// serialized files ("globalgamemanagers", "level0", ...).  Objects are made
// with the engine's own classes and written with their own transfer code.
//
// Description, one statement a line ('#' starts a comment):
//   file NAME                       start a file (written as OUTDIR/NAME; may hold spaces)
//   version N | bigendian 0/1 | typetrees 0/1   options of the current file
//   external PATH                   a referenced file (file ID = its place + 1)
//   object LOCALID CLASS            start an object of an engine class
//   KEY VALUES...                   a field of the current object (below)
// GameObject: name TEXT, layer N, tag N, active 0/1, component LOCALID
// Transform: position X Y Z, rotation X Y Z W, scale X Y Z, parent LOCALID
// TagManager: tag NAME, layer N NAME, sortinglayer NAME ID
// InputManager: axis NAME, TYPE, POSITIVE, NEGATIVE, ALTPOSITIVE, ALTNEGATIVE,
//   GRAVITY, DEAD, SENSITIVITY, SNAP, AXIS, INVERT, JOYNUM (comma-separated,
//   buttons by key name or empty); the first replaces the default table
// RuntimeInitializeOnLoadManager: assembly NAME, namespace NAME
// PlayerSettings: company NAME, product NAME, colorspace N
// BuildSettings: scene PATH (in build order), version TEXT (default: this engine's)
// PhysicsManager: gravity X Y Z, autosync 0/1, reusecollisions 0/1,
//   ignorelayers A B
// Rigidbody: mass M, drag D, kinematic 0/1, gravity 0/1, interpolate 0-2,
//   constraints BITS, collisiondetection 0-3
// BoxCollider: size X Y Z, center X Y Z; SphereCollider: radius R,
//   center X Y Z; both: trigger 0/1, enabled 0/1
// TextAsset: name TEXT, text TEXT
// MeshFilter: mesh REFERENCE; MeshRenderer: material REFERENCE (one slot
//   each, in order), enabled 0/1, castshadows 0-3, receiveshadows 0/1,
//   reflectionprobes 0-3, sortinglayer N, sortingorder N
// AudioClip: name TEXT, pack PATH (a WAV or Ogg Vorbis file), clicktrack BPM
//   BEATS RATE [pcm|adpcm|vorbis], loadtype N, preload 0/1, background 0/1;
//   the encoded data goes to OUTDIR/FILENAME.resource
// AudioSource: clip REFERENCE, enabled, playonawake, loop, mute (0/1),
//   volume, pitch, spatialblend, mindistance, maxdistance, pan, priority
// AudioSource: also output REFERENCE (an AudioMixerGroup)
// AudioMixer: name TEXT, group REF NAME [PARENT], snapshot REF NAME and the
//   other fields of tools/databuilder/AudioMixerAssets.h; AudioMixerGroup and
//   AudioMixerSnapshot objects take theirs from their mixer
// AudioLowPassFilter: enabled 0/1, cutoff HZ, resonance Q; AudioListener: enabled 0/1
// Shader: pack PATH (a shader description of tools/shaderpacker, with its
//   stage files beside it; a relative path from the working folder)
// Mesh: name TEXT, primitive quad|cube|sphere|capsule [SEGMENTS] (replaces
//   the geometry), ribbon HALFWIDTH X Y Z... (a flat band facing up along a
//   centre line; replaces the geometry), vertices/normals X Y Z..., tangents/colors X Y Z W...,
//   uv SET DIM VALUES..., format CHANNEL FORMAT DIM (channel and vertex
//   format numbers), indexformat 16|32, submesh INDEX
//   triangles|strip|quads|lines|linestrip|points INDICES..., bindpose 16
//   numbers per matrix (row by row), skin (4 weights, 4 bone indices per
//   vertex), blendshape NAME (INDEX DX DY DZ)..., compression 0-3,
//   readable 0/1, bounds (recalculates)
// AnimatorController: name TEXT, parameter, layer, state NAME CLIPREFERENCE,
//   transition (see tools/databuilder/ControllerFields.h)
// Avatar: name TEXT, rig humanoid (the 25-bone test rig) or rig generic
//   NAME:PARENT:X,Y,Z ... (parents as earlier node indices, -1 for the first)
// Texture2D: see TextureFields.h (size, format, mips, readable, sampler
//   settings, colour space, usage, pattern or raw pixels, stream NAME)
// Sprite, SpriteAtlas: see SpriteFields.h (rectangles, pivots, borders,
//   pixels per unit, tags, render-data keys, geometry, packed render data)
// Texture3D, Texture2DArray: the same with size W H D, without image and
//   stream (TextureFields.h)
// MonoManager: assembly NAME TYPE (in build order), script REFERENCE
// MonoScript: name TEXT, class NAME, namespace NAME, assembly NAME, order N,
//   hash 32 HEX DIGITS (byte order)
// MonoBehaviour (a script component): script REFERENCE (a MonoScript of this
//   description, written before its users), enabled 0/1, then
//   field PATH VALUES... for the script instance's fields (ScriptFields.h):
//   numbers, booleans, strings, object references, arrays and lists (one
//   element per value), nested serializable classes and elements by path
//   ("inner.count", "points[1].x").  Script components need the script
//   classes in a running scripting domain of the builder's process
//   (StartDataBuilderScripting below, or the caller's own).
// References name objects of the same file by local ID, or objects of another
// file as FILEID:LOCALID (FILEID counts the file's externals from 1).
#pragma once
#include <string>

// Registers the engine classes the builder knows (once per process).
void InitializeDataBuilder();
// Writes every file of the description into outputFolder; false, with the
// line and reason in error, on the first fault, which leaves outputFolder
// untouched (the files are staged and moved into place together).
bool BuildDataFromDescription(const std::string& description, const std::string& outputFolder, std::string& error);

// True when the description makes script components (MonoBehaviour objects).
bool DescriptionHasScriptComponents(const std::string& description);
// A scripting domain over the engine's assemblies and the game's
// ("Game.dll"), for a process that has none; the classes are those linked
// into the program.  Stopped, with its manager destroyed, by the second.
bool StartDataBuilderScripting(std::string& error);
void StopDataBuilderScripting();
