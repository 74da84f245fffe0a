// The graphics device's operations, once, in the order of their virtual
// slots.  Every device class, the null device, the golden-list test and (in
// time) the recording client and the render thread's dispatch are expanded
// from these lists: adding an operation is one line here.
//
// X(slot, Name, commandId, base, Return, Neutral, (Parameters), (Arguments))
//   commandId  the command the recording client writes, 0 for none
//   base       PURE (no base body), NOOP (the base returns Neutral) or
//              BODY (the base body is in GfxDevice*.cpp)
//   Neutral    what a no-op or the null device answers (void() for void)
//
// Slots 0 and 1 are the destructor and the deleting destructor.
#pragma once

// The caller passes the name of its own macro as X, and the list applies it once per slot.
// Parameters and Arguments stay in parentheses so their commas don't split the row; a Return or
// Neutral with a bare comma would break it. Neutral can name a member, as slot 43 does with
// m_WorldMatrix, so it compiles only where that member is in scope. Slot numbers are literals and
// the other lists start at 279, so a row added mid-list shifts every later number. Command ids
// don't follow slot order: slot 18 has 10015, slot 19 has 10013. Every row but the last needs its
// backslash, and a // comment inside would swallow the rest.
#define GFX_DEVICE_OPERATIONS(X) \
    X(2, InvalidateState, 10001, BODY, void, void(), (), ()) \
    X(3, BeforeNativePluginEvent, 0, BODY, void, void(), (), ()) \
    X(4, AfterNativePluginEvent, 0, BODY, void, void(), (), ()) \
    X(5, GetDeviceLevel, 0, NOOP, int, 0, (), ()) \
    X(6, SetGraphicsCapsValue, 0, BODY, void, void(), (int field, int value), (field, value)) \
    X(7, SetMaxBufferedFrames, 10002, BODY, void, void(), (int frames), (frames)) \
    X(8, Clear, 10003, PURE, void, void(), (uint32_t clearFlags, const GfxColor& color, float depth, uint32_t stencil), (clearFlags, color, depth, stencil)) \
    X(9, SetInvertProjectionMatrix, 10006, BODY, void, void(), (bool enable), (enable)) \
    X(10, BackendNotify, 10007, NOOP, void, void(), (int notification), (notification)) \
    X(11, GetRenderJobDivisor, 0, NOOP, int, 1, (), ()) \
    X(12, GetMinItemsPerRenderJob, 0, BODY, int, 128, (), ()) \
    X(13, CreateBlendState, 10008, PURE, DeviceBlendState*, nullptr, (const GfxBlendState& state), (state)) \
    X(14, CreateDepthState, 10009, PURE, DeviceDepthState*, nullptr, (const GfxDepthState& state), (state)) \
    X(15, CreateStencilState, 10010, PURE, DeviceStencilState*, nullptr, (const GfxStencilState& state), (state)) \
    X(16, CreateRasterState, 10011, PURE, DeviceRasterState*, nullptr, (const GfxRasterState& state), (state)) \
    X(17, SetBlendState, 10012, PURE, void, void(), (const DeviceBlendState* state), (state)) \
    X(18, SetRasterState, 10015, PURE, void, void(), (const DeviceRasterState* state), (state)) \
    X(19, SetDepthState, 10013, PURE, void, void(), (const DeviceDepthState* state), (state)) \
    X(20, SetStencilState, 10014, PURE, void, void(), (const DeviceStencilState* state, int stencilRef), (state, stencilRef)) \
    X(21, SetGlobalStencilBits, 0, BODY, void, void(), (int bits), (bits)) \
    X(22, SetSRGBWrite, 10016, PURE, void, void(), (bool enable), (enable)) \
    X(23, GetSRGBWrite, 0, PURE, bool, false, (), ()) \
    X(24, SetUserBackfaceMode, 10004, PURE, void, void(), (bool enable), (enable)) \
    X(25, SetForceCullMode, 10005, PURE, void, void(), (int cullMode), (cullMode)) \
    X(26, SetWireframe, 10122, PURE, void, void(), (bool wire), (wire)) \
    X(27, GetWireframe, 0, PURE, bool, false, (), ()) \
    X(28, SetWorldMatrixAndType, 0, BODY, void, void(), (const Matrix4x4f& matrix, int transformType), (matrix, transformType)) \
    X(29, SetWorldMatrix, 10017, BODY, void, void(), (const Matrix4x4f& matrix), (matrix)) \
    X(30, SetViewMatrix, 10018, BODY, void, void(), (const Matrix4x4f& matrix), (matrix)) \
    X(31, SetProjectionMatrix, 10019, BODY, void, void(), (const Matrix4x4f& matrix), (matrix)) \
    X(32, UpdateViewProjectionMatrix, 10020, BODY, void, void(), (), ()) \
    X(33, GetStereoMatrix, 10022, BODY, Matrix4x4f, Matrix4x4f(), (int eye), (eye)) \
    X(34, SetStereoMatrix, 10021, BODY, void, void(), (int eye, int kind, const Matrix4x4f& matrix), (eye, kind, matrix)) \
    X(35, GetStereoMatrixOfType, 0, BODY, void, void(), (int eye, int kind, Matrix4x4f* out), (eye, kind, out)) \
    X(36, SetStereoEyeVector, 10028, BODY, void, void(), (int eye, const float* value), (eye, value)) \
    X(37, SetStereoProjectionMatrices, 10029, BODY, void, void(), (const Matrix4x4f& left, const Matrix4x4f& right), (left, right)) \
    X(38, SetResourceAssociation, 10042, NOOP, void, void(), (uint32_t first, uint32_t second, uint32_t third), (first, second, third)) \
    X(39, SetStereoActiveEyes, 10023, BODY, void, void(), (int eyeMask), (eyeMask)) \
    X(40, SaveStereoMatrices, 10024, BODY, void, void(), (), ()) \
    X(41, RestoreStereoMatrices, 10025, BODY, void, void(), (), ()) \
    X(42, GetWorldViewMatrix, 0, BODY, const Matrix4x4f&, m_WorldViewMatrix, (), ()) \
    X(43, GetWorldMatrix, 0, BODY, const Matrix4x4f&, m_WorldMatrix, (), ()) \
    X(44, GetViewMatrix, 0, BODY, const Matrix4x4f&, m_ViewMatrix, (), ()) \
    X(45, GetProjectionMatrix, 0, BODY, const Matrix4x4f&, m_ProjectionMatrix, (), ()) \
    X(46, GetDeviceProjectionMatrix, 0, BODY, const Matrix4x4f&, m_DeviceProjectionMatrix, (), ()) \
    X(47, CalculateDeviceProjectionMatrix, 0, BODY, void, void(), (Matrix4x4f& matrix, bool glStyleDepth, bool invertY), (matrix, glStyleDepth, invertY)) \
    X(48, SetFrontFaceFlip, 10026, PURE, void, void(), (bool flip), (flip)) \
    X(49, SetViewport, 10027, PURE, void, void(), (const RectInt& rect), (rect)) \
    X(50, GetViewport, 0, PURE, RectInt, RectInt(), (), ()) \
    X(51, GetViewportRect, 0, BODY, RectInt, RectInt(), (), ()) \
    X(52, SetScissorRect, 10030, PURE, void, void(), (const RectInt& rect), (rect)) \
    X(53, DisableScissor, 10031, PURE, void, void(), (), ()) \
    X(54, IsScissorEnabled, 0, PURE, bool, false, (), ()) \
    X(55, GetScissorRect, 0, PURE, RectInt, RectInt(), (), ()) \
    X(56, SetTextures, 10032, PURE, void, void(), (int shaderType, int count, const ShaderTextureBinding* textures), (shaderType, count, textures)) \
    X(57, SetTextureList, 10033, NOOP, void, void(), (int count, void* const* list), (count, list)) \
    X(58, SetTexture, 10034, PURE, void, void(), (int shaderType, int unit, int samplerUnit, TextureID texture, int dim, float bias), (shaderType, unit, samplerUnit, texture, dim, bias)) \
    X(59, ApplyShaderProperties, 10035, PURE, void, void(), (const ShaderPropertySheet& properties), (properties)) \
    X(60, ApplyShaderPropertiesCopied, 10036, BODY, void, void(), (const ShaderPropertySheet& properties), (properties)) \
    X(61, CreateGpuProgram, 10205, BODY, GpuProgram*, nullptr, (int programType, const void* code, size_t codeSize, const GpuProgramParameters* params), (programType, code, codeSize, params)) \
    X(62, SetShadersMainThread, 10037, PURE, void, void(), (GpuProgram* const* programs, const ShaderPropertySheet* localProps, const ShaderPropertySheet* globalProps), (programs, localProps, globalProps)) \
    X(63, IsShaderActive, 0, PURE, bool, false, (int shaderType), (shaderType)) \
    X(64, DestroyGpuProgram, 10038, PURE, void, void(), (GpuProgram* program), (program)) \
    X(65, ReleaseNativeGpuProgram, 10194, BODY, void, void(), (GpuProgram* program), (program)) \
    X(66, UpdateConstantBuffer, 10039, NOOP, void, void(), (ConstantBufferHandle key, const void* data, int size), (key, data, size)) \
    X(67, BindConstantBuffers, 10040, NOOP, void, void(), (const ConstantBufferHandle* oldKeys, const ConstantBufferHandle* newKeys, int count, int instanceCount), (oldKeys, newKeys, count, instanceCount)) \
    X(68, AllocateConstantBufferStorage, 0, BODY, void, void(), (void** memoryOut, const ConstantBufferHandle* keys, const int* sizes, int count), (memoryOut, keys, sizes, count)) \
    X(69, UpdateConstantBuffers, 10041, BODY, void, void(), (JobFence fence, void** memory, const ConstantBufferHandle* keys, const int* sizes, int count), (fence, memory, keys, sizes, count)) \
    X(70, CreateBuffer, 0, PURE, GfxBuffer*, nullptr, (const GfxBufferDesc& desc), (desc)) \
    X(71, InitializeBuffer, 10124, PURE, void, void(), (GfxBuffer* buffer, const void* data, size_t size), (buffer, data, size)) \
    X(72, CreateScratchBuffer, 0, BODY, GfxBuffer*, nullptr, (const GfxBufferDesc& desc), (desc)) \
    X(73, WriteScratchBuffer, 0, BODY, void, void(), (ScratchBuffer* scratch, const void* data, size_t size), (scratch, data, size)) \
    X(74, BeginScratchBufferWrite, 0, BODY, void*, nullptr, (GfxBuffer* buffer), (buffer)) \
    X(75, UpdateBuffer, 10126, PURE, void, void(), (GfxBuffer* buffer, const void* data, size_t size), (buffer, data, size)) \
    X(76, UpdateBufferRanges, 10128, BODY, void, void(), (GfxBuffer* buffer, const GfxBufferRange* ranges, int count, uint64_t value, void* address, uint32_t flags), (buffer, ranges, count, value, address, flags)) \
    X(77, BeginBufferWrite, 0, PURE, void*, nullptr, (GfxBuffer* buffer, size_t offset, size_t size), (buffer, offset, size)) \
    X(78, EndBufferWrite, 10127, PURE, void, void(), (GfxBuffer* buffer, size_t bytesWritten), (buffer, bytesWritten)) \
    X(79, DeleteBuffer, 10125, PURE, void, void(), (GfxBuffer* buffer), (buffer)) \
    X(80, DrawBufferBatches, 10129, NOOP, void, void(), (GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl), (indexBuffer, streams, streamCount, draws, drawCount, decl)) \
    X(81, GetVertexDeclaration, 0, NOOP, VertexDeclaration*, nullptr, (const VertexChannelsInfo& channels), (channels)) \
    X(82, GetDefaultVertexBuffer, 0, BODY, GfxBuffer*, nullptr, (int kind, int vertexCount, uint32_t* strideOut), (kind, vertexCount, strideOut)) \
    X(83, DrawBuffers, 10131, NOOP, void, void(), (GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl), (indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl)) \
    X(84, DrawBuffersIndirect, 10132, NOOP, void, void(), (GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, int topology, GfxBuffer* argsBuffer, uint32_t argsOffset, VertexDeclaration* decl), (indexBuffer, indexFormat, streams, streamCount, topology, argsBuffer, argsOffset, decl)) \
    X(85, ReserveSharedGeometryBuffer, 10046, BODY, void, void(), (int kind, uint32_t count, uint32_t stride), (kind, count, stride)) \
    X(86, DrawBatchedDynamicGeometry, 10047, BODY, void, void(), (const GfxGeometryChunk& vertexChunk, uint32_t stride, const GfxGeometryChunk& indexChunk, int indexFormat, uint32_t fence, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl), (vertexChunk, stride, indexChunk, indexFormat, fence, draws, drawCount, decl)) \
    X(87, ScheduleGeometryJobs, 10048, BODY, void, void(), (JobFunc function, const GeometryJobTask* tasks, int count), (function, tasks, count)) \
    X(88, ScheduleDynamicVBOGeometryJobs, 10049, BODY, void, void(), (uint32_t fence, JobForEachFunc function, JobFunc completion, GeometryJobSetupFunc setup, void* userData, DynamicVBOGeometryJobData* jobs, int count, const GfxGeometryChunk& vertexChunk, const GfxGeometryChunk& indexChunk), (fence, function, completion, setup, userData, jobs, count, vertexChunk, indexChunk)) \
    X(89, ReleaseGeometryJobFence, 10045, BODY, void, void(), (uint32_t* fence), (fence)) \
    X(90, SyncPendingJobFences, 0, BODY, void, void(), (), ()) \
    X(91, SyncGeometryJobs, 10043, BODY, void, void(), (), ()) \
    X(92, BeginDynamicBatching, 10051, BODY, void, void(), (uint32_t channelMask, uint32_t stride, uint32_t vertexCount, uint32_t indexCount, int topology, const void* channelData), (channelMask, stride, vertexCount, indexCount, topology, channelData)) \
    X(93, DynamicBatchMesh, 10052, BODY, void, void(), (const Matrix4x4f& matrix, const DynamicBatchMeshSource& mesh, const uint16_t* indices, uint32_t indexCount), (matrix, mesh, indices, indexCount)) \
    X(94, EndDynamicBatching, 10053, BODY, void, void(), (int transformType), (transformType)) \
    X(95, AddBatchedDrawCallStat, 10054, BODY, void, void(), (int vertexCount, int instanceCount), (vertexCount, instanceCount)) \
    X(96, ReleaseSharedMeshData, 10055, BODY, void, void(), (SharedMeshData* data), (data)) \
    X(97, ReleaseSharedTextureData, 10056, BODY, void, void(), (SharedTextureData* data), (data)) \
    X(98, ReleaseSharedGeometryData, 10057, BODY, void, void(), (ThreadSharedGeometry* data), (data)) \
    X(99, CreateSkinPoseBuffer, 0, NOOP, void*, nullptr, (), ()) \
    X(100, UpdateSkinPoseBuffer, 10058, NOOP, void, void(), (void* poseBuffer, const Matrix4x4f* bones, int boneCount), (poseBuffer, bones, boneCount)) \
    X(101, CreateAndUpdateSkinPoseBuffer, 0, BODY, void*, nullptr, (const Matrix4x4f* bones, int boneCount), (bones, boneCount)) \
    X(102, DeleteSkinPoseBuffer, 10059, NOOP, void, void(), (void* poseBuffer), (poseBuffer)) \
    X(103, UpdateSkinBonePoses, 10060, NOOP, void, void(), (void* poseBuffer, int boneCount, const Matrix4x4f* bones), (poseBuffer, boneCount, bones)) \
    X(104, SkinOnGPU, 10061, NOOP, void, void(), (GfxBuffer* source, uint32_t sourceStride, GfxBuffer* skinWeights, void* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool lastInBatch), (source, sourceStride, skinWeights, poseBuffer, destination, vertexCount, bonesPerVertex, channelMask, lastInBatch)) \
    X(105, SkinOnGPUCompute, 0, BODY, void, void(), (GfxBuffer* source, uint32_t sourceStride, GfxBuffer* skinWeights, GfxBuffer* poseBuffer, GfxBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask), (source, sourceStride, skinWeights, poseBuffer, destination, vertexCount, bonesPerVertex, channelMask)) \
    X(106, ApplyBlendShapesCompute, 0, BODY, void, void(), (GfxBuffer* target, GfxBuffer* shapes, uint32_t firstVertex, uint32_t vertexCount, uint32_t channelMask, float weight), (target, shapes, firstVertex, vertexCount, channelMask, weight)) \
    X(107, UploadBonesCompute, 10062, BODY, void, void(), (GfxBuffer* boneBuffer, BoneUploadRecord* record), (boneBuffer, record)) \
    X(108, CreateRenderColorSurface, 0, BODY, RenderSurfaceBase*, nullptr, (TextureID textureID, int width, int height, int samples, int depth, int dim, int format, uint32_t createFlags), (textureID, width, height, samples, depth, dim, format, createFlags)) \
    X(109, CreateRenderDepthSurface, 0, BODY, RenderSurfaceBase*, nullptr, (TextureID textureID, int width, int height, int samples, int depth, int dim, int depthFormat, uint32_t createFlags), (textureID, width, height, samples, depth, dim, depthFormat, createFlags)) \
    X(110, DestroyRenderSurface, 0, BODY, void, void(), (RenderSurfaceBase** surface), (surface)) \
    X(111, ResolveColorSurface, 10075, PURE, void, void(), (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination)) \
    X(112, ResolveDepthIntoTexture, 10076, NOOP, void, void(), (RenderSurfaceBase* source, RenderSurfaceBase* destination), (source, destination)) \
    X(113, DiscardContents, 10073, PURE, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(114, ResetActiveTargetsCleared, 0, NOOP, void, void(), (), ()) \
    X(115, ResetSurfaceCleared, 0, NOOP, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(116, GetActiveRenderColorSurface, 0, PURE, RenderSurfaceBase*, nullptr, (int index), (index)) \
    X(117, GetActiveRenderDepthSurface, 0, PURE, RenderSurfaceBase*, nullptr, (), ()) \
    X(118, GetActiveRenderTargetCount, 0, PURE, int, 0, (), ()) \
    X(119, GetActiveRenderTargets, 0, BODY, int, 0, (RenderSurfaceBase** colors, RenderSurfaceBase** depthOut), (colors, depthOut)) \
    X(120, GetCurrentTargetWidth, 0, BODY, int, 0, (), ()) \
    X(121, GetCurrentTargetHeight, 0, BODY, int, 0, (), ()) \
    X(122, IsActiveRenderTargetBackBuffer, 0, BODY, bool, false, (), ()) \
    X(123, GetBackBufferColorSurface, 0, BODY, RenderSurfaceBase*, nullptr, (), ()) \
    X(124, GetBackBufferDepthSurface, 0, BODY, RenderSurfaceBase*, nullptr, (), ()) \
    X(125, SetBackBufferColorDepthSurface, 10077, BODY, void, void(), (RenderSurfaceBase* color, RenderSurfaceBase* depth), (color, depth)) \
    X(126, SetNativeRenderTargetHint, 10072, NOOP, void, void(), (void* hint), (hint)) \
    X(127, GetRenderSurfaceStructSize, 0, PURE, size_t, sizeof(RenderSurfaceBase), (bool colorSurface), (colorSurface)) \
    X(128, AllocRenderSurface, 10147, BODY, RenderSurfaceBase*, nullptr, (bool colorSurface), (colorSurface)) \
    X(129, DeallocRenderSurface, 10149, BODY, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(130, CreateColorSurfaceStorage, 10063, PURE, bool, true, (RenderSurfaceBase* surface, int format), (surface, format)) \
    X(131, CreateDepthSurfaceStorage, 10064, PURE, bool, true, (RenderSurfaceBase* surface, int depthFormat), (surface, depthFormat)) \
    X(132, SetRenderSurfaceName, 10065, NOOP, void, void(), (RenderSurfaceBase* surface, const char* name), (surface, name)) \
    X(133, SetRenderTextureAntiAliasing, 10066, NOOP, void, void(), (RenderSurfaceBase* surface, int samples), (surface, samples)) \
    X(134, ResolveRenderSurfaceRegion, 10067, NOOP, void, void(), (RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region), (source, destination, region)) \
    X(135, CopyRenderSurfaceRegion, 10068, NOOP, void, void(), (RenderSurfaceBase* source, RenderSurfaceBase* destination, const RectInt& region), (source, destination, region)) \
    X(136, RecreateRenderSurfaceStorage, 10069, NOOP, void, void(), (RenderSurfaceBase* surface, float widthScale, float heightScale), (surface, widthScale, heightScale)) \
    X(137, DestroyRenderSurfaceStorage, 10071, PURE, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(138, CopyRenderSurfaceDescription, 10148, BODY, void, void(), (RenderSurfaceBase* destination, const RenderSurfaceBase* source), (destination, source)) \
    X(139, RegisterAliasedSurfaceTexture, 10070, NOOP, void, void(), (RenderSurfaceBase* surface, TextureID sourceTexture), (surface, sourceTexture)) \
    X(140, SupportsRenderTargetCount, 0, BODY, bool, false, (int colorCount, int otherCount), (colorCount, otherCount)) \
    X(141, GenerateRenderSurfaceMips, 10078, NOOP, void, void(), (RenderSurfaceBase* surface, uint32_t request), (surface, request)) \
    X(142, CreateTextureID, 0, BODY, TextureID, TextureID(), (), ()) \
    X(143, InitRenderSurfaceBackBufferFlags, 0, NOOP, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(144, FreeTextureID, 0, BODY, void, void(), (TextureID texture), (texture)) \
    X(145, RegisterNativeTexture, 10080, BODY, void, void(), (TextureID texture, void* nativeTexture, int dim), (texture, nativeTexture, dim)) \
    X(146, UnregisterNativeTexture, 10081, BODY, void, void(), (TextureID texture), (texture)) \
    X(147, UploadTexture2D, 10082, PURE, void, void(), (TextureID texture, int dim, const uint8_t* data, size_t dataSize, int width, int height, int format, int mipCount, uint32_t uploadFlags), (texture, dim, data, dataSize, width, height, format, mipCount, uploadFlags)) \
    X(148, UploadTextureSubData2D, 10083, PURE, void, void(), (TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width, int height, int format), (texture, data, dataSize, mipLevel, x, y, width, height, format)) \
    X(149, UploadTextureCube, 10084, PURE, void, void(), (TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format, int mipCount, uint32_t uploadFlags), (texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags)) \
    X(150, UploadTexture3D, 10085, PURE, void, void(), (TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags)) \
    X(151, DeleteTexture, 10088, PURE, void, void(), (TextureID texture), (texture)) \
    X(152, UploadTexture2DArray, 10086, NOOP, void, void(), (TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, int format, int mipCount, uint32_t uploadFlags), (texture, data, elementSize, width, height, depth, format, mipCount, uploadFlags)) \
    X(153, UploadTextureCubeArray, 10087, NOOP, void, void(), (TextureID texture, const uint8_t* data, size_t elementSize, int size, int count, int format, int mipCount, uint32_t uploadFlags), (texture, data, elementSize, size, count, format, mipCount, uploadFlags)) \
    X(154, GenerateTextureMips, 10079, NOOP, void, void(), (TextureID texture), (texture)) \
    X(155, CopyTexture, 10091, NOOP, void, void(), (TextureID source, TextureID destination), (source, destination)) \
    X(156, CopyTextureElement, 10092, NOOP, void, void(), (TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement, int destinationMip), (source, sourceElement, sourceMip, destination, destinationElement, destinationMip)) \
    X(157, CopyTextureRegion, 10093, NOOP, void, void(), (TextureID source, int sourceElement, int sourceMip, const RectInt& region, TextureID destination, int destinationElement, int destinationMip, int x, int y), (source, sourceElement, sourceMip, region, destination, destinationElement, destinationMip, x, y)) \
    X(158, CreateSparseTexture, 10089, BODY, uint64_t, 0x100000001ull, (TextureID texture, int width, int height, int format, int mipCount), (texture, width, height, format, mipCount)) \
    X(159, UploadSparseTextureTile, 10090, NOOP, void, void(), (TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, int dataSize, int dataStride), (texture, tileX, tileY, mip, data, dataSize, dataStride)) \
    X(160, IsPresentDeferred, 0, PURE, bool, true, (), ()) \
    X(161, SubmitCommandBuffer, 10094, NOOP, void, void(), (), ()) \
    X(162, BeginFrame, 10095, PURE, void, void(), (), ()) \
    X(163, EndFrame, 10096, PURE, void, void(), (), ()) \
    X(164, ExecuteWithDevice, 10097, BODY, void, void(), (GfxDeviceFunction function), (function)) \
    X(165, PresentFrame, 0, PURE, void, void(), (), ()) \
    X(166, PresentFrameForDisplay, 10098, BODY, void, void(), (int display), (display)) \
    X(167, IsValidState, 0, NOOP, bool, true, (), ()) \
    X(168, HandleInvalidState, 0, NOOP, bool, true, (), ()) \
    X(169, FlushCommands, 10101, NOOP, void, void(), (), ()) \
    X(170, FinishCommands, 10102, PURE, void, void(), (), ()) \
    X(171, InsertCPUFence, 10103, NOOP, uint32_t, 0u, (), ()) \
    X(172, HasCPUFencePassed, 0, NOOP, bool, true, (uint32_t fence), (fence)) \
    X(173, WaitOnCPUFence, 0, NOOP, void, void(), (uint32_t fence), (fence)) \
    X(174, AcquireThreadOwnership, 10151, NOOP, void, void(), (), ()) \
    X(175, ReleaseThreadOwnership, 10150, NOOP, void, void(), (), ()) \
    X(176, ImmediateVertex, 10104, BODY, void, void(), (float x, float y, float z), (x, y, z)) \
    X(177, ImmediateNormal, 10105, BODY, void, void(), (float x, float y, float z), (x, y, z)) \
    X(178, ImmediateColor, 10106, BODY, void, void(), (float r, float g, float b, float a), (r, g, b, a)) \
    X(179, ImmediateTexCoordAll, 10107, BODY, void, void(), (float x, float y, float z), (x, y, z)) \
    X(180, ImmediateTexCoord, 10108, BODY, void, void(), (int unit, float x, float y, float z), (unit, x, y, z)) \
    X(181, ImmediateBegin, 10109, BODY, void, void(), (int primitive), (primitive)) \
    X(182, ImmediateEnd, 10110, BODY, void, void(), (), ()) \
    X(183, ReadbackImage, 10111, PURE, bool, false, (ImageReference& image, int left, int bottom, int width, int height, int destX, int destY), (image, left, bottom, width, height, destX, destY)) \
    X(184, ReadbackRenderTarget, 10112, PURE, bool, false, (RenderSurfaceBase* surface, ImageReference& image), (surface, image)) \
    X(185, GrabIntoRenderTexture, 10113, PURE, void, void(), (RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height), (color, depth, x, y, width, height)) \
    X(186, BeforeDrawCall, 0, PURE, void, void(), (), ()) \
    X(187, AfterDrawCall, 0, NOOP, void, void(), (), ()) \
    X(188, SetBackBufferSurfacesFromNative, 10114, NOOP, void, void(), (), ()) \
    X(189, ResetFrameStats, 10115, BODY, void, void(), (), ()) \
    X(190, BeginFrameStats, 10116, BODY, void, void(), (), ()) \
    X(191, EndFrameStats, 10117, BODY, void, void(), (), ()) \
    X(192, SaveFrameStats, 10118, BODY, void, void(), (), ()) \
    X(193, RestoreFrameStats, 10119, BODY, void, void(), (), ()) \
    X(194, ClearFrameStats, 10120, NOOP, void, void(), (), ()) \
    X(195, SetGlobalDepthBias, 10121, BODY, void, void(), (float bias, float slopeBias), (bias, slopeBias)) \
    X(196, GetGlobalDepthBias, 0, BODY, void, void(), (float* bias, float* slopeBias), (bias, slopeBias)) \
    X(197, SetTextureParams, 0, NOOP, void, void(), (TextureID texture, const TextureSamplerParams& params), (texture, params)) \
    X(198, UnusedOperation198, 0, NOOP, void, void(), (), ()) \
    X(199, UnusedOperation199, 0, NOOP, void, void(), (), ()) \
    X(200, UnusedOperation200, 0, NOOP, void, void(), (), ()) \
    X(201, UnusedOperation201, 0, NOOP, int, 0, (), ()) \
    X(202, UnusedOperation202, 0, NOOP, void, void(), (), ()) \
    X(203, UnusedOperation203, 0, NOOP, void, void(), (), ()) \
    X(204, UnusedOperation204, 0, NOOP, void, void(), (), ()) \
    X(205, UnusedOperation205, 0, NOOP, int, 0, (), ()) \
    X(206, SetTextureName, 10206, NOOP, void, void(), (TextureID texture, const char* name), (texture, name)) \
    X(207, SetRenderSurfaceDebugName, 10207, NOOP, void, void(), (RenderSurfaceBase* surface, const char* name), (surface, name)) \
    X(208, SetBufferDebugName, 10208, NOOP, void, void(), (GfxBuffer* buffer, const char* name), (buffer, name)) \
    X(209, SetGpuProgramDebugName, 10209, NOOP, void, void(), (GpuProgram* program, const char* name), (program, name)) \
    X(210, GetDefaultRTFormat, 0, BODY, RenderTextureFormat, RenderTextureFormat(0), (), ()) \
    X(211, GetDefaultHDRRTFormat, 0, BODY, RenderTextureFormat, RenderTextureFormat(0), (), ()) \
    X(212, GetNativeDeviceHandle, 0, NOOP, void*, nullptr, (), ()) \
    X(213, GetNativeTexturePointer, 0, NOOP, void*, nullptr, (TextureID texture), (texture)) \
    X(214, GetNativeBufferPointer, 0, NOOP, void*, nullptr, (GfxBuffer* buffer), (buffer)) \
    X(215, RunRenderThreadCallback, 10165, BODY, void, void(), (RenderThreadCallback callback, int eventID, void* data), (callback, eventID, data)) \
    X(216, RunRenderThreadCallbackWithData, 10164, BODY, void, void(), (RenderThreadCallback callback, void* data), (callback, data)) \
    X(217, IssuePluginCustomTextureUpdate, 10163, BODY, void, void(), (TextureUpdateCallback callback, const GfxTextureUpdateRecord& record), (callback, record)) \
    X(218, NotifyPluginsOfDeviceEvent, 10162, BODY, void, void(), (int event), (event)) \
    X(219, InvokePluginEventCallback, 10166, BODY, void, void(), (PluginEventCallback callback, void* userData), (callback, userData)) \
    X(220, CreateComputeBufferID, 0, BODY, ComputeBufferID, 0u, (), ()) \
    X(221, FreeComputeBufferID, 0, NOOP, void, void(), (ComputeBufferID id), (id)) \
    X(222, SetComputeBufferData, 10167, NOOP, void, void(), (GfxBuffer* buffer, const void* data, size_t size, size_t offset), (buffer, data, size, offset)) \
    X(223, GetComputeBufferData, 10168, NOOP, void, void(), (GfxBuffer* buffer, void* destination, size_t size, size_t offset), (buffer, destination, size, offset)) \
    X(224, SetComputeBufferCounterValue, 10169, NOOP, void, void(), (GfxBuffer* buffer, uint32_t value), (buffer, value)) \
    X(225, CopyComputeBufferCount, 10170, NOOP, void, void(), (GfxBuffer* source, GfxBuffer* destination, uint32_t offset), (source, destination, offset)) \
    X(226, CopyBuffer, 10171, BODY, void, void(), (GfxBuffer* source, GfxBuffer* destination), (source, destination)) \
    X(227, CreateAsyncReadbackData, 10172, BODY, GfxAsyncReadbackData*, nullptr, (), ()) \
    X(228, DeleteAsyncReadbackData, 10173, BODY, void, void(), (GfxAsyncReadbackData* data), (data)) \
    X(229, RequestAsyncReadback, 10174, BODY, void, void(), (GfxAsyncReadbackData* data, const GfxAsyncReadbackRequestDesc& request), (data, request)) \
    X(230, UpdateAsyncReadbackData, 10175, NOOP, void, void(), (GfxAsyncReadbackData* data), (data)) \
    X(231, SetRandomWriteTargetTexture, 10176, NOOP, void, void(), (int index, TextureID texture), (index, texture)) \
    X(232, SetRandomWriteTargetBuffer, 10177, NOOP, void, void(), (int index, GfxBuffer* buffer), (index, buffer)) \
    X(233, ClearRandomWriteTargets, 10178, NOOP, void, void(), (), ()) \
    X(234, HasRandomWriteTargets, 0, NOOP, bool, false, (), ()) \
    X(235, CreateComputeProgram, 10179, NOOP, ComputeProgram*, nullptr, (const uint8_t* code, size_t codeSize, const char* name), (code, codeSize, name)) \
    X(236, DestroyComputeProgram, 10180, NOOP, void, void(), (ComputeProgram** program), (program)) \
    X(237, ResolveComputeProgramResources, 10181, NOOP, void, void(), (ComputeProgram* program, int kernel, void* constantBuffers, void* uniforms, bool alreadyResolved), (program, kernel, constantBuffers, uniforms, alreadyResolved)) \
    X(238, CreateComputeConstantBuffers, 10182, NOOP, void, void(), (int count, const uint32_t* sizes, ConstantBufferHandle* handlesOut), (count, sizes, handlesOut)) \
    X(239, DestroyComputeConstantBuffers, 10183, NOOP, void, void(), (int count, ConstantBufferHandle* handles), (count, handles)) \
    X(240, SetComputeUniform, 0, NOOP, void, void(), (ComputeProgram* program, const void* uniform, size_t size, const void* data), (program, uniform, size, data)) \
    X(241, UpdateComputeConstantBuffers, 10184, NOOP, void, void(), (int count, ConstantBufferHandle* handles, uint32_t dirtyMask, size_t totalSize, const uint8_t* block, const uint32_t* offsets, const uint32_t* sizes, const uint32_t* bindPoints), (count, handles, dirtyMask, totalSize, block, offsets, sizes, bindPoints)) \
    X(242, UpdateComputeResources, 10186, NOOP, void, void(), (const GfxComputeResources* resources), (resources)) \
    X(243, SetComputeProgramCommandBuffer, 10185, NOOP, void, void(), (ComputeProgram* program, void* commandBuffer), (program, commandBuffer)) \
    X(244, DispatchComputeProgram, 10187, NOOP, void, void(), (ComputeProgram* program, int x, int y, int z), (program, x, y, z)) \
    X(245, DispatchComputeProgramIndirect, 10188, NOOP, void, void(), (ComputeProgram* program, GfxBuffer* args, uint32_t offset), (program, args, offset)) \
    X(246, SetCommandQueueKind, 10213, NOOP, void, void(), (int kind), (kind)) \
    X(247, DrawNullGeometry, 10189, NOOP, void, void(), (int topology, int vertexCount, int instanceCount), (topology, vertexCount, instanceCount)) \
    X(248, DrawNullGeometryIndirect, 10190, NOOP, void, void(), (int topology, GfxBuffer* args, uint32_t offset), (topology, args, offset)) \
    X(249, DrawIndexedNullGeometry, 10191, NOOP, void, void(), (int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int baseVertex), (topology, indexBuffer, indexCount, instanceCount, baseVertex)) \
    X(250, DrawIndexedNullGeometryIndirect, 10192, NOOP, void, void(), (int topology, GfxBuffer* indexBuffer, GfxBuffer* args, uint32_t offset), (topology, indexBuffer, args, offset)) \
    X(251, SetStereoTarget, 10195, NOOP, void, void(), (int eye), (eye)) \
    X(252, SetStereoTargetArraySlice, 10196, NOOP, void, void(), (int slice), (slice)) \
    X(253, SetSinglePassStereoMode, 10197, BODY, void, void(), (int mode), (mode)) \
    X(254, ForwardToVRDevice, 10198, BODY, void, void(), (int eventID, int64_t argument), (eventID, argument)) \
    X(255, IsThreadedGraphicsJobsSafe, 0, NOOP, bool, true, (), ()) \
    X(256, GetGraphicsJobsMode, 0, NOOP, int, 0, (), ()) \
    X(257, UnusedQuery257, 0, NOOP, int, 0, (), ()) \
    X(258, SetActiveDisplay, 10210, NOOP, int, 0, (int display), (display)) \
    X(259, AsyncResourceUpload, 10211, BODY, void, void(), (int timeSliceMs, const AsyncUploadSettings& settings), (timeSliceMs, settings)) \
    X(260, AsyncResourceUploadWithCallback, 10212, BODY, void, void(), (const AsyncUploadHandle& request, const AsyncUploadSettings& settings), (request, settings)) \
    X(261, SaveState, 0, BODY, void, void(), (GfxDeviceState& state), (state)) \
    X(262, RestoreState, 0, BODY, void, void(), (const GfxDeviceState& state), (state)) \
    X(263, CopyStateFrom, 0, BODY, void, void(), (GfxDevice& other), (other)) \
    X(264, OnRenderThreadChanged, 0, NOOP, void, void(), (), ()) \
    X(265, ExecuteAsync, 0, BODY, void, void(), (JobFence dependsOn, int count, GfxDeviceAsyncCommand** commands, ExecuteAsyncFunction function, void* userData), (dependsOn, count, commands, function, userData)) \
    X(266, GetDefaultGfxJobsSyncPoint, 0, NOOP, int, 0, (), ()) \
    X(267, CreateDeviceStateRecord, 0, NOOP, RenderSurfaceBase*, nullptr, (), ()) \
    X(268, CaptureDeviceStateRecord, 0, BODY, void, void(), (RenderSurfaceBase* record, RenderSurfaceBase** out, int value), (record, out, value)) \
    X(269, DestroyDeviceStateRecord, 0, BODY, void, void(), (RenderSurfaceBase** record), (record)) \
    X(270, InsertGPUFence, 10214, NOOP, void, void(), (GPUFence* fence, int stage), (fence, stage)) \
    X(271, WaitOnGPUFence, 10215, NOOP, void, void(), (GPUFence* fence, int stage), (fence, stage)) \
    X(272, ExecuteEndOfFrameCallbacks, 10099, BODY, void, void(), (), ()) \
    X(273, SetRenderTargets, 10074, PURE, void, void(), (const RenderTargetSetup& setup), (setup)) \
    X(274, HasGPUFencePassed, 0, NOOP, bool, true, (GPUFence* fence), (fence)) \
    X(275, ReleaseGPUFence, 0, NOOP, void, void(), (GPUFence* fence), (fence)) \
    X(276, BeginRenderPass, 10199, BODY, void, void(), (const RenderPassSetup& setup), (setup)) \
    X(277, NextSubPass, 10200, BODY, void, void(), (), ()) \
    X(278, EndRenderPass, 10201, BODY, void, void(), (), ())

// The two slots after 278 differ by class.
#define GFX_THREADABLE_DEVICE_OPERATIONS(X) \
    X(279, ThreadableDeviceHook, 0, NOOP, void, void(), (), ()) \
    X(280, SetShadersThreadable, 0, NOOP, void, void(), (GpuProgram* const* programs, const GfxShaderStageParameters* parameters), (programs, parameters))

// These rows reuse slots 279 and 280 of the threadable list, so one class can expand either list
// but not both, and a slot number alone doesn't identify the operation: 279 is
// PushRecordingContext here and ThreadableDeviceHook there. The signatures differ too, with bool
// results here against void there, and only this list gives slot 280 a command id, 10137. The two
// neutral answers are opposite: the push reports true and the pop false. A no-op pop just returns
// false and writes nothing through list, so a caller must set its pointer beforehand and test the
// result before using it.
#define GFX_CLIENT_DEVICE_OPERATIONS(X) \
    X(279, PushRecordingContext, 0, NOOP, bool, true, (), ()) \
    X(280, PopRecordingContext, 10137, NOOP, bool, false, (ThreadedDisplayList** list, const ShaderPropertySheet* properties), (list, properties))

// The OpenGL ES device's own operations, after the threadable slots.
#define GFX_GLES_DEVICE_OPERATIONS(X) \
    X(281, BlendBarrier, 0, NOOP, void, void(), (), ()) \
    X(282, SetActiveContext, 0, NOOP, void, void(), (void* nativeContext), (nativeContext)) \
    X(283, LinkStereoConstantBuffers, 0, NOOP, void, void(), (int first, int second, int target, int size), (first, second, target, size)) \
    X(284, RetainRenderSurface, 0, NOOP, void, void(), (RenderSurfaceBase* surface, TextureID texture), (surface, texture)) \
    X(285, EnsureRenderSurfaceTextureId, 0, NOOP, void, void(), (RenderSurfaceBase* surface), (surface)) \
    X(286, InvalidateDepthStencil, 0, NOOP, void, void(), (), ()) \
    X(287, ResetsFrameStatsItself, 0, NOOP, bool, true, (), ()) \
    X(288, SetSamplers, 0, NOOP, void, void(), (int shaderType, int count, const uint64_t* samplers), (shaderType, count, samplers)) \
    X(289, SetComputeProgram, 0, NOOP, void, void(), (ComputeProgram* program), (program)) \
    X(290, SetStereoEyeMatrices, 0, NOOP, void, void(), (const Matrix4x4f* views, const Matrix4x4f* projections), (views, projections))

// The Metal device's own operations, after the OpenGL ES ones: the stereo
// back end's targets, four empty stereo hooks, tessellated draws, four
// queries that answer false and the split commit.
#define GFX_METAL_DEVICE_OPERATIONS(X) \
    X(291, SetStereoViewport, 0, NOOP, void, void(), (const RectInt& rect), (rect)) \
    X(292, EnableStereoScissor, 0, NOOP, void, void(), (const RectInt& first, const RectInt& second), (first, second)) \
    X(293, SetStereoScissorRect, 0, NOOP, void, void(), (const RectInt& rect), (rect)) \
    X(294, SetStereoConstants, 0, NOOP, void, void(), (int eye, bool afterDraw), (eye, afterDraw)) \
    X(295, UnusedStereoHook295, 0, NOOP, void, void(), (), ()) \
    X(296, UnusedStereoHook296, 0, NOOP, void, void(), (), ()) \
    X(297, UnusedStereoHook297, 0, NOOP, void, void(), (), ()) \
    X(298, UnusedStereoHook298, 0, NOOP, void, void(), (), ()) \
    X(299, DrawBuffersStereoEye, 0, NOOP, void, void(), (const StereoDrawArguments& arguments, bool partialEye), (arguments, partialEye)) \
    X(300, DrawTessellatedBuffers, 0, NOOP, void, void(), (GfxBuffer* indexBuffer, int indexFormat, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* draws, int drawCount, VertexDeclaration* decl), (indexBuffer, indexFormat, streams, streamCount, draws, drawCount, decl)) \
    X(301, DrawTessellatedPatches, 0, NOOP, void, void(), (int patchCount, int instanceCount), (patchCount, instanceCount)) \
    X(302, UnusedQuery302, 0, NOOP, bool, false, (), ()) \
    X(303, UnusedQuery303, 0, NOOP, bool, false, (), ()) \
    X(304, UnusedQuery304, 0, NOOP, bool, false, (), ()) \
    X(305, UnusedQuery305, 0, NOOP, bool, false, (), ()) \
    X(306, CommitFrame, 0, NOOP, void, void(), (), ())
