// The managed runtime's operations, as the scripting host calls them.  Every
// pointer is opaque to the host; null means none.  Single-thread operations
// run on the main thread or on a thread attached with RuntimeAttachThread.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/managed/Metadata.h"

namespace System
{
struct Object;
struct String;
struct Array;
}  // namespace System

typedef rt::RuntimeDomain RuntimeDomain;
typedef rt::RuntimeAssembly RuntimeAssembly;
typedef rt::RuntimeImage RuntimeImage;
typedef rt::RuntimeClass RuntimeClass;
typedef rt::RuntimeMethod RuntimeMethod;
typedef rt::RuntimeField RuntimeField;
typedef rt::RuntimeType RuntimeType;
typedef System::Object RuntimeObject;
typedef System::String RuntimeString;
typedef System::Array RuntimeArray;
typedef System::Object RuntimeException;
typedef void RuntimeThread;
typedef uint32_t RuntimeGCHandle;  // 0 = none

// --- start and shutdown -------------------------------------------------------
void RuntimeSetUnhandledExceptionPolicy(int policy);
void RuntimeSetCommandLine(int argc, const char* const* argv);
void RuntimeSetConfigDir(const char* dir);
void RuntimeSetDataDir(const char* dir);
void RuntimeSetDebuggerAgentOptions(const char* options);
// Starts the collector (first) and builds every image from the declarations.
RuntimeDomain* RuntimeInit(const char* rootDomainName);
void RuntimeSetConfig(const char* configName);
void RuntimeShutdown();
// The engine's TLS layer record, handed over once by the TLS module; the
// runtime's TLS provider reads it.  Null until installed.
void RuntimeInstallTlsInterface(const void* tlsInterface);
const void* RuntimeGetTlsInterface();
bool RuntimeIsInitialized();
const char* RuntimeGetDataDir();

// --- domain, assemblies, threads, internal calls ----------------------------
RuntimeDomain* RuntimeGetDomain();
RuntimeAssembly* RuntimeOpenAssembly(RuntimeDomain* domain, const char* fileName);
RuntimeImage* RuntimeGetAssemblyImage(RuntimeAssembly* assembly);
RuntimeImage* RuntimeGetCorlibImage();
const char* RuntimeImageGetName(RuntimeImage* image);
// Every image the linked declarations make, in the order they were first
// named (index past the end: null).
int32_t RuntimeGetImageCount();
RuntimeImage* RuntimeGetImage(int32_t index);
RuntimeThread* RuntimeGetCurrentThread();  // null when not attached
RuntimeThread* RuntimeAttachThread(RuntimeDomain* domain);
// Undoes an attach of a thread other than the initialising one: the
// collector no longer scans or stops it.
void RuntimeDetachThread();
void RuntimeAddInternalCall(const char* name, const void* function);
const void* RuntimeLookupInternalCall(const char* name);

