/*
 * Applies one keyed line of words to a Sprite or a SpriteAtlas. Each key tests its word count and
 * number format together with its name, so most malformed values fall through to the common error
 * at the end. Plain keys store a member, while the geometry keys rebuild vertex or index data
 * through the helpers. Order matters, because some keys compute from what is set at that moment:
 * "quad" reads the rectangle, pivot and scale, "indices" reads the vertex count, and an atlas
 * "entry" reads the finished sprite.
 */
#include "tools/databuilder/SpriteFields.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"

namespace
{
// Demands exactly count words, each a whole number text. On failure some of out may already be
// written, so callers pass a scratch buffer and store it only on success.
bool SpriteFieldFloats(const std::vector<std::string>& values, float* out, size_t count)
{
    if (values.size() != count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        char* end = nullptr;
        out[i] = std::strtof(values[i].c_str(), &end);
        // An empty word leaves end at its start, which the first test catches; the second refuses
        // trailing characters.
        if (end == values[i].c_str() || *end != '\0')
            return false;
    }
    return true;
}

// Base 0 accepts decimal, hexadecimal with 0x and octal with a leading zero. Range is left to the
// caller.
bool SpriteFieldInteger(const std::string& text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 0);
    return end != text.c_str() && *end == '\0';
}

std::string SpriteFieldJoin(const std::vector<std::string>& values)
{
    std::string s;
    for (size_t i = 0; i < values.size(); ++i)
        s += (i != 0 ? " " : "") + values[i];
    return s;
}

// Maps mesh positions (units around the pivot) to texture pixels so that
// the rectangle samples textureRect.
SpriteVector4f SpriteFieldUVTransform(const Sprite& s, const SpriteRectf& textureRect, SpriteVector2f textureRectOffset)
{
    // The result is scale and shift for x, then for y. With a rectangle 100 wide, pivot 0.5, 100
    // pixels per unit, textureRect.x 20 and no offset, the shift is 20 + 50 = 70. The left edge at
    // -0.5 then maps to pixel 20 and the right edge at 0.5 to pixel 120.
    const float ppu = s.m_PixelsToUnits;
    return {ppu, textureRect.x - textureRectOffset.x + s.m_Rect.width * s.m_Pivot.x, ppu,
            textureRect.y - textureRectOffset.y + s.m_Rect.height * s.m_Pivot.y};
}

// Replaces all vertices with the given positions, three floats each. The geometry is unshared
// first because the vertex data is then changed in place. The index buffer and submeshes are left
// alone.
void SpriteFieldSetPositions(Sprite& s, const std::vector<float>& xyz)
{
    SpriteRenderData& rd = s.m_RD;
    rd.UnshareGeometry();
    VertexData& vd = rd.GetGeometry()->vertexData;
    const uint32_t count = uint32_t(xyz.size() / 3);
    vd.Clear();
    vd.Resize(count, (1u << kVertexChannelPosition) | (1u << kVertexChannelTexCoord0), 0, DefaultStreamsLayout(), kDefaultChannelFormats);
    // Vertices lie a stride apart because the layout has a texture coordinate channel besides the
    // position. Only the 12 bytes of three floats are copied for each.
    const uint32_t stride = vd.GetStream(0).stride;
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(vd.GetDataPtr() + size_t(v) * stride, &xyz[3 * v], 12);
}

// Replaces the index buffer, two bytes per index, and leaves a single submesh covering all of it.
// The vertex count is copied from the current vertex data, so positions must be set before
// indices.
void SpriteFieldSetIndices(Sprite& s, const std::vector<uint16_t>& indices)
{
    SharedMeshData& g = *s.m_RD.GetGeometry();
    g.indexBuffer.resize_uninitialized(indices.size() * 2);
    if (!indices.empty())
        std::memcpy(g.indexBuffer.data(), indices.data(), indices.size() * 2);
    SubMesh sub;
    sub.indexCount = uint32_t(indices.size());
    sub.vertexCount = g.vertexData.GetVertexCount();
    g.subMeshes.clear();
    g.subMeshes.push_back(sub);
}

// Checks the type of what the resolver returns before the cast; null stands for both a missing
// object and one of another type.
Texture2D* SpriteFieldTexture(const std::string& reference, const SpriteFieldResolver& resolve)
{
    Object* o = resolve(reference, TypeOf<Texture2D>());
    return o != nullptr && o->Is<Texture2D>() ? static_cast<Texture2D*>(o) : nullptr;
}
}

