// OpenGL ES entry points, looked up at run time.  Nothing in the project
// calls GL directly, so a linker that drops unused libraries would drop
// libGLESv2; the core entry points therefore come from a dlopened
// "libGLESv2.so.2" and extension entry points from EGL, and only when the
// context advertises the extension (EGL hands out a pointer for any name).
#pragma once
#include <GLES3/gl3.h>

// Not part of the ES 3.0 header: the discard and APPLE multisample
// extensions the rendering surface uses on ES 2 contexts.
typedef void(GL_APIENTRYP ZeruzPFNGLDISCARDFRAMEBUFFEREXT)(GLenum target, GLsizei count, const GLenum* attachments);
// Takes no renderbuffer name: like glRenderbufferStorageMultisample in the list below, it gives
// new storage to whichever renderbuffer is bound to target, so the bind has to come first and the
// old contents are lost. Failure, for example too many samples or no memory, shows only through
// glGetError because nothing is returned. The GL may also round samples up to a count it supports,
// so a request for 3 can give 4; query the bound renderbuffer when the exact count matters.
typedef void(GL_APIENTRYP ZeruzPFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLE)(GLenum target, GLsizei samples, GLenum format,
                                                                          GLsizei width, GLsizei height);
// Has no parameters because its input is binding state: it reads the multisample framebuffer bound
// to the APPLE read target and writes the single-sample one bound to the APPLE draw target. Both
// must be bound before the call, and an enabled scissor test limits which pixels are written. Core
// ES 3.0 does this job with glBlitFramebuffer, which takes explicit rectangles instead.
typedef void(GL_APIENTRYP ZeruzPFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLE)(void);
// The APPLE sync names, which ES 3.0 made core as glFenceSync and friends.
typedef GLsync(GL_APIENTRYP ZeruzPFNGLFENCESYNCAPPLE)(GLenum condition, GLbitfield flags);
// The timeout is in nanoseconds, so a wait of 16 ms is 16000000, and 0 only polls. The result is a
// status and not a boolean: already signaled, condition satisfied, timeout expired and wait failed
// are four different non-zero values, so testing it as true or false tells nothing. Unless the
// fence has been flushed, by glFlush or by the flush bit in flags, a wait can run to its full
// timeout because the GPU may not have received the fence.
typedef GLenum(GL_APIENTRYP ZeruzPFNGLCLIENTWAITSYNCAPPLE)(GLsync sync, GLbitfield flags, GLuint64 timeout);
// A fence stays allocated after it has signaled, so each one that was created needs one delete. A
// null sync is ignored without an error, and deleting a fence that something still waits on only
// takes effect once that wait is over.
typedef void(GL_APIENTRYP ZeruzPFNGLDELETESYNCAPPLE)(GLsync sync);

