// Memory labels: what a block of engine memory is for.  Values 0-149 are the
// built-in labels; larger values are custom labels.
#pragma once
#include <cstdint>

// Wrapping the number in a struct keeps labels from being mixed up with sizes, options and line
// numbers, which the allocation functions take as plain integers in the same calls. It is an
// aggregate of one integer, so it is cheap to pass by value and can be written as MemLabelId{6}.
struct MemLabelId
{
    // Values from 0 to 149 index the manager's label table directly. From 150 on, the value minus
    // 150 is a slot in the table of custom allocators, so 152 means slot 2. Negative values name
    // no allocator, and code that indexes by this field must check both ends of the range first.
    int32_t identifier;
    constexpr bool operator==(const MemLabelId& o) const { return identifier == o.identifier; }
};

// One past the highest built-in number, not the number of entries in the list: 110 to 116, 141 and
// 147, among others, are unused. Tables indexed by label are sized with it, and custom labels
// start at it. GetMemLabelName compares with a literal 149, which has to stay one below this
// value.
enum : int32_t { kMemLabelCount = 150 };

// Allocation option bits.
enum AllocateOptions : int { kAllocateOptionNone = 0, kAllocateOptionReturnNullIfOutOfMemory = 1 };

// The X-macro list of built-in labels: (identifier, constant suffix, name).
#define ZERUZ_MEM_LABELS(X) \
    X(0, TempLabels, "TempLabels") \
    X(1, TempAlloc, "TempAlloc") \
    X(2, TempJobAlloc, "TempJobAlloc") \
    X(3, TempOverflow, "TempOverflow") \
    X(4, TempBackgroundJobAlloc, "TempBackgroundJobAlloc") \
    X(5, RegularLabels, "RegularLabels") \
    X(6, Default, "Default") \
    X(7, Permanent, "Permanent") \
    X(8, Log, "Log") \
    X(9, NewDelete, "NewDelete") \
    X(10, MallocFree, "MallocFree") \
    X(11, Thread, "Thread") \
    X(12, PVS, "PVS") \
    X(13, Manager, "Manager") \
    X(14, DynamicGeometry, "DynamicGeometry") \
    X(15, VertexData, "VertexData") \
    X(16, ImmediateGeometry, "ImmediateGeometry") \
    X(17, Geometry, "Geometry") \
    X(18, BatchedGeometry, "BatchedGeometry") \
    X(19, Particles, "Particles") \
    X(20, VFX, "VFX") \
    X(21, Texture, "Texture") \
    X(22, Shader, "Shader") \
    X(23, Material, "Material") \
    X(24, TextureCache, "TextureCache") \
    X(25, GfxDevice, "GfxDevice") \
    X(26, GfxThread, "GfxThread") \
    X(27, Animation, "Animation") \
    X(28, Audio, "Audio") \
    X(29, AudioData, "AudioData") \
    X(30, AudioProcessing, "AudioProcessing") \
    X(31, AudioTemp, "AudioTemp") \
    X(32, FMOD, "FMOD") \
    X(33, FMODStream, "FMODStream") \
    X(34, FMODSample, "FMODSample") \
    X(35, FMODExtraDSP, "FMODExtraDSP") \
    X(36, Font, "Font") \
    X(37, Physics, "Physics") \
    X(38, Physics2D, "Physics2D") \
    X(39, Serialization, "Serialization") \
    X(40, Input, "Input") \
    X(41, IO, "IO") \
    X(42, IO2, "IO2") \
    X(43, ThreadStack, "ThreadStack") \
    X(44, JobScheduler, "JobScheduler") \
    X(45, TextAsset, "TextAsset") \
    X(46, GarbageCollector, "GarbageCollector") \
    X(47, GLib, "GLib") \
    X(48, GLibImage, "GLibImage") \
    X(49, Mono, "Mono") \
    X(50, MonoCode, "MonoCode") \
    X(51, ScriptingNativeRuntime, "ScriptingNativeRuntime") \
    X(52, BaseObject, "BaseObject") \
    X(53, Resource, "Resource") \
    X(54, Renderer, "Renderer") \
    X(55, Transform, "Transform") \
    X(56, File, "File") \
    X(57, Network, "Network") \
    X(58, WebCam, "WebCam") \
    X(59, Profiler, "Profiler") \
    X(60, MemoryProfiler, "MemoryProfiler") \
    X(61, MemoryProfilerString, "MemoryProfilerString") \
    X(62, Culling, "Culling") \
    X(63, Skinning, "Skinning") \
    X(64, Terrain, "Terrain") \
    X(65, TerrainPhysics, "TerrainPhysics") \
    X(66, Wind, "Wind") \
    X(67, Shadow, "Shadow") \
    X(68, STL, "STL") \
    X(69, String, "String") \
    X(70, StaticString, "StaticString") \
    X(71, DynamicArray, "DynamicArray") \
    X(72, HashMap, "HashMap") \
    X(73, Pair, "Pair") \
    X(74, UTF16String, "UTF16String") \
    X(75, Utility, "Utility") \
    X(76, Curl, "Curl") \
    X(77, PoolAlloc, "PoolAlloc") \
    X(78, AI, "AI") \
    X(79, TypeTree, "TypeTree") \
    X(80, ScriptManager, "ScriptManager") \
    X(81, Sprites, "Sprites") \
    X(82, SpriteAtlas, "SpriteAtlas") \
    X(83, GI, "GI") \
    X(84, Vade, "Vade") \
    X(85, ClusterRenderer, "ClusterRenderer") \
    X(86, ClusterInput, "ClusterInput") \
    X(87, Director, "Director") \
    X(88, GPUMemory, "GPUMemory") \
    X(89, CloudService, "CloudService") \
    X(90, WebRequest, "WebRequest") \
    X(91, VR, "VR") \
    X(92, AR, "AR") \
    X(93, SceneManager, "SceneManager") \
    X(94, Video, "Video") \
    X(95, LazyScriptCache, "LazyScriptCache") \
    X(96, Tilemap, "Tilemap") \
    X(97, Speech, "Speech") \
    X(98, SceneLoad, "SceneLoad") \
    X(99, ManagedAttributeManager, "ManagedAttributeManager") \
    X(100, TextureStreaming, "TextureStreaming") \
    X(101, iOSReplayKit, "iOSReplayKit") \
    X(102, NativeArray, "NativeArray") \
    X(103, ScreenCapture, "ScreenCapture") \
    X(104, Camera, "Camera") \
    X(105, Secure, "Secure") \
    X(106, Yoga, "Yoga") \
    X(107, Image, "Image") \
    X(108, CrashReporter, "CrashReporter") \
    X(109, Test, "Test") \
    X(117, StreamingManager, "StreamingManager") \
    X(126, ZeruzConnect, "ZeruzConnect") \
    X(130, DrivenProperties, "DrivenProperties") \
    X(132, WebSocketClient, "WebSocketClient") \
    X(135, Bootstrap, "Bootstrap") \
    X(136, PS4ShaderUcode, "PS4ShaderUcode") \
    X(137, TLS, "TLS") \
    X(138, XboxOneGpuOnionMemory, "XboxOneGpuOnionMemory") \
    X(139, XboxOneGpuGarlicMemory, "XboxOneGpuGarlicMemory") \
    X(140, InvalidAlloc, "InvalidAlloc") \
    X(142, SpatialMapping, "SpatialMapping") \
    X(143, GestureRecognition, "GestureRecognition") \
    X(144, HolographicPersistence, "HolographicPersistence") \
    X(145, HolographicSharing, "HolographicSharing") \
    X(146, HolographicAnchors, "HolographicAnchors") \
    X(148, AssetReference, "AssetReference") \
    X(149, CachingManager, "CachingManager") \

// X(6, Default, "Default") becomes the constant kMemDefault with identifier 6; the text is not
// used here. Being inline, each constant is one object however many sources include the header.
// The last list entry also ends in a backslash, so the blank line before this definition belongs
// to the list and must stay, or the definition would be swallowed by it.
#define ZERUZ_DECLARE_MEM_LABEL(id, suffix, text) inline constexpr MemLabelId kMem##suffix{id};
// The same list drives the switch in GetMemLabelName, so one new entry yields both the constant
// and its report name. A repeated suffix fails to compile here as a redefinition; a repeated
// number passes here but fails there as a duplicate case.
ZERUZ_MEM_LABELS(ZERUZ_DECLARE_MEM_LABEL)
#undef ZERUZ_DECLARE_MEM_LABEL

// Name of a label for reports: the table name, "Custom" above 149, and a
// placeholder for the reserved numbers.
const char* GetMemLabelName(MemLabelId label);

// Labels 1 to 4 are temporary and get special routing.
constexpr bool IsTempLabel(MemLabelId label) { return label.identifier >= 0 && label.identifier <= 4; }