bool ApplySpriteField(Sprite& s, const std::string& key, const std::vector<std::string>& values, const SpriteFieldResolver& resolve,
                      std::string& error)
{
    float f[8];
    long long n = 0;
    SpriteRenderData& rd = s.m_RD;
    if (key == "name" && !values.empty())
        return s.SetName(SpriteFieldJoin(values).c_str()), true;
    if (key == "rect" && SpriteFieldFloats(values, f, 4))
        return s.m_Rect = {f[0], f[1], f[2], f[3]}, true;
    if (key == "offset" && SpriteFieldFloats(values, f, 2))
        return s.m_Offset = {f[0], f[1]}, true;
    if (key == "border" && SpriteFieldFloats(values, f, 4))
        return s.m_Border = {f[0], f[1], f[2], f[3]}, true;
    if (key == "pivot" && SpriteFieldFloats(values, f, 2))
        return s.m_Pivot = {f[0], f[1]}, true;
    // Zero must be refused because "quad" divides by this value.
    if (key == "pixelsperunit" && SpriteFieldFloats(values, f, 1) && f[0] > 0)
        return s.m_PixelsToUnits = f[0], true;
    if (key == "extrude" && values.size() == 1 && SpriteFieldInteger(values[0], n) && n >= 0)
        return s.m_Extrude = uint32_t(n), true;
    // Only the word "1" sets the flag; any other word clears it.
    if (key == "polygon" && values.size() == 1)
        return s.m_IsPolygon = values[0] == "1", true;
    // Each line adds a tag, so repeating the key builds a list instead of replacing the value.
    if (key == "tag" && values.size() == 1)
        return s.m_AtlasTags.push_back(core::string(values[0].c_str())), true;
    if (key == "key" && values.size() == 5)
    {
        // All five words are parsed before the key is touched, so a bad one leaves it unchanged.
        // The first four are cut to 32 bits for the guid and the fifth is kept in full.
        long long parts[5];
        for (int i = 0; i < 5; ++i)
            if (!SpriteFieldInteger(values[size_t(i)], parts[i]))
                return false;
        for (int i = 0; i < 4; ++i)
            s.m_RenderDataKey.guid[i] = uint32_t(parts[i]);
        s.m_RenderDataKey.id = parts[4];
        return true;
    }
    if (key == "atlas" && values.size() == 1)
    {
        Object* atlas = resolve(values[0], TypeOf<SpriteAtlas>());
        // The comma expression stores the id and yields true, and the store is skipped when
        // nothing was resolved.
        return atlas != nullptr && (s.m_SpriteAtlas.m_InstanceID = atlas->GetInstanceID(), true);
    }
    if ((key == "texture" || key == "alphatexture") && values.size() == 1)
    {
        Texture2D* t = SpriteFieldTexture(values[0], resolve);
        if (t == nullptr)
            return false;
        (key == "texture" ? rd.texture : rd.alphaTexture).m_InstanceID = t->GetInstanceID();
        return true;
    }
    if (key == "texturerect" && SpriteFieldFloats(values, f, 4))
        return rd.textureRect = {f[0], f[1], f[2], f[3]}, true;
    if (key == "texturerectoffset" && SpriteFieldFloats(values, f, 2))
        return rd.textureRectOffset = {f[0], f[1]}, true;
    if (key == "uvtransform" && SpriteFieldFloats(values, f, 4))
        return rd.uvTransform = {f[0], f[1], f[2], f[3]}, true;
    if (key == "downscale" && SpriteFieldFloats(values, f, 1))
        return rd.downscaleMultiplier = f[0], true;
    if (key == "settings" && values.size() == 1 && SpriteFieldInteger(values[0], n) && n >= 0)
        return rd.settingsRaw = uint32_t(n), true;
    if (key == "quad" && values.empty())
    {
        const float ppu = s.m_PixelsToUnits;
        // A 100 by 50 rectangle with pivot 0.5, 0.5 and 100 pixels per unit spans -0.5 to 0.5 in x
        // and -0.25 to 0.25 in y.
        const float x0 = -s.m_Rect.width * s.m_Pivot.x / ppu, x1 = x0 + s.m_Rect.width / ppu;
        const float y0 = -s.m_Rect.height * s.m_Pivot.y / ppu, y1 = y0 + s.m_Rect.height / ppu;
        SpriteFieldSetPositions(s, {x0, y0, 0, x1, y0, 0, x0, y1, 0, x1, y1, 0});
        // The corners run from low to high x, first at low y and then at high y. The two triangles
        // share the diagonal between corners 1 and 2.
        SpriteFieldSetIndices(s, {0, 1, 2, 2, 1, 3});
        // A texture rectangle given earlier is kept. The default must be in place before the
        // transform below is computed from it.
        if (rd.textureRect.width == 0 && rd.textureRect.height == 0)
            rd.textureRect = s.m_Rect;
        rd.uvTransform = SpriteFieldUVTransform(s, rd.textureRect, rd.textureRectOffset);
        return true;
    }
    if (key == "vertices" && !values.empty() && values.size() % 3 == 0)
    {
        // Sets positions only: unlike "quad" it leaves the UV transform as it is.
        std::vector<float> xyz(values.size());
        if (!SpriteFieldFloats(values, xyz.data(), values.size()))
            return false;
        SpriteFieldSetPositions(s, xyz);
        return true;
    }
    if (key == "indices" && !values.empty())
    {
        std::vector<uint16_t> indices;
        // Indices must fit 16 bits, so 65535 is the highest. The geometry is touched only once
        // every word has passed.
        for (const std::string& v : values)
        {
            if (!SpriteFieldInteger(v, n) || n < 0 || n >= (1 << 16))
                return false;
            indices.push_back(uint16_t(n));
        }
        SpriteFieldSetIndices(s, indices);
        return true;
    }
    // The words are name, parent number, length and the three position coordinates. The bone is
    // appended only when all have parsed.
    if (key == "bone" && values.size() == 6)
    {
        SpriteBone bone;
        bone.name = values[0].c_str();
        if (!SpriteFieldInteger(values[1], n))
            return false;
        bone.parentId = int32_t(n);
        std::vector<std::string> rest(values.begin() + 2, values.end());
        if (!SpriteFieldFloats(rest, f, 4))
            return false;
        bone.length = f[0];
        bone.position = Vector3f(f[1], f[2], f[3]);
        s.m_Bones.push_back(bone);
        return true;
    }
    // Each line adds one closed group of points: "0 0 1 0 1 1" is an outline of three.
    if (key == "shape" && !values.empty() && values.size() % 2 == 0)
    {
        std::vector<float> xy(values.size());
        if (!SpriteFieldFloats(values, xy.data(), values.size()))
            return false;
        dynamic_array<SpriteVector2f> outline;
        for (size_t i = 0; i < xy.size(); i += 2)
            outline.push_back({xy[i], xy[i + 1]});
        s.m_PhysicsShape.push_back(std::move(outline));
        return true;
    }
    error = "unknown or malformed Sprite field " + key;
    return false;
}