// --- classes -------------------------------------------------------------------
RuntimeClass* RuntimeClassFromName(RuntimeImage* image, const char* ns, const char* name);
RuntimeClass* RuntimeClassFromTypeObject(RuntimeObject* typeObject);
RuntimeClass* RuntimeClassFromType(const RuntimeType* type);
const RuntimeType* RuntimeClassGetType(RuntimeClass* klass);
RuntimeObject* RuntimeTypeGetObject(const RuntimeType* type);
const char* RuntimeClassGetName(RuntimeClass* klass);
const char* RuntimeClassGetNamespace(RuntimeClass* klass);
RuntimeClass* RuntimeClassGetParent(RuntimeClass* klass);
RuntimeClass* RuntimeClassGetDeclaringClass(RuntimeClass* klass);
RuntimeImage* RuntimeClassGetImage(RuntimeClass* klass);
const char* RuntimeClassGetAssemblyName(RuntimeClass* klass);
uint32_t RuntimeClassGetFlags(RuntimeClass* klass);
int32_t RuntimeClassGetInstanceSize(RuntimeClass* klass);
int32_t RuntimeClassArrayElementSize(RuntimeClass* klass);
RuntimeClass* RuntimeClassGetEnumBaseType(RuntimeClass* klass);
bool RuntimeClassIsValueType(RuntimeClass* klass);
bool RuntimeClassIsEnum(RuntimeClass* klass);
bool RuntimeClassIsGeneric(RuntimeClass* klass);
bool RuntimeClassIsInflated(RuntimeClass* klass);
bool RuntimeClassIsAbstract(RuntimeClass* klass);
bool RuntimeClassIsInterface(RuntimeClass* klass);
bool RuntimeClassHasAttribute(RuntimeClass* klass, RuntimeClass* attribute);
bool RuntimeClassHasParent(RuntimeClass* klass, RuntimeClass* base);
bool RuntimeClassIsSubclassOf(RuntimeClass* klass, RuntimeClass* base, bool checkInterfaces);
// Cursors: *iter starts null; each call gives the next member or null.
RuntimeField* RuntimeClassGetFields(RuntimeClass* klass, void** iter);
RuntimeClass* RuntimeClassGetNestedTypes(RuntimeClass* klass, void** iter);
RuntimeMethod* RuntimeClassGetMethods(RuntimeClass* klass, void** iter);
RuntimeField* RuntimeClassGetFieldFromName(RuntimeClass* klass, const char* name);
RuntimeClass* RuntimeArrayClassGet(RuntimeClass* element, int rank);
RuntimeClass* RuntimeArrayClassGetElementClass(RuntimeClass* arrayClass);

// --- methods, fields, types --------------------------------------------------------
const char* RuntimeMethodGetName(RuntimeMethod* method);
int RuntimeMethodGetParamCount(RuntimeMethod* method);
const RuntimeType* RuntimeMethodGetParamType(RuntimeMethod* method, int index);
const RuntimeType* RuntimeMethodGetReturnType(RuntimeMethod* method);
bool RuntimeMethodIsInstance(RuntimeMethod* method);
bool RuntimeMethodIsGeneric(RuntimeMethod* method);
bool RuntimeMethodIsInflated(RuntimeMethod* method);
RuntimeClass* RuntimeMethodGetClass(RuntimeMethod* method);
bool RuntimeMethodHasAttribute(RuntimeMethod* method, RuntimeClass* attribute);
RuntimeMethod* RuntimeObjectGetVirtualMethod(RuntimeObject* object, RuntimeMethod* method);

const char* RuntimeFieldGetName(RuntimeField* field);
uint32_t RuntimeFieldGetFlags(RuntimeField* field);
RuntimeClass* RuntimeFieldGetParent(RuntimeField* field);
uint32_t RuntimeFieldGetOffset(RuntimeField* field);
const RuntimeType* RuntimeFieldGetType(RuntimeField* field);
bool RuntimeFieldHasAttribute(RuntimeField* field, RuntimeClass* attribute);
void* RuntimeFieldGetStaticAddress(RuntimeField* field);

int RuntimeTypeGetKind(const RuntimeType* type);
RuntimeClass* RuntimeTypeGetClass(const RuntimeType* type);
char* RuntimeTypeGetName(const RuntimeType* type);  // freed with RuntimeFree
bool RuntimeTypeIsByRef(const RuntimeType* type);
uint32_t RuntimeTypeGetAttrs(const RuntimeType* type);
bool RuntimeTypeEqual(const RuntimeType* a, const RuntimeType* b);
void RuntimeFree(void* memory);

