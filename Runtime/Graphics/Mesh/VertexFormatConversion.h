// Converting vertex channels between layouts and formats, and choosing the
// formats a device accepts.
#pragma once
#include <cstdint>

#include "Runtime/Graphics/Mesh/VertexData.h"

struct GraphicsCaps;

// Converts every channel of the mask, lowest first, for vertexCount vertices.
// An unsupported format pair is reported once and leaves that destination
// channel as it was.
void ConvertVertexChannels(uint32_t vertexCount, uint32_t channelMask, const StreamInfo* srcStreams, const ChannelInfo* srcChannels,
    const uint8_t* srcBuffer, const StreamInfo* dstStreams, const ChannelInfo* dstChannels, uint8_t* dstBuffer);
void ConvertVertexData(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, const uint8_t* srcBuffer,
    const VertexData& destination, uint8_t* dstBuffer);

// Skinning capability bit: the device skins from the mesh's stored formats.
constexpr uint32_t kSkinningReadsStoredFormats = 4;

// The formats to upload: accepted dimensions per format are read from the
// capability record; skinningFlags are the device's skinning capability bits.
void GetDeviceChannelFormats(const GraphicsCaps& caps, uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask);
// The same over a bare table of accepted-dimension masks (bit d-1: dimension d).
void GetDeviceChannelFormats(const uint32_t acceptedDimensions[kVertexFormatCount], uint32_t skinningFlags, const VertexData& data,
    ChannelFormat formats[kVertexChannelCount], uint32_t& changedMask);

// Single components, as the conversion applies them.
uint8_t VertexFloatToUNorm8(float x);
int8_t VertexFloatToSNorm8(float x);
// The 8-bit to half tables (entry per byte; SNorm8 by the byte's signed value).
const uint16_t* GetUNorm8ToHalfTable();
const uint16_t* GetSNorm8ToHalfTable();
