/*
 * Compiles GLSL text and links it into a program, handing back either the GL name or an error text
 * with the driver's log. Shader objects live only inside the link functions, so on success the
 * caller owns just the program and on failure nothing. A GL context must be current.
 */
#include "gl_program.hpp"

#include <epoxy/gl.h>
#include <fmt/format.h>

namespace engine::render {

namespace {

std::expected<GLuint, std::string> compile(GLenum stage, std::string_view source) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.data();
    // The length is passed because a string_view need not end in a NUL.
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_FALSE) {
        // A longer log is cut to fit; the zeroed buffer prints as empty text if the driver writes
        // nothing.
        char log[4096] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        glDeleteShader(shader);
        return std::unexpected(fmt::format("shader does not compile: {}", log));
    }
    return shader;
}

// Takes ownership of `program` (shaders attached, glLinkProgram called): on failure it is deleted.
std::expected<std::uint32_t, std::string> checked_link(GLuint program) {
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_FALSE) {
        char log[4096] = {};
        glGetProgramInfoLog(program, sizeof log, nullptr, log);
        glDeleteProgram(program);
        return std::unexpected(fmt::format("program does not link: {}", log));
    }
    return program;
}

}  // namespace

std::expected<std::uint32_t, std::string> link_program(std::string_view vertex,
                                                       std::string_view fragment) {
    auto vs = compile(GL_VERTEX_SHADER, vertex);
    if (!vs) {
        return std::unexpected(vs.error());
    }
    auto fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (!fs) {
        // The vertex shader already exists at this point and has no other owner.
        glDeleteShader(*vs);
        return std::unexpected(fs.error());
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *vs);
    glAttachShader(program, *fs);
    glLinkProgram(program);
    // Deleting an attached shader only marks it: GL keeps it until the program lets go of it. This
    // holds for a failed link as well, where checked_link deletes the program and the shaders go
    // with it.
    glDeleteShader(*vs);
    glDeleteShader(*fs);
    return checked_link(program);
}

std::expected<std::uint32_t, std::string> link_compute(std::string_view source) {
    auto cs = compile(GL_COMPUTE_SHADER, source);
    if (!cs) {
        return std::unexpected(cs.error());
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, *cs);
    glLinkProgram(program);
    glDeleteShader(*cs);
    return checked_link(program);
}

}  // namespace engine::render