// name, return type, parameter list
#define ZERUZ_GLES_CORE_FUNCTIONS(X)                                                                              \
    X(glGetString, const GLubyte*, (GLenum name))                                                                \
    X(glGetError, GLenum, (void))                                                                                \
    X(glGetIntegerv, void, (GLenum pname, GLint * data))                                                         \
    X(glGenFramebuffers, void, (GLsizei n, GLuint * framebuffers))                                               \
    X(glDeleteFramebuffers, void, (GLsizei n, const GLuint* framebuffers))                                       \
    X(glBindFramebuffer, void, (GLenum target, GLuint framebuffer))                                              \
    X(glFramebufferRenderbuffer, void, (GLenum target, GLenum attachment, GLenum rbtarget, GLuint renderbuffer)) \
    X(glFramebufferTexture2D, void, (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level)) \
    X(glCheckFramebufferStatus, GLenum, (GLenum target))                                                         \
    X(glGenRenderbuffers, void, (GLsizei n, GLuint * renderbuffers))                                             \
    X(glDeleteRenderbuffers, void, (GLsizei n, const GLuint* renderbuffers))                                     \
    X(glBindRenderbuffer, void, (GLenum target, GLuint renderbuffer))                                            \
    X(glGetRenderbufferParameteriv, void, (GLenum target, GLenum pname, GLint * params))                        \
    X(glRenderbufferStorage, void, (GLenum target, GLenum format, GLsizei width, GLsizei height))               \
    X(glRenderbufferStorageMultisample, void,                                                                    \
      (GLenum target, GLsizei samples, GLenum format, GLsizei width, GLsizei height))                            \
    X(glGenTextures, void, (GLsizei n, GLuint * textures))                                                       \
    X(glDeleteTextures, void, (GLsizei n, const GLuint* textures))                                               \
    X(glBindTexture, void, (GLenum target, GLuint texture))                                                      \
    X(glTexParameteri, void, (GLenum target, GLenum pname, GLint param))                                         \
    X(glTexImage2D, void,                                                                                        \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,            \
       GLenum format, GLenum type, const void* pixels))                                                          \
    X(glBlitFramebuffer, void,                                                                                   \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,  \
       GLbitfield mask, GLenum filter))                                                                          \
    X(glInvalidateFramebuffer, void, (GLenum target, GLsizei count, const GLenum* attachments))                 \
    X(glReadPixels, void,                                                                                        \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))              \
    X(glPixelStorei, void, (GLenum pname, GLint param))                                                          \
    X(glBindBuffer, void, (GLenum target, GLuint buffer))                                                        \
    X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))                                       \
    X(glScissor, void, (GLint x, GLint y, GLsizei width, GLsizei height))                                        \
    X(glClearColor, void, (GLfloat r, GLfloat g, GLfloat b, GLfloat a))                                          \
    X(glClearDepthf, void, (GLfloat d))                                                                          \
    X(glClearStencil, void, (GLint s))                                                                           \
    X(glClear, void, (GLbitfield mask))                                                                          \
    X(glColorMask, void, (GLboolean r, GLboolean g, GLboolean b, GLboolean a))                                   \
    X(glDepthMask, void, (GLboolean flag))                                                                       \
    X(glStencilMask, void, (GLuint mask))                                                                        \
    X(glIsEnabled, GLboolean, (GLenum cap))                                                                      \
    X(glEnable, void, (GLenum cap))                                                                              \
    X(glDisable, void, (GLenum cap))                                                                             \
    X(glFlush, void, (void))                                                                                     \
    X(glFinish, void, (void))                                                                                    \
    X(glFenceSync, GLsync, (GLenum condition, GLbitfield flags))                                                 \
    X(glClientWaitSync, GLenum, (GLsync sync, GLbitfield flags, GLuint64 timeout))                              \
    X(glDeleteSync, void, (GLsync sync))                                                                         \
    ZERUZ_GLES_REPLAY_FUNCTIONS(X)

