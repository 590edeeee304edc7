// The GL entry points a back end calls, one line each, for X-macro expansion:
//   GL_FUNCTION(result, Name, (parameters), (arguments))      loaded as "glName"
//   GL_FUNCTION_FBO(result, Name, (parameters), (arguments))  loaded as "glNameOES" in
//                                                             OpenGL ES 1.1, "glName" in 2.0
// The includer defines GL_FUNCTION, and GL_FUNCTION_FBO when it treats those apart.
// No include guard: each expansion includes it again.

#ifndef GL_FUNCTION_FBO
#define GL_FUNCTION_FBO GL_FUNCTION
#define GL_FUNCTION_LIST_DEFINED_FBO
#endif

GL_FUNCTION(void, ActiveTexture, (GLenum texture), (texture))
GL_FUNCTION(void, BindBuffer, (GLenum target, GLuint buffer), (target, buffer))
GL_FUNCTION(void, BindTexture, (GLenum target, GLuint texture), (target, texture))
GL_FUNCTION(void, BlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))
GL_FUNCTION(void, BufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),
            (target, size, data, usage))
GL_FUNCTION(void, Clear, (GLbitfield mask), (mask))
GL_FUNCTION(void, ClearColor, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),
            (red, green, blue, alpha))
GL_FUNCTION(void, CompressedTexImage2D,
            (GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
             GLint border, GLsizei imageSize, const void* data),
            (target, level, internalformat, width, height, border, imageSize, data))
GL_FUNCTION(void, CullFace, (GLenum mode), (mode))
GL_FUNCTION(void, DeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))
GL_FUNCTION(void, DeleteTextures, (GLsizei n, const GLuint* textures), (n, textures))
GL_FUNCTION(void, DepthFunc, (GLenum func), (func))
GL_FUNCTION(void, DepthMask, (GLboolean flag), (flag))
GL_FUNCTION(void, Disable, (GLenum cap), (cap))
GL_FUNCTION(void, DrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
GL_FUNCTION(void, DrawElements, (GLenum mode, GLsizei count, GLenum type, const void* indices),
            (mode, count, type, indices))
GL_FUNCTION(void, Enable, (GLenum cap), (cap))
GL_FUNCTION(void, Finish, (), ())
GL_FUNCTION(void, Flush, (), ())
GL_FUNCTION(void, FrontFace, (GLenum mode), (mode))
GL_FUNCTION(void, GenBuffers, (GLsizei n, GLuint* buffers), (n, buffers))
GL_FUNCTION(void, GenTextures, (GLsizei n, GLuint* textures), (n, textures))
GL_FUNCTION(GLenum, GetError, (), ())
GL_FUNCTION(void, GetIntegerv, (GLenum pname, GLint* data), (pname, data))
GL_FUNCTION(const GLubyte*, GetString, (GLenum name), (name))
GL_FUNCTION(void, LineWidth, (GLfloat width), (width))
GL_FUNCTION(void, PixelStorei, (GLenum pname, GLint param), (pname, param))
GL_FUNCTION(void, ReadPixels,
            (GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
             void* pixels),
            (x, y, width, height, format, type, pixels))
GL_FUNCTION(void, Scissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
GL_FUNCTION(void, TexImage2D,
            (GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height,
             GLint border, GLenum format, GLenum type, const void* pixels),
            (target, level, internalformat, width, height, border, format, type, pixels))
GL_FUNCTION(void, TexParameteri, (GLenum target, GLenum pname, GLint param), (target, pname, param))
GL_FUNCTION(void, TexSubImage2D,
            (GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
             GLsizei height, GLenum format, GLenum type, const void* pixels),
            (target, level, xoffset, yoffset, width, height, format, type, pixels))
GL_FUNCTION(void, Viewport, (GLint x, GLint y, GLsizei width, GLsizei height),
            (x, y, width, height))

GL_FUNCTION_FBO(void, BindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
GL_FUNCTION_FBO(void, BindRenderbuffer, (GLenum target, GLuint renderbuffer),
                (target, renderbuffer))
GL_FUNCTION_FBO(GLenum, CheckFramebufferStatus, (GLenum target), (target))
GL_FUNCTION_FBO(void, DeleteFramebuffers, (GLsizei n, const GLuint* framebuffers),
                (n, framebuffers))
GL_FUNCTION_FBO(void, DeleteRenderbuffers, (GLsizei n, const GLuint* renderbuffers),
                (n, renderbuffers))
GL_FUNCTION_FBO(void, FramebufferRenderbuffer,
                (GLenum target, GLenum attachment, GLenum renderbuffertarget, GLuint renderbuffer),
                (target, attachment, renderbuffertarget, renderbuffer))
GL_FUNCTION_FBO(void, FramebufferTexture2D,
                (GLenum target, GLenum attachment, GLenum textarget, GLuint texture, GLint level),
                (target, attachment, textarget, texture, level))
GL_FUNCTION_FBO(void, GenFramebuffers, (GLsizei n, GLuint* framebuffers), (n, framebuffers))
GL_FUNCTION_FBO(void, GenRenderbuffers, (GLsizei n, GLuint* renderbuffers), (n, renderbuffers))
GL_FUNCTION_FBO(void, RenderbufferStorage,
                (GLenum target, GLenum internalformat, GLsizei width, GLsizei height),
                (target, internalformat, width, height))

#if GR_GL_API == 1
GL_FUNCTION(void, ClientActiveTexture, (GLenum texture), (texture))
GL_FUNCTION(void, ColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer))
GL_FUNCTION(void, DisableClientState, (GLenum array), (array))
GL_FUNCTION(void, EnableClientState, (GLenum array), (array))
GL_FUNCTION(void, LoadMatrixf, (const GLfloat* m), (m))
GL_FUNCTION(void, MatrixMode, (GLenum mode), (mode))
GL_FUNCTION(void, NormalPointer, (GLenum type, GLsizei stride, const void* pointer),
            (type, stride, pointer))
GL_FUNCTION(void, TexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer))
GL_FUNCTION(void, VertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),
            (size, type, stride, pointer))
#else
GL_FUNCTION(void, BlendEquation, (GLenum mode), (mode))
GL_FUNCTION(void, DisableVertexAttribArray, (GLuint index), (index))
GL_FUNCTION(void, EnableVertexAttribArray, (GLuint index), (index))
GL_FUNCTION(GLint, GetAttribLocation, (GLuint program, const GLchar* name), (program, name))
GL_FUNCTION(void, UseProgram, (GLuint program), (program))
GL_FUNCTION(void, VertexAttribPointer,
            (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
             const void* pointer),
            (index, size, type, normalized, stride, pointer))
#endif

// The materials' entry points: fixed-function colour, lights and texture environment in
// OpenGL ES 1.1; shaders, programs and uniforms in 2.0.
#include "gr/gl/GL_MaterialFunctionList.h"

#ifdef GL_FUNCTION_LIST_DEFINED_FBO
#undef GL_FUNCTION_FBO
#undef GL_FUNCTION_LIST_DEFINED_FBO
#endif
