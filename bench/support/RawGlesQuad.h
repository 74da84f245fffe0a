// The raw GLES peer of the engine's full-screen draws: a program linked from
// the given stages, an RGBA8 target texture of the given size behind its own
// framebuffer, a full-screen triangle-strip quad, and the fixed state a blit
// runs with.  The caller binds textures and draws; Release undoes it all.
#pragma once
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

struct RawGlesQuad
{
    GlesFunctionTable* gl = nullptr;
    GLuint vs = 0, fs = 0, program = 0, target = 0, framebuffer = 0, vao = 0, vbo = 0;
    bool linked = false;

    static GLuint Compile(GlesFunctionTable& gl, GLenum type, const char* text)
    {
        const GLuint shader = gl.glCreateShader(type);
        gl.glShaderSource(shader, 1, &text, nullptr);
        gl.glCompileShader(shader);
        return shader;
    }

    void Create(GlesFunctionTable& functions, const char* vertex, const char* fragment, int width, int height)
    {
        gl = &functions;
        vs = Compile(*gl, GL_VERTEX_SHADER, vertex);
        fs = Compile(*gl, GL_FRAGMENT_SHADER, fragment);
        program = gl->glCreateProgram();
        gl->glAttachShader(program, vs);
        gl->glAttachShader(program, fs);
        gl->glLinkProgram(program);
        GLint status = 0;
        gl->glGetProgramiv(program, GL_LINK_STATUS, &status);
        linked = status != 0;
        gl->glGenTextures(1, &target);
        gl->glBindTexture(GL_TEXTURE_2D, target);
        gl->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
        gl->glGenFramebuffers(1, &framebuffer);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        gl->glGenVertexArrays(1, &vao);
        gl->glBindVertexArray(vao);
        gl->glGenBuffers(1, &vbo);
        gl->glBindBuffer(GL_ARRAY_BUFFER, vbo);
        gl->glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        gl->glEnableVertexAttribArray(0);
        gl->glUseProgram(program);
        gl->glDisable(GL_BLEND);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDisable(GL_CULL_FACE);
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl->glViewport(0, 0, width, height);
    }

    void Release()
    {
        gl->glBindVertexArray(0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl->glDeleteBuffers(1, &vbo);
        gl->glDeleteVertexArrays(1, &vao);
        gl->glDeleteFramebuffers(1, &framebuffer);
        gl->glDeleteTextures(1, &target);
        gl->glUseProgram(0);
        gl->glDeleteProgram(program);
        gl->glDeleteShader(vs);
        gl->glDeleteShader(fs);
    }
};
