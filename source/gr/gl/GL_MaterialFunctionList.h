// The GL entry points that only the materials call, part of the back end's function list
// (GL_FunctionList.h includes this file). No include guard: each expansion includes it again.

#if GR_GL_API == 1
GL_FUNCTION(void, Color4f, (GLfloat red, GLfloat green, GLfloat blue, GLfloat alpha),
            (red, green, blue, alpha))
GL_FUNCTION(void, Lightfv, (GLenum light, GLenum pname, const GLfloat* params),
            (light, pname, params))
GL_FUNCTION(void, Materialfv, (GLenum face, GLenum pname, const GLfloat* params),
            (face, pname, params))
GL_FUNCTION(void, TexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))
#else
GL_FUNCTION(void, AttachShader, (GLuint program, GLuint shader), (program, shader))
GL_FUNCTION(void, CompileShader, (GLuint shader), (shader))
GL_FUNCTION(GLuint, CreateProgram, (), ())
GL_FUNCTION(GLuint, CreateShader, (GLenum type), (type))
GL_FUNCTION(void, DeleteProgram, (GLuint program), (program))
GL_FUNCTION(void, DeleteShader, (GLuint shader), (shader))
GL_FUNCTION(void, GetActiveUniform,
            (GLuint program, GLuint index, GLsizei bufSize, GLsizei* length, GLint* size,
             GLenum* type, GLchar* name),
            (program, index, bufSize, length, size, type, name))
GL_FUNCTION(void, GetProgramInfoLog,
            (GLuint program, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
            (program, bufSize, length, infoLog))
GL_FUNCTION(void, GetProgramiv, (GLuint program, GLenum pname, GLint* params),
            (program, pname, params))
GL_FUNCTION(void, GetShaderInfoLog,
            (GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog),
            (shader, bufSize, length, infoLog))
GL_FUNCTION(void, GetShaderiv, (GLuint shader, GLenum pname, GLint* params),
            (shader, pname, params))
GL_FUNCTION(GLint, GetUniformLocation, (GLuint program, const GLchar* name), (program, name))
GL_FUNCTION(void, LinkProgram, (GLuint program), (program))
GL_FUNCTION(void, ShaderSource,
            (GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length),
            (shader, count, string, length))
GL_FUNCTION(void, Uniform1f, (GLint location, GLfloat v0), (location, v0))
GL_FUNCTION(void, Uniform1i, (GLint location, GLint v0), (location, v0))
GL_FUNCTION(void, Uniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),
            (location, v0, v1, v2, v3))
GL_FUNCTION(void, UniformMatrix4fv,
            (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
            (location, count, transpose, value))
GL_FUNCTION(void, ValidateProgram, (GLuint program), (program))
#endif
