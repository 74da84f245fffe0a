/*
 * Applies description lines to light probes and lightmap settings, told apart by dynamic_cast. For
 * probes, a lattice line builds the positions and cells and sizes the light arrays that ambient
 * and probe lines then fill, so it comes first. For settings, a gifixture line writes the GI
 * system's files, adds a system and an atlas to the scene mapping and keeps the system in a
 * file-level variable. Later girenderer references read that variable to add one renderer per
 * quad, in quad order.
 */
#include "tools/databuilder/LightProbeFields.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tools/databuilder/LightProbeLattice.h"
#include "tools/gibuilder/GIBuilder.h"

namespace
{
// Words beyond first + count are ignored here; callers test the exact count themselves. A failure
// can leave out partly filled, so callers pass a local array and copy from it only on success.
bool ProbeFieldFloats(const std::vector<std::string>& values, size_t first, float* out, size_t count)
{
    if (values.size() < first + count)
        return false;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string& text = values[first + i];
        char* end = nullptr;
        out[i] = std::strtof(text.c_str(), &end);
        if (end == text.c_str() || *end != '\0')
            return false;
    }
    return true;
}

// Base 10 and whole text only, so "3.0" fails at the dot. strtoll clamps a number too large for
// it, and the caller's range test then refuses the clamped value.
bool ProbeFieldInt(const std::string& text, long long& out)
{
    char* end = nullptr;
    out = std::strtoll(text.c_str(), &end, 10);
    return end != text.c_str() && *end == '\0';
}

// Keeps a lattice small enough for a description: 64 probes per axis.
const long long kMaxLatticeProbesPerAxis = 64;

bool ApplyProbesField(LightProbes& probes, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    if (key == "lattice")
    {
        LightProbeLatticeDesc desc;
        float f[6] = {};
        if (values.size() != 9 || !ProbeFieldFloats(values, 0, f, 6))
            return error = "lattice needs an origin, a spacing and three probe counts", false;
        for (int axis = 0; axis < 3; ++axis)
        {
            long long n = 0;
            // Two probes per axis are the least that enclose a cube. The upper limit makes the
            // narrowing to int lossless and caps a lattice at 64 * 64 * 64 = 262144 probes, or 63
            // * 63 * 63 * 6 = 1500282 inner cells.
            if (!ProbeFieldInt(values[size_t(6 + axis)], n) || n < 2 || n > kMaxLatticeProbesPerAxis)
                return error = "lattice probe counts run from 2 to 64", false;
            desc.counts[axis] = int(n);
        }
        desc.origin = Vector3f(f[0], f[1], f[2]);
        desc.spacing = Vector3f(f[3], f[4], f[5]);
        // Built in a local, so a refused lattice leaves the object's present probes as they were.
        LightProbeData data;
        if (!BuildLightProbeLattice(desc, data))
            return error = "lattice spacing must be positive", false;
        // New positions void the old light, so a lattice line placed after ambient or probe lines
        // wipes what they set.
        probes.m_Data = data;
        // Light and occlusion follow the probe count: unlit, unshadowed.
        SphericalHarmonicsL2 dark;
        dark.SetZero();
        probes.m_BakedCoefficients.assign(size_t(data.GetProbeCount()), dark);
        probes.m_BakedLightOcclusion.assign(size_t(data.GetProbeCount()), LightProbeOcclusion());
        return true;
    }
    if (key == "ambient")
    {
        float c[3] = {};
        if (values.size() != 3 || !ProbeFieldFloats(values, 0, c, 3))
            return error = "ambient needs a colour R G B", false;
        if (probes.m_BakedCoefficients.empty())
            return error = "ambient needs the probes' lattice first", false;
        for (SphericalHarmonicsL2& sh : probes.m_BakedCoefficients)
        {
            // Zeroed first, so a second ambient line replaces the first instead of adding to it.
            // This also erases the light of earlier probe lines, which therefore belong after
            // ambient.
            sh.SetZero();
            sh.AddAmbient(ColorRGBAf(c[0], c[1], c[2], 1.0f));
        }
        return true;
    }
    if (key == "probe")
    {
        // One probe's light, named by its position: X Y Z then the 27
        // coefficients, channel by channel (red's 9, green's 9, blue's 9).
        float f[30] = {};
        if (values.size() != 30 || !ProbeFieldFloats(values, 0, f, 30))
            return error = "probe needs a position X Y Z and 27 coefficients", false;
        const Vector3f at(f[0], f[1], f[2]);
        const std::vector<Vector3f>& positions = probes.m_Data.m_Positions;
        // Bounded by both arrays, since the coefficients are indexed by probe and must not be
        // overrun if the two sizes differ.
        for (size_t i = 0; i < positions.size() && i < probes.m_BakedCoefficients.size(); ++i)
        {
            const Vector3f d = positions[i] - at;
            // Positions were computed as origin + index * spacing in floats, so 3 * 0.1 need not
            // equal a parsed 0.3 exactly. The tolerance on each axis absorbs that rounding.
            if (std::fabs(d.x) <= 1e-4f && std::fabs(d.y) <= 1e-4f && std::fabs(d.z) <= 1e-4f)
            {
                // Copied unscaled, replacing the probe's earlier light: f[3] to f[11] are red,
                // f[12] to f[20] green and f[21] to f[29] blue.
                for (int k = 0; k < 27; ++k)
                    probes.m_BakedCoefficients[i].sh[k] = f[3 + k];
                return true;
            }
        }
        return error = "no probe of the lattice lies at that position", false;
    }
    return false;
}