// What the Metal stand-in's replay adds: programs, buffers, vertex arrays,
// draws, samplers, state, and the ES 3.1/3.2 compute, image, barrier and
// base-vertex entry points.
#define ZERUZ_GLES_REPLAY_FUNCTIONS(X)                                                                            \
    X(glCreateShader, GLuint, (GLenum type))                                                                     \
    X(glShaderSource, void, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))    \
    X(glCompileShader, void, (GLuint shader))                                                                    \
    X(glGetShaderiv, void, (GLuint shader, GLenum pname, GLint * params))                                        \
    X(glGetShaderInfoLog, void, (GLuint shader, GLsizei bufSize, GLsizei * length, GLchar * infoLog))            \
    X(glDeleteShader, void, (GLuint shader))                                                                     \
    X(glCreateProgram, GLuint, (void))                                                                           \
    X(glAttachShader, void, (GLuint program, GLuint shader))                                                     \
    X(glLinkProgram, void, (GLuint program))                                                                     \
    X(glGetProgramiv, void, (GLuint program, GLenum pname, GLint * params))                                      \
    X(glGetProgramInfoLog, void, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog))          \
    X(glDeleteProgram, void, (GLuint program))                                                                   \
    X(glUseProgram, void, (GLuint program))                                                                      \
    X(glGetProgramInterfaceiv, void, (GLuint program, GLenum iface, GLenum pname, GLint * params))              \
    X(glGetProgramResourceiv, void,                                                                              \
      (GLuint program, GLenum iface, GLuint index, GLsizei propCount, const GLenum* props, GLsizei count,       \
       GLsizei* length, GLint* params))                                                                          \
    X(glGenBuffers, void, (GLsizei n, GLuint * buffers))                                                         \
    X(glDeleteBuffers, void, (GLsizei n, const GLuint* buffers))                                                 \
    X(glBufferData, void, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                     \
    X(glBufferSubData, void, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))               \
    X(glBindBufferRange, void, (GLenum target, GLuint index, GLuint buffer, GLintptr offset, GLsizeiptr size))  \
    X(glMapBufferRange, void*, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))          \
    X(glUnmapBuffer, GLboolean, (GLenum target))                                                                 \
    X(glGenVertexArrays, void, (GLsizei n, GLuint * arrays))                                                     \
    X(glDeleteVertexArrays, void, (GLsizei n, const GLuint* arrays))                                             \
    X(glBindVertexArray, void, (GLuint array))                                                                   \
    X(glEnableVertexAttribArray, void, (GLuint index))                                                           \
    X(glDisableVertexAttribArray, void, (GLuint index))                                                          \
    X(glVertexAttribPointer, void,                                                                               \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))       \
    X(glVertexAttribIPointer, void, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer)) \
    X(glVertexAttribDivisor, void, (GLuint index, GLuint divisor))                                               \
    X(glDrawArraysInstanced, void, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount))            \
    X(glDrawElementsInstancedBaseVertex, void,                                                                   \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount, GLint basevertex))  \
    X(glDispatchCompute, void, (GLuint x, GLuint y, GLuint z))                                                   \
    X(glMemoryBarrier, void, (GLbitfield barriers))                                                              \
    X(glBindImageTexture, void,                                                                                  \
      (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format))  \
    X(glActiveTexture, void, (GLenum texture))                                                                   \
    X(glTexSubImage2D, void,                                                                                     \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,  \
       GLenum type, const void* pixels))                                                                         \
    X(glTexStorage2D, void, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height)) \
    X(glFrontFace, void, (GLenum mode))                                                                          \
    X(glCullFace, void, (GLenum mode))                                                                           \
    X(glPolygonOffset, void, (GLfloat factor, GLfloat units))                                                    \
    X(glDepthFunc, void, (GLenum func))                                                                          \
    X(glDepthRangef, void, (GLfloat n, GLfloat f))                                                               \
    X(glStencilFuncSeparate, void, (GLenum face, GLenum func, GLint ref, GLuint mask))                          \
    X(glStencilOpSeparate, void, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))                     \
    X(glStencilMaskSeparate, void, (GLenum face, GLuint mask))                                                   \
    X(glBlendFuncSeparate, void, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha))              \
    X(glBlendEquationSeparate, void, (GLenum modeRGB, GLenum modeAlpha))                                         \
    X(glDrawBuffers, void, (GLsizei n, const GLenum* bufs))                                                      \
    X(glReadBuffer, void, (GLenum src))                                                                          \
    X(glClearBufferfv, void, (GLenum buffer, GLint drawbuffer, const GLfloat* value))                            \
    X(glClearBufferfi, void, (GLenum buffer, GLint drawbuffer, GLfloat depth, GLint stencil))                  \
    X(glGetUniformiv, void, (GLuint program, GLint location, GLint * params))

