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
typedef void(GL_APIENTRYP ZeruzPFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLE)(GLenum target, GLsizei samples, GLenum format,
                                                                          GLsizei width, GLsizei height);
typedef void(GL_APIENTRYP ZeruzPFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLE)(void);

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
    X(glFinish, void, (void))

struct GLESFunctions
{
#define ZERUZ_GLES_FIELD(name, ret, params) ret(GL_APIENTRY* name) params = nullptr;
    ZERUZ_GLES_CORE_FUNCTIONS(ZERUZ_GLES_FIELD)
#undef ZERUZ_GLES_FIELD
    // Extension entry points; null unless the current context advertises the
    // extension (filled by LoadGLESExtensionFunctions).
    ZeruzPFNGLDISCARDFRAMEBUFFEREXT glDiscardFramebufferEXT = nullptr;
    ZeruzPFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLE glRenderbufferStorageMultisampleAPPLE = nullptr;
    ZeruzPFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLE glResolveMultisampleFramebufferAPPLE = nullptr;
};

// The entry points of "libGLESv2.so.2", loaded on first use; null when the
// library or one of the core entry points is missing.  Thread-safe.
const GLESFunctions* GetGLESFunctions();

// Whether a space-separated extension string holds the name as a whole word.
bool ExtensionListContains(const char* list, const char* name);