std::string g_GIOutputFolder;
// The system of the last successful gifixture line. Only one is held, so a fixture's girenderer
// lines must come before the next gifixture line.
gibuilder::System g_GIFixtureSystem;

// A hash of the scene's realtime GI whose first four bytes hold the given
// id (little-endian), the rest zero.
Hash128 GIFixtureHash(uint32_t id)
{
    Hash128 hash;
    // Lowest byte first: 405500 is 0x62FFC, which gives the bytes FC 2F 06 00.
    for (int i = 0; i < 4; ++i)
        hash.bytes[i] = uint8_t(id >> (8 * i));
    return hash;
}

// The two facing quads (or the floor beside a wall) as the scene's one
// realtime GI system on one 16 x 16 atlas: its files go below the output folder at FOLDER, its mapping into
// the settings ("girenderer" lines then name the quads' renderers).
bool ApplyGIFixture(LightmapSettings& settings, const std::string& folder, const std::string& kind, std::string& error)
{
    // The folder gets joined to the output folder, so it may not start at the root or climb. The
    // ".." test is a substring search and refuses a name such as "a..b" too.
    if (folder.empty() || folder[0] == '/' || folder.find("..") != std::string::npos)
        return error = "the GI folder must be a plain relative path", false;
    if (kind != "facingquads" && kind != "floorwall")
        return error = "unknown GI fixture " + kind, false;
    // The scene's surfaces give the solver their albedo and emission through
    // their materials' meta passes: the GI files carry none.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    const bool floorWall = kind == "floorwall";
    gibuilder::System system = floorWall ? gibuilder::FloorBesideWall(none, none, none) : gibuilder::TwoFacingQuads(1.0f, none, none, none);
    // Each kind takes three ids in a row: facing quads use 405500 for the radiosity hash, 405501
    // for the input hash and 405502 for the atlas hash.
    const uint32_t firstId = floorWall ? 406600 : 405500;
    system.radiosityHash = GIFixtureHash(firstId);
    const Hash128 input = GIFixtureHash(firstId + 1);
    // The same 16 bytes become the system's guid here and the mapping's inputSystemHash below, so
    // both carry one identity. This has to happen before the files are written.
    memcpy(&system.guid.A, input.bytes, 8);
    memcpy(&system.guid.B, input.bytes + 8, 8);
    const std::string out = g_GIOutputFolder.empty() ? folder : g_GIOutputFolder + "/" + folder;
    // Written before the mapping or the kept system changes, so a failed write leaves both as they
    // were.
    if (!gibuilder::WriteSystemFiles(out, system))
        return error = "cannot write the GI files to " + out, false;
    g_GIFixtureSystem = system;
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    EnlightenSystemInformation info;
    // The three indices are the list sizes before the push_backs, which makes them the places the
    // new entries will take. In an empty mapping all three are 0. The system's renderers are to
    // start at rendererIndex.
    info.rendererIndex = uint32_t(mapping.m_Renderers.size());
    info.atlasIndex = int32_t(mapping.m_SystemAtlases.size());
    info.inputSystemHash = input;
    info.radiositySystemHash = system.radiosityHash;
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash = GIFixtureHash(firstId + 2);
    atlas.firstSystemId = int32_t(mapping.m_Systems.size());
    mapping.m_Systems.push_back(info);
    mapping.m_SystemAtlases.push_back(atlas);
    return true;
}

