// Fields of the data builder's Sprite and SpriteAtlas objects.
//
// Sprite: name TEXT, rect X Y W H, offset X Y, border L B R T, pivot X Y,
//   pixelsperunit N, extrude N, polygon 0/1, tag NAME (one per atlas tag),
//   key G0 G1 G2 G3 ID (render-data key: four GUID words, a 64-bit number),
//   atlas REFERENCE, texture REFERENCE, alphatexture REFERENCE,
//   texturerect X Y W H, texturerectoffset X Y, uvtransform A B C D,
//   downscale F, settings N, quad (the rectangle around the pivot as two
//   triangles, in units, with the texture mapping that samples texturerect),
//   vertices X Y Z..., indices I..., bone NAME PARENT LENGTH X Y Z,
//   shape X Y ... (one outline)
// SpriteAtlas: name TEXT, tag TEXT, variant 0/1, packed SPRITE (a packed
//   sprite and its name), entry SPRITE TEXTURE X Y (the sprite's pixels at
//   X Y of the texture, packed: its mapping is stored under the sprite's key)
#pragma once
#include <functional>
#include <string>
#include <vector>

class Object;
class Sprite;
class SpriteAtlas;
struct RuntimeTypeRecord;

typedef std::function<Object*(const std::string& reference, const RuntimeTypeRecord* type)> SpriteFieldResolver;

bool ApplySpriteField(Sprite& sprite, const std::string& key, const std::vector<std::string>& values, const SpriteFieldResolver& resolve,
                      std::string& error);
bool ApplySpriteAtlasField(SpriteAtlas& atlas, const std::string& key, const std::vector<std::string>& values, const SpriteFieldResolver& resolve,
                           std::string& error);
