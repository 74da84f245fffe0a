/*
 * Holds a colour setting as two plain colours plus up to two separately allocated gradients, and
 * moves it through the serializers. The mode decides which gradients have to exist: SetMode and
 * Transfer create them through the Edit methods, and BuildOptimized bakes those in use into
 * tables. A gradient the mode no longer needs stays allocated until the object is destroyed or
 * copied over from one without it. Reading handles an older form with packed colours and repairs
 * the key counts before a gradient is used.
 */
#include "Runtime/ParticleSystem/MinMaxGradient.h"

#include <algorithm>
#include <new>

#include "Runtime/Memory/MemoryMacros.h"
#include "Runtime/Serialize/TransferImplementation.h"

MinMaxGradient::MinMaxGradient(MemLabelId label) : m_Label(label) {}

// Both pointers are still null here, so CopyFrom allocates fresh gradients under the other
// object's label.
MinMaxGradient::MinMaxGradient(const MinMaxGradient& other) : m_Label(other.m_Label)
{
    CopyFrom(other);
}

// Keeps this object's own label, which its existing gradients need when they are freed.
MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    DestroyGradient(m_MinGradient);
    DestroyGradient(m_MaxGradient);
}

// Assigns into existing gradients, so references from the Edit methods survive a copy unless the
// source lacks that gradient; then it is destroyed here.
void MinMaxGradient::CopyFrom(const MinMaxGradient& other)
{
    minColor = other.minColor;
    maxColor = other.maxColor;
    m_MinMaxState = other.m_MinMaxState;
    const Gradient* sources[2] = {other.m_MinGradient, other.m_MaxGradient};
    Gradient** mine[2] = {&m_MinGradient, &m_MaxGradient};
    for (int i = 0; i < 2; ++i)
    {
        if (sources[i] == nullptr)
            DestroyGradient(*mine[i]);
        else
        {
            if (*mine[i] == nullptr)
                *mine[i] = CreateGradient();
            **mine[i] = *sources[i];
        }
    }
}

Gradient* MinMaxGradient::CreateGradient() const
{
    void* memory = ZERUZ_MALLOC_ALIGNED(m_Label, sizeof(Gradient), 16);
    return new (memory) Gradient();
}

// Ends the lifetime that placement new began, frees under the same label and nulls the caller's
// pointer, so a repeated call does nothing.
void MinMaxGradient::DestroyGradient(Gradient*& gradient) const
{
    if (gradient == nullptr)
        return;
    gradient->~Gradient();
    ZERUZ_FREE(m_Label, gradient);
    gradient = nullptr;
}

// The reference stays good until the gradient is destroyed by CopyFrom or the destructor; SetMode
// and Reset keep the allocation.
Gradient& MinMaxGradient::EditMaxGradient()
{
    if (m_MaxGradient == nullptr)
        m_MaxGradient = CreateGradient();
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::EditMinGradient()
{
    if (m_MinGradient == nullptr)
        m_MinGradient = CreateGradient();
    return *m_MinGradient;
}

// Never frees: going from two gradients to one colour and back finds both gradients with their old
// keys.
void MinMaxGradient::SetMode(uint16_t mode)
{
    m_MinMaxState = mode;
    if (UsesMaxGradient(mode))
        EditMaxGradient();
    if (UsesMinGradient(mode))
        EditMinGradient();
}

// Gradients are reset by assignment in place, and SetMode then adds those the new mode needs but
// which do not exist yet.
void MinMaxGradient::Reset(uint16_t mode)
{
    minColor = maxColor = ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_MinGradient != nullptr)
        *m_MinGradient = Gradient();
    if (m_MaxGradient != nullptr)
        *m_MaxGradient = Gradient();
    SetMode(mode);
}

// An entry the mode does not use is left as the caller passed it, so its contents must not be
// relied on.
void MinMaxGradient::BuildOptimized(OptimizedGradient pair[2]) const
{
    if (UsesMaxGradient(m_MinMaxState) && m_MaxGradient != nullptr)
        m_MaxGradient->BuildOptimized(pair[0]);
    if (UsesMinGradient(m_MinMaxState) && m_MinGradient != nullptr)
        m_MinGradient->BuildOptimized(pair[1]);
}

namespace
{
constexpr uint32_t kFloatColorMetaFlag = 0x200000;
constexpr uint32_t kGradientMetaFlag = 1;

// A float colour as a "ColorRGBA" node of four floats.
struct FloatColorNode
{
    // A reference, so that reading through the node writes straight into the caller's colour.
    ColorRGBAf& color;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(color.r, "r");
        transfer.Transfer(color.g, "g");
        transfer.Transfer(color.b, "b");
        transfer.Transfer(color.a, "a");
    }
};