// The next quad of the last fixture system drawn by a renderer: the meta
// pass draws it over the quad's whole chart of the system's output.
bool AddGIFixtureRenderer(LightmapSettings& settings, Object& renderer)
{
    EnlightenSceneMapping& mapping = settings.GetEnlightenSceneMapping();
    if (mapping.m_Systems.empty())
        return false;
    EnlightenSystemInformation& system = mapping.m_Systems.back();
    // The count of renderers added so far is also the index of the next quad: 0 on the first call,
    // 1 on the second.
    const size_t quad = system.rendererSize;
    // Refuses a renderer once the quads are used up. It also refuses when the system's renderers
    // no longer end the list, because a system describes its renderers as one unbroken run of
    // rendererSize entries from rendererIndex.
    if (quad >= g_GIFixtureSystem.quads.size() || system.rendererIndex + system.rendererSize != mapping.m_Renderers.size())
        return false;
    const gibuilder::Quad& q = g_GIFixtureSystem.quads[quad];
    const float w = float(g_GIFixtureSystem.outputWidth), h = float(g_GIFixtureSystem.outputHeight);
    EnlightenRendererInformation record;
    record.renderer = renderer.GetInstanceID();
    record.systemId = int32_t(mapping.m_Systems.size() - 1);
    // Scale, then offset, as fractions of the system's output. A chart of 8 texels per side at (8,
    // 0) in a 16 x 16 output would give 0.5, 0.5, 0.5, 0.
    record.dynamicLightmapSTInSystem[0] = float(q.texelsPerSide) / w;
    record.dynamicLightmapSTInSystem[1] = float(q.texelsPerSide) / h;
    record.dynamicLightmapSTInSystem[2] = float(q.chartX) / w;
    record.dynamicLightmapSTInSystem[3] = float(q.chartY) / h;
    mapping.m_Renderers.push_back(record);
    // Counting the pushed record makes rendererIndex + rendererSize equal the list size again, as
    // the next call requires. The lookup is rebuilt last, from the finished list.
    ++system.rendererSize;
    mapping.RebuildRendererLookup();
    return true;
}

bool ApplySettingsField(LightmapSettings& settings, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    // The folder, then the scene: "facingquads" (the default) or "floorwall".
    if (key == "gifixture" && (values.size() == 1 || values.size() == 2))
        return ApplyGIFixture(settings, values[0], values.size() == 2 ? values[1] : "facingquads", error);
    // The remaining keys are switches taking a single 0 or 1. gifixture has to be handled above,
    // since a folder name would fail this test.
    if (values.size() != 1 || (values[0] != "0" && values[0] != "1"))
        return false;
    if (key == "realtimelightmaps")
        return settings.SetRealtimeLightmapsEnabled(values[0] == "1"), true;
    if (key == "lightmapsmode")
        return settings.SetLightmapsMode(values[0] == "1" ? 1 : 0), true;
    if (key == "shadowmask")
        return settings.SetUseShadowmask(values[0] == "1"), true;
    return false;
}
} // namespace

// Names the same two types that ApplyLightProbeField dispatches on; a type added to one belongs in
// the other.
bool IsLightProbeFieldsObject(Object& object)
{
    return dynamic_cast<LightProbes*>(&object) != nullptr || dynamic_cast<LightmapSettings*>(&object) != nullptr;
}

bool ApplyLightProbeField(Object& object, const std::string& key, const std::vector<std::string>& values, std::string& error)
{
    if (LightProbes* probes = dynamic_cast<LightProbes*>(&object))
        return ApplyProbesField(*probes, key, values, error);
    if (LightmapSettings* settings = dynamic_cast<LightmapSettings*>(&object))
        return ApplySettingsField(*settings, key, values, error);
    return false;
}

bool SetLightmapSettingsReference(Object& settings, const std::string& key, Object& target)
{
    LightmapSettings* s = dynamic_cast<LightmapSettings*>(&settings);
    if (s == nullptr)
        return false;
    // The target's type is tested first, so an object of another kind never reaches
    // SetLightProbes.
    if (key == "lightprobes")
        return dynamic_cast<LightProbes*>(&target) != nullptr && (s->SetLightProbes(&target), true);
    // No type test here: the mapping keeps just the target's instance ID. The order of these lines
    // decides which quad each renderer gets.
    if (key == "girenderer")
        return AddGIFixtureRenderer(*s, target);
    if (key == "lightmap" && dynamic_cast<Texture2D*>(&target) != nullptr)
    {
        // Only the lightmap texture is filled in; the entry's other members keep their defaults.
        LightmapData lightmap;
        lightmap.m_Lightmap = target.GetInstanceID();
        s->AppendLightmaps(0, {lightmap});
        return true;
    }
    return false;
}

// Read when a gifixture line is applied, so it must be set before then. ApplyGIFixture adds the
// "/" itself, and with an empty folder it uses the fixture's relative path alone.
void SetGIFixtureOutputFolder(const std::string& folder) { g_GIOutputFolder = folder; }

void RegisterLightProbeClasses() { RegisterLightProbesClass(); }
