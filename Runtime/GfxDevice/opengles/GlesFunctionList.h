// Every GL entry point the back end uses, as one list {name, return type,
// parameters}.  The entry fields, the loader and the call recorder's thunks
// are generated from it.  The core rows come first, in the order the loader
// looks them up; then the entries that only extension variants fill.  Every
// prototype is written out here because the ES headers lack the desktop-only
// ones (glDrawBuffer, glPolygonMode, glClearDepth, ...).
#pragma once
#include <GLES3/gl32.h>

// X is the name of a macro that the user of the list supplies; it is called once per row. With
// X(name, ret, params) defined as ret (*name) params; the glClear row becomes void
// (*glClear)(GLbitfield mask); which declares one table entry. The parameter list stays in its own
// parentheses so that its commas do not split it into more macro arguments, and an entry without
// parameters is written (void). Each row but the last needs the trailing backslash, with nothing
// after it. A // comment inside would swallow the rows that follow, because lines are joined
// before comments are removed.
#define ZERUZ_GLES_CORE_ENTRIES(X)                                                                                     \
    X(glActiveTexture, void, (GLenum texture))                                                                          \
    X(glAttachShader, void, (GLuint program, GLuint shader))                                                            \
    X(glBindAttribLocation, void, (GLuint program, GLuint index, const GLchar* name))                                   \
    X(glBindBuffer, void, (GLenum target, GLuint buffer))                                                               \
    X(glBindFramebuffer, void, (GLenum target, GLuint framebuffer))                                                     \
    X(glBindRenderbuffer, void, (GLenum target, GLuint renderbuffer))                                                   \
    X(glBindTexture, void, (GLenum target, GLuint texture))                                                             \
    X(glBlendEquation, void, (GLenum mode))                                                                             \
    X(glBlendEquationSeparate, void, (GLenum modeRGB, GLenum modeAlpha))                                                \
    X(glBlendFuncSeparate, void, (GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha))                      \
    X(glBufferData, void, (GLenum target, GLsizeiptr size, const void* data, GLenum usage))                             \
    X(glBufferSubData, void, (GLenum target, GLintptr offset, GLsizeiptr size, const void* data))                       \
    X(glCheckFramebufferStatus, GLenum, (GLenum target))                                                                \
    X(glClear, void, (GLbitfield mask))                                                                                 \
    X(glClearColor, void, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha))                                    \
    X(glClearDepthf, void, (GLfloat d))                                                                                 \
    X(glClearStencil, void, (GLint s))                                                                                  \
    X(glColorMask, void, (GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha))                             \
    X(glCompileShader, void, (GLuint shader))                                                                           \
    X(glCompressedTexImage2D, void,                                                                                     \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLint border,                  \
       GLsizei imageSize, const void* data))                                                                            \
    X(glCompressedTexSubImage2D, void,                                                                                  \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,          \
       GLsizei imageSize, const void* data))                                                                            \
    X(glCopyTexImage2D, void,                                                                                           \
      (GLenum target, GLint level, GLenum internalformat, GLint x, GLint y, GLsizei width, GLsizei height,             \
       GLint border))                                                                                                   \
    X(glCopyTexSubImage2D, void,                                                                                        \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint x, GLint y, GLsizei width, GLsizei height))      \
    X(glCreateProgram, GLuint, (void))                                                                                  \
    X(glCreateShader, GLuint, (GLenum type))                                                                            \
    X(glCullFace, void, (GLenum mode))                                                                                  \
    X(glDeleteBuffers, void, (GLsizei n, const GLuint* buffers))                                                        \
    X(glDeleteFramebuffers, void, (GLsizei n, const GLuint* framebuffers))                                              \
    X(glDeleteProgram, void, (GLuint program))                                                                          \
    X(glDeleteRenderbuffers, void, (GLsizei n, const GLuint* renderbuffers))                                            \
    X(glDeleteShader, void, (GLuint shader))                                                                            \
    X(glDeleteTextures, void, (GLsizei n, const GLuint* textures))                                                      \
    X(glDepthFunc, void, (GLenum func))                                                                                 \
    X(glDepthMask, void, (GLboolean flag))                                                                              \
    X(glDetachShader, void, (GLuint program, GLuint shader))                                                            \
    X(glDisable, void, (GLenum cap))                                                                                    \
    X(glDisableVertexAttribArray, void, (GLuint index))                                                                 \
    X(glDrawArrays, void, (GLenum mode, GLint first, GLsizei count))                                                    \
    X(glDrawElements, void, (GLenum mode, GLsizei count, GLenum type, const void* indices))                             \
    X(glIsEnabled, GLboolean, (GLenum cap))                                                                             \
    X(glEnable, void, (GLenum cap))                                                                                     \
    X(glEnableVertexAttribArray, void, (GLuint index))                                                                  \
    X(glFinish, void, (void))                                                                                           \
    X(glFlush, void, (void))                                                                                            \
    X(glFramebufferRenderbuffer, void,                                                                                  \
      (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer))                               \
    X(glGetRenderbufferParameteriv, void, (GLenum target, GLenum pname, GLint* params))                                 \
    X(glFramebufferTexture2D, void,                                                                                     \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level))                                \
    X(glFramebufferTexture3D, void,                                                                                     \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLint zoffset))                 \
    X(glFrontFace, void, (GLenum mode))                                                                                 \
    X(glGenBuffers, void, (GLsizei n, GLuint* buffers))                                                                 \
    X(glGenerateMipmap, void, (GLenum target))                                                                          \
    X(glGenFramebuffers, void, (GLsizei n, GLuint* framebuffers))                                                       \
    X(glGenRenderbuffers, void, (GLsizei n, GLuint* renderbuffers))                                                     \
    X(glGenTextures, void, (GLsizei n, GLuint* textures))                                                               \
    X(glGetActiveAttrib, void,                                                                                          \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name))        \
    X(glGetActiveUniform, void,                                                                                         \
      (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size, GLenum* type, GLchar* name))        \
    X(glGetAttribLocation, GLint, (GLuint program, const GLchar* name))                                                 \
    X(glGetError, GLenum, (void))                                                                                       \
    X(glGetFramebufferAttachmentParameteriv, void, (GLenum target, GLenum attachment, GLenum pname, GLint* params))     \
    X(glGetIntegerv, void, (GLenum pname, GLint* data))                                                                 \
    X(glGetProgramiv, void, (GLuint program, GLenum pname, GLint* params))                                              \
    X(glGetProgramInfoLog, void, (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog))                   \
    X(glValidateProgram, void, (GLuint program))                                                                        \
    X(glGetShaderiv, void, (GLuint shader, GLenum pname, GLint* params))                                                \
    X(glGetShaderSource, void, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* source))                       \
    X(glGetShaderInfoLog, void, (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog))                     \
    X(glGetShaderPrecisionFormat, void, (GLenum shadertype, GLenum precisiontype, GLint* range, GLint* precision))      \
    X(glGetString, const GLubyte*, (GLenum name))                                                                       \
    X(glGetTexParameteriv, void, (GLenum target, GLenum pname, GLint* params))                                          \
    X(glGetUniformiv, void, (GLuint program, GLint location, GLint* params))                                            \
    X(glGetUniformLocation, GLint, (GLuint program, const GLchar* name))                                                \
    X(glGetVertexAttribiv, void, (GLuint index, GLenum pname, GLint* params))                                           \
    X(glLinkProgram, void, (GLuint program))                                                                            \
    X(glPixelStorei, void, (GLenum pname, GLint param))                                                                 \
    X(glPolygonOffset, void, (GLfloat factor, GLfloat units))                                                           \
    X(glReadPixels, void,                                                                                               \
      (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels))                      \
    X(glRenderbufferStorage, void, (GLenum target, GLenum internalformat, GLsizei width, GLsizei height))               \
    X(glScissor, void, (GLint x, GLint y, GLsizei width, GLsizei height))                                               \
    X(glShaderSource, void, (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length))           \
    X(glStencilFuncSeparate, void, (GLenum face, GLenum func, GLint ref, GLuint mask))                                  \
    X(glStencilMask, void, (GLuint mask))                                                                               \
    X(glStencilOpSeparate, void, (GLenum face, GLenum sfail, GLenum dpfail, GLenum dppass))                             \
    X(glTexImage2D, void,                                                                                               \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border, GLenum format,    \
       GLenum type, const void* pixels))                                                                                \
    X(glTexImage2DMultisample, void,                                                                                    \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height,                            \
       GLboolean fixedsamplelocations))                                                                                 \
    X(glTexParameterf, void, (GLenum target, GLenum pname, GLfloat param))                                              \
    X(glTexParameteri, void, (GLenum target, GLenum pname, GLint param))                                                \
    X(glTexParameteriv, void, (GLenum target, GLenum pname, const GLint* params))                                       \
    X(glTexSubImage2D, void,                                                                                            \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height, GLenum format,          \
       GLenum type, const void* pixels))                                                                                \
    X(glUniform1fv, void, (GLint location, GLsizei count, const GLfloat* value))                                        \
    X(glUniform1i, void, (GLint location, GLint v0))                                                                    \
    X(glUniform1iv, void, (GLint location, GLsizei count, const GLint* value))                                          \
    X(glUniform1uiv, void, (GLint location, GLsizei count, const GLuint* value))                                        \
    X(glUniform2fv, void, (GLint location, GLsizei count, const GLfloat* value))                                        \
    X(glUniform2iv, void, (GLint location, GLsizei count, const GLint* value))                                          \
    X(glUniform2uiv, void, (GLint location, GLsizei count, const GLuint* value))                                        \
    X(glUniform3fv, void, (GLint location, GLsizei count, const GLfloat* value))                                        \
    X(glUniform3iv, void, (GLint location, GLsizei count, const GLint* value))                                          \
    X(glUniform3uiv, void, (GLint location, GLsizei count, const GLuint* value))                                        \
    X(glUniform4fv, void, (GLint location, GLsizei count, const GLfloat* value))                                        \
    X(glUniform4iv, void, (GLint location, GLsizei count, const GLint* value))                                          \
    X(glUniform4uiv, void, (GLint location, GLsizei count, const GLuint* value))                                        \
    X(glUniformMatrix3fv, void, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))             \
    X(glUniformMatrix4fv, void, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))             \
    X(glUseProgram, void, (GLuint program))                                                                             \
    X(glVertexAttrib4f, void, (GLuint index, GLfloat x, GLfloat y, GLfloat z, GLfloat w))                               \
    X(glVertexAttrib4fv, void, (GLuint index, const GLfloat* v))                                                        \
    X(glVertexAttribPointer, void,                                                                                      \
      (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer))               \
    X(glViewport, void, (GLint x, GLint y, GLsizei width, GLsizei height))                                              \
    X(glGenQueries, void, (GLsizei n, GLuint* ids))                                                                     \
    X(glDeleteQueries, void, (GLsizei n, const GLuint* ids))                                                            \
    X(glBeginQuery, void, (GLenum target, GLuint id))                                                                   \
    X(glEndQuery, void, (GLenum target))                                                                                \
    X(glBindVertexArray, void, (GLuint array))                                                                          \
    X(glIsVertexArray, GLboolean, (GLuint array))                                                                       \
    X(glDeleteVertexArrays, void, (GLsizei n, const GLuint* arrays))                                                    \
    X(glGenVertexArrays, void, (GLsizei n, GLuint* arrays))                                                             \
    X(glBeginTransformFeedback, void, (GLenum primitiveMode))                                                           \
    X(glEndTransformFeedback, void, (void))                                                                             \
    X(glTransformFeedbackVaryings, void,                                                                                \
      (GLuint program, GLsizei count, const GLchar* const* varyings, GLenum bufferMode))                                \
    X(glBindTransformFeedback, void, (GLenum target, GLuint id))                                                        \
    X(glDeleteTransformFeedbacks, void, (GLsizei n, const GLuint* ids))                                                 \
    X(glGenTransformFeedbacks, void, (GLsizei n, GLuint* ids))                                                          \
    X(glTexImage3D, void,                                                                                               \
      (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,    \
       GLenum format, GLenum type, const void* pixels))                                                                 \
    X(glTexSubImage3D, void,                                                                                            \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,          \
       GLsizei depth, GLenum format, GLenum type, const void* pixels))                                                  \
    X(glCompressedTexSubImage3D, void,                                                                                  \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,          \
       GLsizei depth, GLenum format, GLsizei imageSize, const void* data))                                              \
    X(glCompressedTexImage3D, void,                                                                                     \
      (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth, GLint border,   \
       GLsizei imageSize, const void* data))                                                                            \
    X(glTexStorage2D, void, (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height))      \
    X(glTexStorage3D, void,                                                                                             \
      (GLenum target, GLsizei levels, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth))             \
    X(glBlitFramebuffer, void,                                                                                          \
      (GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1, GLint dstY1,         \
       GLbitfield mask, GLenum filter))                                                                                 \
    X(glRenderbufferStorageMultisample, void,                                                                           \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height))                           \
    X(glGetStringi, const GLubyte*, (GLenum name, GLuint index))                                                        \
    X(glGetIntegeri_v, void, (GLenum target, GLuint index, GLint* data))                                                \
    X(glMapBufferRange, void*, (GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access))                  \
    X(glUnmapBuffer, GLboolean, (GLenum target))                                                                        \
    X(glFlushMappedBufferRange, void, (GLenum target, GLintptr offset, GLsizeiptr length))                              \
    X(glInvalidateFramebuffer, void, (GLenum target, GLsizei numAttachments, const GLenum* attachments))                \
    X(glDrawArraysInstanced, void, (GLenum mode, GLint first, GLsizei count, GLsizei instancecount))                    \
    X(glDrawElementsInstanced, void,                                                                                    \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount))                            \
    X(glCopyBufferSubData, void,                                                                                        \
      (GLenum readTarget, GLenum writeTarget, GLintptr readOffset, GLintptr writeOffset, GLsizeiptr size))              \
    X(glDrawBuffers, void, (GLsizei n, const GLenum* bufs))                                                             \
    X(glReadBuffer, void, (GLenum src))                                                                                 \
    X(glFramebufferTextureLayer, void, (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint layer))     \
    X(glFramebufferTexture, void, (GLenum target, GLenum attachment, GLuint texture, GLint level))                      \
    X(glBindBufferBase, void, (GLenum target, GLuint index, GLuint buffer))                                             \
    X(glGetActiveUniformsiv, void,                                                                                      \
      (GLuint program, GLsizei uniformCount, const GLuint* uniformIndices, GLenum pname, GLint* params))                 \
    X(glGetUniformBlockIndex, GLuint, (GLuint program, const GLchar* uniformBlockName))                                 \
    X(glGetUniformIndices, void,                                                                                        \
      (GLuint program, GLsizei uniformCount, const GLchar* const* uniformNames, GLuint* uniformIndices))                \
    X(glGetActiveUniformBlockiv, void, (GLuint program, GLuint uniformBlockIndex, GLenum pname, GLint* params))         \
    X(glGetActiveUniformBlockName, void,                                                                                \
      (GLuint program, GLuint uniformBlockIndex, GLsizei bufSize, GLsizei* length, GLchar* uniformBlockName))           \
    X(glUniformBlockBinding, void, (GLuint program, GLuint uniformBlockIndex, GLuint uniformBlockBinding))              \
    X(glVertexAttribIPointer, void, (GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer))       \
    X(glGetProgramBinary, void,                                                                                         \
      (GLuint program, GLsizei bufSize, GLsizei* length, GLenum* binaryFormat, void* binary))                           \
    X(glProgramBinary, void, (GLuint program, GLenum binaryFormat, const void* binary, GLsizei length))                 \
    X(glProgramParameteri, void, (GLuint program, GLenum pname, GLint value))                                           \
    X(glGenSamplers, void, (GLsizei count, GLuint* samplers))                                                           \
    X(glDeleteSamplers, void, (GLsizei count, const GLuint* samplers))                                                  \
    X(glBindSampler, void, (GLuint unit, GLuint sampler))                                                               \
    X(glSamplerParameteri, void, (GLuint sampler, GLenum pname, GLint param))                                           \
    X(glGetInternalformativ, void,                                                                                      \
      (GLenum target, GLenum internalformat, GLenum pname, GLsizei count, GLint* params))                               \
    X(glFenceSync, GLsync, (GLenum condition, GLbitfield flags))                                                        \
    X(glClientWaitSync, GLenum, (GLsync sync, GLbitfield flags, GLuint64 timeout))                                      \
    X(glDeleteSync, void, (GLsync sync))                                                                                \
    X(glProgramUniform1fv, void, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                 \
    X(glProgramUniform1iv, void, (GLuint program, GLint location, GLsizei count, const GLint* value))                   \
    X(glProgramUniform2fv, void, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                 \
    X(glProgramUniform2iv, void, (GLuint program, GLint location, GLsizei count, const GLint* value))                   \
    X(glProgramUniform3fv, void, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                 \
    X(glProgramUniform3iv, void, (GLuint program, GLint location, GLsizei count, const GLint* value))                   \
    X(glProgramUniform4fv, void, (GLuint program, GLint location, GLsizei count, const GLfloat* value))                 \
    X(glProgramUniform4iv, void, (GLuint program, GLint location, GLsizei count, const GLint* value))                   \
    X(glProgramUniformMatrix2fv, void,                                                                                  \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix3fv, void,                                                                                  \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix4fv, void,                                                                                  \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix2x3fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix3x2fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix2x4fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix4x2fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix3x4fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniformMatrix4x3fv, void,                                                                                \
      (GLuint program, GLint location, GLsizei count, GLboolean transpose, const GLfloat* value))                       \
    X(glProgramUniform1uiv, void, (GLuint program, GLint location, GLsizei count, const GLuint* value))                 \
    X(glProgramUniform2uiv, void, (GLuint program, GLint location, GLsizei count, const GLuint* value))                 \
    X(glProgramUniform3uiv, void, (GLuint program, GLint location, GLsizei count, const GLuint* value))                 \
    X(glProgramUniform4uiv, void, (GLuint program, GLint location, GLsizei count, const GLuint* value))                 \
    X(glBindImageTexture, void,                                                                                         \
      (GLuint unit, GLuint texture, GLint level, GLboolean layered, GLint layer, GLenum access, GLenum format))         \
    X(glDispatchCompute, void, (GLuint num_groups_x, GLuint num_groups_y, GLuint num_groups_z))                         \
    X(glDispatchComputeIndirect, void, (GLintptr indirect))                                                             \
    X(glGetProgramInterfaceiv, void, (GLuint program, GLenum programInterface, GLenum pname, GLint* params))            \
    X(glGetProgramResourceName, void,                                                                                   \
      (GLuint program, GLenum programInterface, GLuint index, GLsizei bufSize, GLsizei* length, GLchar* name))          \
    X(glGetProgramResourceiv, void,                                                                                     \
      (GLuint program, GLenum programInterface, GLuint index, GLsizei propCount, const GLenum* props, GLsizei count,    \
       GLsizei* length, GLint* params))                                                                                 \
    X(glDrawArraysIndirect, void, (GLenum mode, const void* indirect))                                                  \
    X(glDrawElementsIndirect, void, (GLenum mode, GLenum type, const void* indirect))                                   \
    X(glMemoryBarrier, void, (GLbitfield barriers))                                                                     \
    X(glPatchParameteri, void, (GLenum pname, GLint value))                                                             \
    X(glCopyImageSubData, void,                                                                                         \
      (GLuint srcName, GLenum srcTarget, GLint srcLevel, GLint srcX, GLint srcY, GLint srcZ, GLuint dstName,            \
       GLenum dstTarget, GLint dstLevel, GLint dstX, GLint dstY, GLint dstZ, GLsizei srcWidth, GLsizei srcHeight,       \
       GLsizei srcDepth))                                                                                               \
    X(glTexStorage3DMultisample, void,                                                                                  \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height, GLsizei depth,             \
       GLboolean fixedsamplelocations))                                                                                 \
    X(glGetQueryObjectui64v, void, (GLuint id, GLenum pname, GLuint64* params))                                         \
    X(glDrawBuffer, void, (GLenum buf))                                                                                 \
    X(glPolygonMode, void, (GLenum face, GLenum mode))                                                                  \
    X(glClearDepth, void, (double depth))                                                                               \
    X(glDrawElementsBaseVertex, void, (GLenum mode, GLsizei count, GLenum type, const void* indices, GLint basevertex)) \
    X(glDrawElementsInstancedBaseVertex, void,                                                                          \
      (GLenum mode, GLsizei count, GLenum type, const void* indices, GLsizei instancecount, GLint basevertex))          \
    X(glBlendFuncSeparatei, void, (GLuint buf, GLenum srcRGB, GLenum dstRGB, GLenum srcAlpha, GLenum dstAlpha))         \
    X(glBlendEquationi, void, (GLuint buf, GLenum mode))                                                                \
    X(glBlendEquationSeparatei, void, (GLuint buf, GLenum modeRGB, GLenum modeAlpha))                                   \
    X(glColorMaski, void, (GLuint index, GLboolean r, GLboolean g, GLboolean b, GLboolean a))                           \
    X(glGetTextureParameteriv, void, (GLuint texture, GLenum pname, GLint* params))                                     \
    X(glGetTextureLevelParameteriv, void, (GLuint texture, GLint level, GLenum pname, GLint* params))

// Entries that only extension variants fill; null when no variant exists.
#define ZERUZ_GLES_EXTENSION_ENTRIES(X)                                                                                \
    X(glFramebufferTexture2DMultisample, void,                                                                          \
      (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level, GLsizei samples))               \
    X(glResolveMultisampleFramebufferAPPLE, void, (void))                                                               \
    X(glDebugMessageControl, void,                                                                                      \
      (GLenum source, GLenum type, GLenum severity, GLsizei count, const GLuint* ids, GLboolean enabled))               \
    X(glDebugMessageCallback, void, (GLDEBUGPROC callback, const void* userParam))                                      \
    X(glDebugMessageInsert, void,                                                                                       \
      (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* buf))                      \
    X(glObjectLabel, void, (GLenum identifier, GLuint name, GLsizei length, const GLchar* label))                       \
    X(glGetObjectLabel, void, (GLenum identifier, GLuint name, GLsizei bufSize, GLsizei* length, GLchar* label))        \
    X(glPushDebugGroup, void, (GLenum source, GLuint id, GLsizei length, const GLchar* message))                        \
    X(glPopDebugGroup, void, (void))                                                                                    \
    X(glPushGroupMarkerEXT, void, (GLsizei length, const GLchar* marker))                                               \
    X(glPopGroupMarkerEXT, void, (void))                                                                                \
    X(glLabelObjectEXT, void, (GLenum type, GLuint object, GLsizei length, const GLchar* label))                        \
    X(glGetObjectLabelEXT, void, (GLenum type, GLuint object, GLsizei bufSize, GLsizei* length, GLchar* label))         \
    X(glTexBuffer, void, (GLenum target, GLenum internalformat, GLuint buffer))                                         \
    X(glTextureView, void,                                                                                              \
      (GLuint texture, GLenum target, GLuint origtexture, GLenum internalformat, GLuint minlevel, GLuint numlevels,     \
       GLuint minlayer, GLuint numlayers))                                                                              \
    X(glMapBuffer, void*, (GLenum target, GLenum access))                                                               \
    X(glTexPageCommitment, void,                                                                                        \
      (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLint zoffset, GLsizei width, GLsizei height,          \
       GLsizei depth, GLboolean commit))                                                                                \
    X(glBlendBarrier, void, (void))                                                                                     \
    X(glFramebufferTextureMultiviewOVR, void,                                                                           \
      (GLenum target, GLenum attachment, GLuint texture, GLint level, GLint baseViewIndex, GLsizei numViews))           \
    X(glFramebufferTextureMultisampleMultiviewOVR, void,                                                                \
      (GLenum target, GLenum attachment, GLuint texture, GLint level, GLsizei samples, GLint baseViewIndex,             \
       GLsizei numViews))                                                                                               \
    X(glTexStorage2DMultisample, void,                                                                                  \
      (GLenum target, GLsizei samples, GLenum internalformat, GLsizei width, GLsizei height,                            \
       GLboolean fixedsamplelocations))

// Runs X over the core rows and then over the extension rows, for users that need the whole table
// in one pass. Use the two lists separately where they must be treated differently, as with
// entries that may stay null. Nothing but a space stands between rows or between the lists, so X
// has to bring its own separator, such as a closing semicolon. A name may appear in only one of
// the lists: a repeated row would generate the same field twice and fail to compile. A row added
// to either list is picked up here without further change.
#define ZERUZ_GLES_ALL_ENTRIES(X) ZERUZ_GLES_CORE_ENTRIES(X) ZERUZ_GLES_EXTENSION_ENTRIES(X)
