// The baked light probes of the loaded scenes: probe positions, the cells
// between them (tetrahedra inside the hull, outer cells beyond it), their
// SH lighting and shadow-mask occlusion, and the realtime coefficients the
// realtime GI manager lends.  The main thread owns every change; render
// jobs read the asset while it stays unchanged.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/LightProbesClass.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/SerializedTypes.h"

// 3x4 values (row, column), held column by column; stored row by row.
struct Matrix3x4f
{
    float m_Data[12] = {};
    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }

    static const char* GetTypeString() { return "Matrix3x4f"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[3][4] = {
            {"e00", "e01", "e02", "e03"}, {"e10", "e11", "e12", "e13"}, {"e20", "e21", "e22", "e23"}};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(Get(row, column), kNames[row][column]);
    }
};

// One cell.  Inner when indices[3] >= 0; an outer cell is a hull face
// (corners 0..2) extrapolated along the hull rays, with -1 in indices[3]
// for a cubic and any other negative value for a quadratic polynomial.
struct Tetrahedron
{
    int32_t indices[4] = {0, 0, 0, 0};
    int32_t neighbors[4] = {0, 0, 0, 0};
    Matrix3x4f matrix;

    static const char* GetTypeString() { return "Tetrahedron"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetTetrahedralization
{
    std::vector<Tetrahedron> m_Tetrahedra;
    std::vector<Vector3f> m_HullRays;  // one per probe

    static const char* GetTypeString() { return "ProbeSetTetrahedralization"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct ProbeSetIndex
{
    Hash128 m_Hash;
    int32_t m_Offset = 0;
    int32_t m_Size = 0;

    static const char* GetTypeString() { return "ProbeSetIndex"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Two unsigned 64-bit words, the first eight bytes first.
struct ProbeHashLess
{
    bool operator()(const Hash128& a, const Hash128& b) const;
};

struct TetrahedronWeights
{
    float w[4] = {0, 0, 0, 0};
};

struct LightProbeData
{
    ProbeSetTetrahedralization m_Tetrahedralization;
    std::vector<ProbeSetIndex> m_ProbeSets;
    std::vector<Vector3f> m_Positions;
    std::map<Hash128, int32_t, ProbeHashLess> m_NonTetrahedralizedProbeSetIndexMap;

    int GetProbeCount() const { return int(m_Positions.size()); }
    int GetCellCount() const { return int(m_Tetrahedralization.m_Tetrahedra.size()); }

    // Walks from the cell named by hint to the cell holding position; hint
    // is the final cell.  Allocates nothing; at most one step per cell.
    static void FindTetrahedron(const LightProbeData& data, const Vector3f& position, int32_t& hint, TetrahedronWeights& weights);
    // Weights of position in an outer cell: corners 0..2 moved outward
    // along their hull rays until the face passes through the position.
    static void GetOuterCellWeights(const Vector3f corners[3], const std::vector<Vector3f>& hullRays, const Vector3f& position,
        const Tetrahedron& cell, TetrahedronWeights& weights);

    static const char* GetTypeString() { return "LightProbeData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct LightProbeOcclusion
{
    int32_t m_ProbeOcclusionLightIndex[4] = {-1, -1, -1, -1};
    float m_Occlusion[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int8_t m_OcclusionMaskChannel[4] = {-1, -1, -1, -1};

    static const char* GetTypeString() { return "LightProbeOcclusion"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<>
struct SerializeTraits<SphericalHarmonicsL2>
{
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool kIsBasic = false;
    template<class TransferFunction>
    static void Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
    {
        static const char* const kNames[27] = {"sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]",
            "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < 27; ++i)
            transfer.Transfer(data.sh[i], kNames[i]);
    }
};

class LightProbes : public NamedObject
{
    ZERUZ_OBJECT_TYPE(LightProbes)
    ZERUZ_DECLARE_TRANSFER(LightProbes)
public:
    explicit LightProbes(MemLabelId label);
    ~LightProbes() override;
    void AwakeFromLoad(int awakeMode) override;

    // Stores the realtime GI manager's array (or none) once the render jobs
    // that may read the old one are done, and announces the change.  An
    // array of another size than the probe count changes nothing.
    void SetRealtimeCoefficients(const std::vector<SphericalHarmonicsL2>* coefficients);
    const std::vector<SphericalHarmonicsL2>* GetRealtimeCoefficients() const { return m_RealtimeCoefficients; }

    // Empty when the loaded cells or arrays broke the asset's invariants.
    bool WasRefusedAtLoad() const { return m_RefusedAtLoad; }

    LightProbeData m_Data;
    std::vector<SphericalHarmonicsL2> m_BakedCoefficients;
    std::vector<LightProbeOcclusion> m_BakedLightOcclusion;

private:
    // False (with the asset's name logged) when a cell names a probe or a
    // cell outside the tables, or a per-probe array has another count.
    bool ValidateLoadedData() const;
    void RefuseLoadedData();

    const std::vector<SphericalHarmonicsL2>* m_RealtimeCoefficients = nullptr;
    bool m_RefusedAtLoad = false;
};

// The probe sets by hash, as the realtime GI manager looks them up.
struct ProbeSetIndexMap
{
    std::vector<std::pair<Hash128, ProbeSetIndex>> m_Entries;

    static void Build(const LightProbeData& data, ProbeSetIndexMap& map);
    // The set's m_Offset, or -1 when the hash is absent.
    static int32_t FindOffset(const ProbeSetIndexMap& map, const Hash128& hash);
};

// The asset the active lightmap settings name, or none.
LightProbes* GetCurrentLightProbes();
