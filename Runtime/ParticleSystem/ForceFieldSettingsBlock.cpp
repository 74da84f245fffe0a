/*
 * Manages a reference-counted settings block that its holders share until one wants to change it.
 * Create builds a block, Release drops a reference and destroys the block with the last one, and
 * Unshare gives a writer a block of its own.
 */
#include "Runtime/ParticleSystem/ForceFieldSettingsBlock.h"

#include <new>

#include "Runtime/Memory/MemoryMacros.h"

ForceFieldSettingsBlock::ForceFieldSettingsBlock(MemLabelId label)
    : curves{MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label),
             MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label), MinMaxCurve(label)},
      vectorField(label), m_Label(label)
{
}

ForceFieldSettingsBlock::ForceFieldSettingsBlock(const ForceFieldSettingsBlock& other)
    : settings(other.settings),
      curves{other.curves[0], other.curves[1], other.curves[2], other.curves[3], other.curves[4],
             other.curves[5], other.curves[6], other.curves[7], other.curves[8]},
      vectorField(other.m_Label), m_Label(other.m_Label)
{
    // The reference count is not copied, so the new block does not inherit the source's holders.
    vectorField.assign(other.vectorField.begin(), other.vectorField.end());
    for (int i = 0; i < 3; ++i)
        vectorFieldSize[i] = other.vectorFieldSize[i];
}

ForceFieldSettingsBlock* ForceFieldSettingsBlock::Create(MemLabelId label)
{
    void* memory = ZERUZ_MALLOC_ALIGNED(label, sizeof(ForceFieldSettingsBlock), alignof(ForceFieldSettingsBlock));
    return new (memory) ForceFieldSettingsBlock(label);
}

void ForceFieldSettingsBlock::Destroy(ForceFieldSettingsBlock* block)
{
    // The label lives inside the block, so it is read before the destructor ends the block's life.
    const MemLabelId label = block->m_Label;
    block->~ForceFieldSettingsBlock();
    ZERUZ_FREE(label, block);
}

void ForceFieldSettingsBlock::Release()
{
    // fetch_sub returns the previous count, so 1 means this was the last reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        Destroy(this);
}

ForceFieldSettingsBlock* ForceFieldSettingsBlock::Unshare(ForceFieldSettingsBlock* block)
{
    if (block->m_RefCount.load(std::memory_order_acquire) == 1)
        return block;
    void* memory = ZERUZ_MALLOC_ALIGNED(block->m_Label, sizeof(ForceFieldSettingsBlock), alignof(ForceFieldSettingsBlock));
    ForceFieldSettingsBlock* copy = new (memory) ForceFieldSettingsBlock(*block);
    // Released only after copying, since this reference keeps the source alive; the caller must
    // continue with the returned pointer.
    block->Release();
    return copy;
}
