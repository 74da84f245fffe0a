// Depth-stencil states and the registry of render-pass attachment formats.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/Shaders/GraphicsCaps.h"

namespace
{
// Engine comparisons: 0 disabled, 1 Never, 2 Less, 3 Equal, 4 LessEqual,
// 5 Greater, 6 NotEqual, 7 GreaterEqual, 8 Always.
MTLCompareFunction StencilCompare(int comparison)
{
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionLess, MTLCompareFunctionEqual, MTLCompareFunctionLessEqual,
        MTLCompareFunctionGreater, MTLCompareFunctionNotEqual, MTLCompareFunctionGreaterEqual, MTLCompareFunctionAlways,
    };
    return comparison >= 0 && comparison < 9 ? kTable[comparison] : MTLCompareFunctionAlways;
}

// The depth range is reversed (depth clears to 1 - d): the ordering
// comparisons turn round.
MTLCompareFunction DepthCompare(int comparison)
{
    static const MTLCompareFunction kTable[9] = {
        MTLCompareFunctionAlways, MTLCompareFunctionNever, MTLCompareFunctionGreater, MTLCompareFunctionEqual,
        MTLCompareFunctionGreaterEqual, MTLCompareFunctionLess, MTLCompareFunctionNotEqual, MTLCompareFunctionLessEqual,
        MTLCompareFunctionAlways,
    };
    return comparison >= 0 && comparison < 9 ? kTable[comparison] : MTLCompareFunctionAlways;
}

// Stencil operations 0 to 7 have the Metal numbers.
MTLStencilOperation StencilOperation(int operation)
{
    return operation >= 0 && operation <= 7 ? static_cast<MTLStencilOperation>(operation) : MTLStencilOperationKeep;
}

MTLRef<MTLStencilDescriptor> StencilFace(const GfxStencilState& s, int comparison, int fail, int depthFail, int pass)
{
    MTLRef<MTLStencilDescriptor> face = MTLRef<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor());
    face->stencilCompareFunction = StencilCompare(comparison);
    face->stencilFailureOperation = StencilOperation(fail);
    face->depthFailureOperation = StencilOperation(depthFail);
    face->depthStencilPassOperation = StencilOperation(pass);
    face->readMask = s.readMask;
    face->writeMask = s.writeMask;
    return face;
}
}

MTLDepthStencilState* GfxDeviceMetalBase::CreateDepthStencilState(const DepthStencilKey& key)
{
    MTLDevice* device = GetMetalMTLDevice();
    if (device == nullptr)
        return nullptr;
    MTLRef<MTLStencilDescriptor> front, back;
    if (key.stencilState != nullptr && key.hasStencil)
    {
        const GfxStencilState& s = key.stencilState->sourceState;
        if (s.frontCompare != 0)
            front = StencilFace(s, s.frontCompare, s.frontFail, s.frontDepthFail, s.frontPass);
        if (s.backCompare != 0)
            back = StencilFace(s, s.backCompare, s.backFail, s.backDepthFail, s.backPass);
    }
    MTLRef<MTLDepthStencilDescriptor> descriptor = MTLRef<MTLDepthStencilDescriptor>::Adopt(new MTLDepthStencilDescriptor());
    const GfxDepthState depth = key.depthState != nullptr ? key.depthState->sourceState : GfxDepthState();
    descriptor->depthCompareFunction = DepthCompare(depth.depthFunc);
    descriptor->depthWriteEnabled = depth.depthWrite && key.hasDepth;
    // Old systems take the faces the other way round under an inverted
    // projection.
    if (GetGraphicsCaps().metal.olderThanOS81 && key.invertProjection)
        std::swap(front, back);
    descriptor->frontFaceStencil = front;
    descriptor->backFaceStencil = back;
    descriptor->setLabel("DepthState");
    return device->newDepthStencilStateWithDescriptor(descriptor.get());
}

MTLDepthStencilState* GfxDeviceMetalBase::GetDepthStencilState(const DepthStencilKey& key)
{
    return m_DepthStencilStates.Get(key, [](const DepthStencilKey& k) { return CreateDepthStencilState(k); });
}

bool MetalAttachmentFormatsLess::operator()(const MetalAttachmentFormats& a, const MetalAttachmentFormats& b) const
{
    uint16_t wa[11], wb[11];
    std::memcpy(wa, &a, sizeof wa);
    std::memcpy(wb, &b, sizeof wb);
    for (int i = 10; i >= 0; --i)
        if (wa[i] != wb[i])
            return wa[i] < wb[i];
    return false;
}

uint16_t GfxDeviceMetalBase::GetAttachmentFormatsIndex(const MetalAttachmentFormats& formats)
{
    auto it = m_AttachmentFormats.lower_bound(formats);
    if (it != m_AttachmentFormats.end() && std::memcmp(&it->first, &formats, sizeof formats) == 0)
        return it->second;
    const uint16_t index = static_cast<uint16_t>(m_AttachmentFormatList.size());
    it = m_AttachmentFormats.emplace_hint(it, formats, index);
    m_AttachmentFormatList.push_back(&it->first);
    return index;
}