// The older packed form: one "rgba" word whose bytes, in file order, are
// r, g, b, a.
struct PackedColorNode
{
    uint32_t rgba = 0xffffffffu;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { transfer.Transfer(rgba, "rgba"); }
};

template<class TransferFunction>
void TransferColor(ColorRGBAf& color, const char* name, TransferFunction& transfer, bool packed)
{
    if (packed)
    {
        // An absent colour reads as white.
        PackedColorNode node;
        transfer.Transfer(node, name);
        uint32_t v = node.rgba;
        // The shifts below expect r in the lowest byte. When the file's byte order differs, the
        // transferred word has been swapped, and swapping it again restores the file order. Bytes
        // ff 80 00 ff then form 0xff0080ff, which gives r = 1, g = 128 / 255 = 0.502, b = 0 and a
        // = 1.
        if (transfer.ConvertEndianess())
            v = __builtin_bswap32(v);
        color = ColorRGBAf((v & 0xff) / 255.0f, ((v >> 8) & 0xff) / 255.0f, ((v >> 16) & 0xff) / 255.0f, (v >> 24) / 255.0f);
        return;
    }
    FloatColorNode node{color};
    transfer.Transfer(node, name, kFloatColorMetaFlag);
}

struct GradientNode
{
    Gradient& gradient;
    static const char* GetTypeString() { return "Gradient"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { TransferGradient(gradient, transfer); }
};

// Only SafeBinaryReader is asked for a stored version; for other transfer types the answer is a
// constant false, so they always use the float colours.
template<class TransferFunction>
bool ReadsOlderVersion(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, SafeBinaryReader>)
        return transfer.IsVersionSmallerOrEqual(1);
    else
        return false;
}
}

// Defined here and not in the header, so callers elsewhere can use only the transfer types
// instantiated at the end.
template<class TransferFunction>
void TransferGradient(Gradient& g, TransferFunction& transfer)
{
    static const char* const kKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    transfer.SetVersion(2);
    // Asked after this node sets its own version, so the keys follow the gradient's version and
    // not that of the MinMaxGradient around it.
    const bool packed = ReadsOlderVersion(transfer);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        TransferColor(g.m_Keys[i], kKeyNames[i], transfer, packed);
    // Keys and times are transferred in full whatever the counts say, which gives every gradient
    // the same layout.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(g.m_ColorTimes[i], kColorTimeNames[i], kGradientMetaFlag);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(g.m_AlphaTimes[i], kAlphaTimeNames[i], kGradientMetaFlag);
    transfer.Transfer(g.m_Mode, "m_Mode", kGradientMetaFlag);
    transfer.Transfer(g.m_NumColorKeys, "m_NumColorKeys", kGradientMetaFlag);
    transfer.Transfer(g.m_NumAlphaKeys, "m_NumAlphaKeys", kGradientMetaFlag);
    transfer.Align();
    // A stored count of 200 becomes 8, and a count of 0 or 1 is raised to 2. The upper limit comes
    // first so that the Ensure calls never see a count beyond the arrays.
    if (transfer.IsReading())
    {
        // The key storage holds eight keys of each kind.
        g.m_NumColorKeys = std::min<uint8_t>(g.m_NumColorKeys, Gradient::kMaxKeys);
        g.m_NumAlphaKeys = std::min<uint8_t>(g.m_NumAlphaKeys, Gradient::kMaxKeys);
        g.EnsureTwoColorKeys();
        g.EnsureTwoAlphaKeys();
    }
}

template<class TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    const bool packed = ReadsOlderVersion(transfer);
    TransferColor(minColor, "minColor", transfer, packed);
    TransferColor(maxColor, "maxColor", transfer, packed);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        // No gradient data is visited in the remap pass; it only makes sure that the gradients of
        // the current mode exist.
        SetMode(m_MinMaxState);
    }
    else
    {
        // Stand in for gradients the mode does not use. Both nodes are thus always transferred,
        // while a read into an unused one is dropped on return and allocates nothing in this
        // object.
        Gradient unusedMax, unusedMin;
        GradientNode maxNode{UsesMaxGradient(m_MinMaxState) ? EditMaxGradient() : unusedMax};
        transfer.Transfer(maxNode, "maxGradient", kGradientMetaFlag);
        GradientNode minNode{UsesMinGradient(m_MinMaxState) ? EditMinGradient() : unusedMin};
        transfer.Transfer(minNode, "minGradient", kGradientMetaFlag);
    }
}

ZERUZ_INSTANTIATE_TRANSFER(MinMaxGradient)

template void TransferGradient(Gradient&, StreamedBinaryWriter&);
template void TransferGradient(Gradient&, StreamedBinaryReader&);
template void TransferGradient(Gradient&, PPtrRemapper&);
template void TransferGradient(Gradient&, TypeTreeGenerator&);
template void TransferGradient(Gradient&, SafeBinaryReader&);