bool ApplySpriteAtlasField(SpriteAtlas& a, const std::string& key, const std::vector<std::string>& values, const SpriteFieldResolver& resolve,
                           std::string& error)
{
    float f[2];
    if (key == "name" && !values.empty())
        return a.SetName(SpriteFieldJoin(values).c_str()), true;
    if (key == "tag" && values.size() == 1)
        return a.m_Tag = values[0].c_str(), true;
    if (key == "variant" && values.size() == 1)
        return a.m_IsVariant = values[0] == "1", true;
    // The sprite and its name are appended together so that both lists keep the same order. The
    // name is the one the sprite has now, so it must be set before this line.
    if (key == "packed" && values.size() == 1)
    {
        Object* o = resolve(values[0], TypeOf<Sprite>());
        if (o == nullptr || !o->Is<Sprite>())
            return false;
        PPtr<Sprite> p;
        p.m_InstanceID = o->GetInstanceID();
        a.m_PackedSprites.push_back(p);
        a.m_PackedSpriteNamesToIndex.push_back(core::string(o->GetName()));
        return true;
    }
    // The words are sprite, texture and the x and y of the sprite's place in that texture.
    if (key == "entry" && values.size() == 4)
    {
        Object* o = resolve(values[0], TypeOf<Sprite>());
        Texture2D* t = SpriteFieldTexture(values[1], resolve);
        std::vector<std::string> at(values.begin() + 2, values.end());
        if (o == nullptr || !o->Is<Sprite>() || t == nullptr || !SpriteFieldFloats(at, f, 2))
            return false;
        const Sprite& s = *static_cast<const Sprite*>(o);
        SpriteAtlasData d;
        d.texture.m_InstanceID = t->GetInstanceID();
        // The size comes from the sprite's texture rectangle when that has a width, otherwise from
        // its own rectangle. A 64 by 32 sprite placed at 128, 0 gets the rectangle 128, 0, 64, 32.
        const SpriteRectf own = s.m_RD.textureRect.width > 0 ? s.m_RD.textureRect : s.m_Rect;
        d.textureRect = {f[0], f[1], own.width, own.height};
        d.textureRectOffset = s.m_RD.textureRectOffset;
        // Computed against the place in the atlas texture, so the sprite's unchanged mesh samples
        // the right pixels there.
        d.uvTransform = SpriteFieldUVTransform(s, d.textureRect, d.textureRectOffset);
        d.downscaleMultiplier = s.m_RD.downscaleMultiplier;
        // The packed flag is added to the sprite's other settings bits, which are carried over;
        // the sprite itself is not changed.
        d.settingsRaw = s.m_RD.settingsRaw | kSpritePacked;
        a.AddRenderData(s.GetRenderDataKey(), d);
        return true;
    }
    error = "unknown or malformed SpriteAtlas field " + key;
    return false;
}
