#pragma once

#include <string>

#include <epoxy/gl.h>

namespace engine {

// A linked OpenGL shader program made from a vertex and a fragment shader's GLSL text. A compile
// or link fault logs one line with the driver's message and leaves the program invalid.
class GlProgram {
  public:
    GlProgram() = default;
    ~GlProgram();
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;

    // `name` names the program in log lines.
    bool Build(const std::string& name, const char* vertexSource, const char* fragmentSource);
    bool valid() const { return m_program != 0; }
    GLuint id() const { return m_program; }
    void Use() const { glUseProgram(m_program); }
    // -1 when the program has no such uniform (the driver may drop unused ones).
    GLint Uniform(const char* name) const { return glGetUniformLocation(m_program, name); }

  private:
    GLuint m_program = 0;
};

}  // namespace engine