// --- objects, strings, arrays ---------------------------------------------------
RuntimeObject* RuntimeObjectNew(RuntimeClass* klass);
void RuntimeObjectInit(RuntimeObject* object, RuntimeException** exception);
RuntimeClass* RuntimeObjectGetClass(RuntimeObject* object);
void* RuntimeObjectUnbox(RuntimeObject* object);
RuntimeObject* RuntimeValueBox(RuntimeClass* klass, const void* value);
RuntimeString* RuntimeStringNew(const char* utf8);
RuntimeString* RuntimeStringNewLen(const char* utf8, size_t byteLength);
RuntimeString* RuntimeStringNewUtf16(const char16_t* chars, int32_t length);
int32_t RuntimeStringLength(RuntimeString* s);
const char16_t* RuntimeStringChars(RuntimeString* s);
RuntimeArray* RuntimeArrayNew(RuntimeClass* element, uintptr_t length);
uintptr_t RuntimeArrayLength(RuntimeArray* array);

// --- handles ------------------------------------------------------------------
RuntimeGCHandle RuntimeGCHandleNew(RuntimeObject* object, bool pinned);
RuntimeGCHandle RuntimeGCHandleNewWeak(RuntimeObject* object, bool trackResurrection);
RuntimeObject* RuntimeGCHandleGetTarget(RuntimeGCHandle handle);
void RuntimeGCHandleFree(RuntimeGCHandle handle);

// --- exceptions -------------------------------------------------------------------
RuntimeException* RuntimeExceptionFromName(RuntimeImage* image, const char* ns, const char* name, const char* message);
RuntimeException* RuntimeArgumentNullException(const char* paramName);
[[noreturn]] void RuntimeRaise(RuntimeException* exception);
// An exception nobody handled: the domain's unhandled-exception event is
// raised (when set), the exception printed, and the process aborts.
[[noreturn]] void RuntimeUnhandledException(RuntimeException* exception);
// The domain's unhandled-exception event, raised with the exception object;
// set by the class library when the event gets its first subscriber.
typedef void (*RuntimeUnhandledExceptionEvent)(RuntimeObject* exception);
void RuntimeSetUnhandledExceptionEvent(RuntimeUnhandledExceptionEvent raise);

// --- invocation -------------------------------------------------------------------
RuntimeObject* RuntimeInvoke(RuntimeMethod* method, void* object, void** params, RuntimeException** exception);
RuntimeObject* RuntimeInvokeConvertArgs(RuntimeMethod* method, void* object, RuntimeObject** params, int count,
                                        RuntimeException** exception);
// The methods the calling thread is inside through RuntimeInvoke, innermost
// first (script code that calls script code directly adds no frame).
std::vector<RuntimeMethod*> RuntimeGetInvocationFrames();

// --- collector -------------------------------------------------------------------
// False in builds where collection is off (ThreadSanitizer: the collector's
// signal-based stop of the world cannot run under it).
bool RuntimeCollectionEnabled();
void RuntimeGCCollect();
// Runs the finalizers of collected objects; main thread, one player-loop step.
int RuntimeRunFinalizers();

// Reachability pass: objects reachable from the given roots, followed as
// the collector follows them (any word of a scanned object that points into
// a managed block reaches it; objects without references are not scanned);
// `found` is called once for each reached object whose class derives from
// the filter class.  Every root call drains the pass before it returns.
struct RuntimeLivenessState;
typedef void (*RuntimeLivenessCallback)(RuntimeObject** objects, int count, void* userData);
RuntimeLivenessState* RuntimeLivenessBegin(RuntimeClass* filter, RuntimeLivenessCallback found, void* userData);
void RuntimeLivenessFromRoot(RuntimeObject* root, RuntimeLivenessState* state);
// The declared static fields and the writable data of every loaded module
// except the collector's own.
void RuntimeLivenessFromStatics(RuntimeLivenessState* state);
// The targets of the strong handles, but those `skip` answers true for.
void RuntimeLivenessFromStrongHandles(RuntimeLivenessState* state, bool (*skip)(RuntimeGCHandle handle, void* userData),
                                      void* userData);
void RuntimeLivenessEnd(RuntimeLivenessState* state);