// Holds one function pointer for each GL entry point, each field named after the function it
// points to, so a call reads as gl->glClear(mask). Being members, the fields do not clash with the
// functions of the same names that the GL header declares. A freshly made table is all null, and
// calling through a null field crashes. GetGLESFunctions hands out a pointer to const, so its
// callers can call through the table but not assign to it. As with all of GL, a context must be
// current on the calling thread.
struct GLESFunctions
{
// Turns one list entry into a field that starts null: X(glBindTexture, void, (GLenum target,
// GLuint texture)) becomes void(GL_APIENTRY* glBindTexture)(GLenum target, GLuint texture) =
// nullptr. The parameter list carries its own parentheses, which is what keeps its commas from
// splitting it into several macro arguments; an entry without them would not expand. GL_APIENTRY
// sits inside the declarator so that the pointer has the calling convention of the GL functions.
#define ZERUZ_GLES_FIELD(name, ret, params) ret(GL_APIENTRY* name) params = nullptr;
    // One expansion declares the fields of both lists, since the core list ends by expanding
    // ZERUZ_GLES_REPLAY_FUNCTIONS with the same X; expanding that list here as well would declare
    // its fields twice. An added entry becomes a field with no change here. Each list is a single
    // logical line joined by backslashes, so a // comment inside one would swallow the entries
    // after it. A non-null field such as glDispatchCompute shows only that the library exports the
    // name; the context's version still decides whether it may be called.
    ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_FIELD)
#undef ZERUZ_GLES_FIELD
    // Extension entry points; null unless the current context advertises the
    // extension (filled by LoadGLESExtensionFunctions).
    ZeruzPFNGLDISCARDFRAMEBUFFEREXT glDiscardFramebufferEXT = nullptr;
    // Not interchangeable with the core field glRenderbufferStorageMultisample, although the
    // signatures match: this one needs the APPLE multisample extension, the core one an ES 3.0
    // context. Choose by what the current context offers and test for null before the call.
    // Attachments of one framebuffer need equal sample counts, so colour at 4 samples with depth
    // at 0 leaves it incomplete; allocate them all with the same value and then call
    // glCheckFramebufferStatus.
    ZeruzPFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLE glRenderbufferStorageMultisampleAPPLE = nullptr;
    // Comes from the same extension as the storage call above, so use the two as a pair. The order
    // within a frame matters: draw into the multisample framebuffer, bind it for reading and the
    // single-sample one for drawing, resolve, and only then discard the multisample attachments.
    // Discarding first makes their contents undefined, and the resolve would copy garbage.
    ZeruzPFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLE glResolveMultisampleFramebufferAPPLE = nullptr;
    // GL_APPLE_sync: offered by every context whose GL is ES 3.0 or later,
    // over the core fences (the platform's ES 2 contexts have it too).
    ZeruzPFNGLFENCESYNCAPPLE glFenceSyncAPPLE = nullptr;
    // Waits on a fence made by glFenceSyncAPPLE. A timeout leaves the fence valid, so the same
    // sync can be waited on again, for example in short steps that let the caller do other work
    // between them. A failed wait is a separate result with its cause in glGetError; a loop that
    // repeats until the fence signals has to stop on it, or it will spin forever.
    ZeruzPFNGLCLIENTWAITSYNCAPPLE glClientWaitSyncAPPLE = nullptr;
    // Ends the life of a fence from glFenceSyncAPPLE; the sync must not be passed to a wait
    // afterwards. Sync objects belong to the share group and not to one context, so a fence made
    // on one context can be waited on and deleted from another context that shares with it. The
    // three APPLE sync fields are useful only together, so check them all before creating the
    // first fence.
    ZeruzPFNGLDELETESYNCAPPLE glDeleteSyncAPPLE = nullptr;
};

// The entry points of "libGLESv2.so.2", loaded on first use; null when the
// library or one of the core entry points is missing.  Thread-safe.
const GLESFunctions* GetGLESFunctions();

// Whether a space-separated extension string holds the name as a whole word.
bool ExtensionListContains(const char* list, const char* name);
