/*
 * Turns the text of an effect into the techniques, passes and properties of a GL_Shader.
 * readEffect loads the text, splices in its includes, cuts it into tokens with their line numbers
 * and hands both lists to Parser, which walks them with a single index and a state for the file,
 * technique or pass level. A shader named in a pass is loaded and compiled at once, with the
 * directives of all open scopes put in front, so a directive reaches only the shaders that follow
 * it. The closing brace of the pass then links the program. An error during the walk resets the
 * material and is thrown again with the effect's path.
 */
#include "gr/gl/GL_EffectParser.h"

#if GR_GL_API == 2

#include "gr/GraphicsException.h"
#include "gr/gl/GL_Pass.h"
#include "gr/gl/GL_Shader.h"
#include "gr/gl/GL_Shader_Platform.h"
#include "gr/gl/GL_Technique.h"
#include "io/PathName.h"
#include "io/std/BundleInputStream.h"
#include "lang/Exception.h"
#include "lang/Format.h"
#include "lang/throwError.h"

#include <cstring>
#include <string_view>

namespace gr::gles2 {

namespace {

// Each of these characters is a token by itself, even without spaces around it.
constexpr char PUNCTUATION[] = "#;={}";

/// The macro of a pixel shader's saturation stage that leaves the stage out.
constexpr char FULL_SATURATION[] = "FULL_SATURATION";

bool isPunctuation(char c) {
    // strchr also finds the terminating zero of the list, so without the first test the end of the
    // text would count as punctuation.
    return c != 0 && std::strchr(PUNCTUATION, c) != nullptr;
}

bool isSeparator(char c) {
    // Zero is a separator so that a word at the very end of the text stops there.
    return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' ' || isPunctuation(c);
}

/// The name check: a name is any token but the five punctuation tokens.
bool isName(const std::string& token) {
    return !(token.size() == 1 && isPunctuation(token[0]));
}

[[noreturn]] void fail(const lang::Format& message) {
    lang::throwError(GraphicsException(message));
}

std::string folderOf(const std::string& path) {
    return io::PathName(path).parent().path();
}

/// The grammar's walk over the token list, one construct per step.
class Parser {
public:
    // Tokens and lines are held by reference and must outlive the parser; lines has one entry for
    // each token. Shader file names are resolved against the folder of the effect.
    Parser(const std::string& path, const std::vector<std::string>& tokens,
           const std::vector<int>& lines, GL_Shader* material)
        : m_folder(folderOf(path)), m_tokens(tokens), m_lines(lines), m_material(material) {}

    void run() {
        while (m_index < m_tokens.size()) {
            // Directives are handled before the state is looked at, so they may stand at any
            // level, but only between constructs. Every step moves m_index forward or throws,
            // which ends the loop.
            if (token() == "#") {
                directive();
                continue;
            }
            switch (m_state) {
            case State::FILE:
                fileLevel();
                break;
            case State::TECHNIQUE:
                techniqueLevel();
                break;
            case State::PASS:
                passLevel();
                break;
            }
        }
        // Reached when a technique or pass is still open, also if a skipped branch swallowed its
        // closing brace. No token is left to take a line number from. An empty text passes.
        if (m_state != State::FILE)
            fail(lang::Format("Unexpected EOF while parsing file"));
    }

private:
    enum class State { FILE, TECHNIQUE, PASS };

    std::string m_folder;
    const std::vector<std::string>& m_tokens;
    const std::vector<int>& m_lines;
    GL_Shader* m_material;
    /// The directive lines of the file and of each open technique and pass.
    std::vector<std::vector<std::string>> m_scopes{1};
    size_t m_index = 0;
    State m_state = State::FILE;
    // Not owned here. The local Ptr that created the object is gone after the step, so these
    // pointers rely on the material and the technique to keep what was added to them.
    GL_Technique* m_technique = nullptr;
    GL_Pass* m_pass = nullptr;

    // There is no bounds check: callers ask has() first for the furthest token they read. line()
    // must be taken before m_index moves on.
    const std::string& token(size_t ahead = 0) const { return m_tokens[m_index + ahead]; }
    bool has(size_t ahead) const { return m_index + ahead < m_tokens.size(); }
    int line() const { return m_lines[m_index]; }

    void directive() {
        const int at = line();
        const char* const eof = "Line {0}: Unexpected EOF while parsing pre-prosessor directive";
        if (!has(1))
            fail(lang::Format(eof, at));
        const std::string& word = token(1);
        if (word == "define" || word == "pragma" || word == "version") {
            if (!has(2))
                fail(lang::Format(eof, at));
            const std::string& argument = token(2);
            // The line is rebuilt from separate tokens with exactly one argument, and belongs to
            // the innermost open scope. Anything after the argument is read as the next construct.
            m_scopes.back().push_back("#" + word + " " + argument);
            // Takes effect on the whole material at once, whatever scope the directive stands in.
            if (argument == "ENABLE_MOVEUV")
                m_material->setVector("TEX0_OFFSET", math::float4(0.f, 0.f, 0.f, 0.f));
            m_index += 3;
        } else if (word == "ifdef") {
            if (!has(2))
                fail(lang::Format(eof, at));
            // If the name is defined, the walk simply goes on inside the branch. Otherwise it
            // resumes after the matching "else", or after the "endif" if there is no "else".
            if (isDefined(token(2)))
                m_index += 3;
            else
                m_index = skipBranch(m_index + 3, true);
        } else if (word == "else") {
            // The walk meets an "else" after going through the branch before it, so the
            // alternative is skipped up to its "endif".
            m_index = skipBranch(m_index + 2, false);
        } else if (word == "endif") {
            m_index += 2;
        } else {
            fail(lang::Format("Line {0}: Unsupported pre-prosessor directive {1}", at, word));
        }
    }

    // Looks through the file's scope and those of the open technique and pass; names from a closed
    // block no longer count. The whole line must match, so a "#version" line defines nothing.
    bool isDefined(const std::string& name) const {
        const std::string define = "#define " + name;
        const std::string pragma = "#pragma " + name;
        for (const std::vector<std::string>& scope : m_scopes) {
            for (const std::string& directiveLine : scope) {
                if (directiveLine == define || directiveLine == pragma)
                    return true;
            }
        }
        return false;
    }

    /// The index after the "endif" (or, with atElse, the "else") that closes the
    /// branch starting at from; the end of the tokens when none does.
    size_t skipBranch(size_t from, bool atElse) const {
        // Counts the nested "ifdef" blocks, whose own "else" and "endif" must not end the search.
        // In "ifdef B, else, endif, else" the first "else" is met at depth 1 and passed over, the
        // "endif" brings the depth back to 0, and the second "else" ends the branch.
        int depth = 0;
        for (size_t j = from; j < m_tokens.size(); ++j) {
            const std::string& t = m_tokens[j];
            if (t == "ifdef") {
                ++depth;
            } else if (t == "endif") {
                if (depth == 0)
                    return j + 1;
                --depth;
            } else if (atElse && t == "else" && depth == 0) {
                return j + 1;
            }
        }
        // An unclosed branch runs to the end, where run() accepts it only at file level.
        return m_tokens.size();
    }

    /// "keyword NAME {", opening a technique or a pass; returns the name.
    std::string block(const char* keyword) {
        const int at = line();
        if (!has(2))
            fail(lang::Format(
                std::string("Line {0}: Unexpected EOF while parsing '") + keyword + "'", at));
        // The reference stays valid when m_index moves, because the token list does not change
        // during the walk.
        const std::string& name = token(1);
        if (!isName(name))
            fail(lang::Format(std::string("Line {0}: Malformed or missing name '{1}' for '") +
                                  keyword + "'",
                              at, name));
        if (token(2) != "{")
            fail(lang::Format("Line {0}: Expected '{1}' instead of: {2}", at, "{", token(2)));
        m_index += 3;
        // Opened only after the brace is accepted. The "}" of the block removes it again, and with
        // it the directives given inside.
        m_scopes.emplace_back();
        return name;
    }

    /// KEY = VALUE ; into key and value.
    void property(const char* eof, std::string& key, std::string& value) {
        const int at = line();
        // A property is exactly four tokens, so the fourth must exist before any is read. A value
        // containing a space is two tokens and fails at the ';' check.
        if (!has(3))
            fail(lang::Format(eof, at));
        key = token(0);
        if (!isName(key))
            fail(lang::Format("Line {0}: Malformed name '{1}' for property!", at, key));
        if (token(1) != "=")
            fail(lang::Format("Line {0}: Malformed property! Expecting '=' instead of {1}", at,
                              token(1)));
        value = token(2);
        if (!isName(value))
            fail(lang::Format("Line {0}: Malformed value '{1}' for property!", at, value));
        if (token(3) != ";")
            fail(lang::Format("Line {0}: Malformed property! Expecting ';' instead of {1}", at,
                              token(3)));
        m_index += 4;
    }

    void fileLevel() {
        // Tested before the property branch to give a clearer message. It also guarantees that the
        // file's own scope is never popped.
        if (token() == "}")
            fail(lang::Format("Line {0}: Unexpected '{1}' encountered", line(), "}"));
        if (token() == "technique") {
            // block() runs first: it checks the header, steps past the brace and opens the scope.
            // The next token is then read at technique level.
            lang::Ptr<GL_Technique> technique = new GL_Technique(block("technique"));
            m_material->addTechnique(technique.ptr());
            m_technique = technique.ptr();
            m_state = State::TECHNIQUE;
            return;
        }
        std::string key;
        std::string value;
        property("Line {0}: Unexpected EOF while parsing property", key, value);
        m_material->addProperty(key, value);
    }

    void techniqueLevel() {
        if (token() == "}") {
            m_scopes.pop_back();
            m_state = State::FILE;
            ++m_index;
            return;
        }
        if (token() == "pass") {
            lang::Ptr<GL_Pass> pass = new GL_Pass(block("pass"));
            m_technique->addPass(pass.ptr());
            m_pass = pass.ptr();
            m_state = State::PASS;
            return;
        }
        // Apart from directives, a technique holds nothing but passes.
        fail(lang::Format("Line {0}: Unexpected token '{1}', expecting 'pass'", line(), token()));
    }

    void passLevel() {
        if (token() == "}") {
            closePass();
            return;
        }
        std::string key;
        std::string value;
        property("Line {0}: Unexpected EOF while parsing pass property", key, value);
        if (key == "VertexShader" || key == "PixelShader") {
            const std::string source = io::PathName(m_folder, value).path();
            std::vector<std::string> directives;
            // Outer scopes come first: file, then technique, then pass, each in the order of its
            // lines.
            for (const std::vector<std::string>& scope : m_scopes)
                directives.insert(directives.end(), scope.begin(), scope.end());
            std::vector<char> text;
            GL_EffectParser::loadAndPreProcess(source, directives, text);
            GL_Shader_Platform* program = m_pass->program();
            if (key == "VertexShader") {
                program->setVertexShader(GL_Shader_Platform::compileVertexShader(text, source));
                return;
            }
            program->setPixelShader(GL_Shader_Platform::compilePixelShader(text, source));
            // A plain text search after includes are expanded, so any mention of the word, even in
            // a shader comment, asks for the second variant.
            if (std::string_view(text.data(), text.size()).find(FULL_SATURATION) !=
                std::string_view::npos) {
                directives.push_back(std::string("#define ") + FULL_SATURATION);
                // Loading clears the buffer first, so text can be used again. The source is read
                // anew because the extra define must stand in front of it.
                GL_EffectParser::loadAndPreProcess(source, directives, text);
                lang::Ptr<GL_Shader_Platform> full = new GL_Shader_Platform;
                // Only the pixel shader is set, since the vertex shader may come later in the
                // pass; closePass links the two.
                full->setPixelShader(GL_Shader_Platform::compilePixelShader(text, source));
                m_pass->setFullSaturationProgram(full.ptr());
            }
            return;
        }
        m_pass->addProperty(key, value);
    }

    void closePass() {
        const int at = line();
        GL_Shader_Platform* program = m_pass->program();
        // Checked at the brace rather than at the properties, so the two shaders may be given in
        // either order.
        if (!program->vertexShader())
            fail(lang::Format("Line {0}: Pass missing vertex shader!", at));
        if (!program->pixelShader())
            fail(lang::Format("Line {0}: Pass missing pixel shader!", at));
        program->createShaderProgram(program->vertexShader(), program->pixelShader());
        // The program object is taken only after linking, so the pass state refers to the finished
        // program.
        m_pass->getState().m_program = program->getProgramObject();
        if (GL_Shader_Platform* full = m_pass->fullSaturationProgram())
            full->createShaderProgram(program->vertexShader(), full->pixelShader());
        m_scopes.pop_back();
        m_state = State::TECHNIQUE;
        ++m_index;
    }
};

} // namespace

void GL_EffectParser::readEffect(GL_Context* context, const std::string& name,
                                 const std::string& path, GL_Shader* material) {
    std::vector<char> buffer;
    // Stands outside the try block, so load and include errors leave the material untouched and
    // are not wrapped. The effect itself gets no leading directives.
    loadAndPreProcess(path, std::vector<std::string>(), buffer);
    std::vector<std::string> tokens;
    std::vector<int> lines;
    tokenize(buffer.data(), tokens, lines);
    try {
        parse(context, path, tokens, lines, material);
    } catch (const lang::Exception& e) {
        // Techniques and properties may already have been added when the error comes; the reset
        // keeps a half-built material from remaining.
        material->reset();
        lang::throwError(GraphicsException(
            lang::Format("Error in effect: {0}\n\n{1}", path, e.getMessage().format())));
    }
    // Set only after the whole effect has been parsed, so a failed read assigns neither.
    material->setName(name);
    material->setFilePath(path);
}

void GL_EffectParser::loadAndPreProcess(const std::string& path,
                                        const std::vector<std::string>& directives,
                                        std::vector<char>& buffer) {
    loadFileContent(path, buffer);
    std::string lead;
    for (const std::string& directiveLine : directives)
        lead += directiveLine + "\n";
    // The directives go in before the includes are expanded, so they also stand ahead of all
    // included text. Each adds one line at the top.
    buffer.insert(buffer.begin(), lead.begin(), lead.end());
    parseIncludes(buffer, path);
}

void GL_EffectParser::loadFileContent(const std::string& path, std::vector<char>& buffer) {
    io::BundleInputStream in(path);
    buffer.clear();
    // Only a hint for reserving memory; the read loop alone decides how much is loaded.
    const int size = in.available();
    if (size > 0)
        buffer.reserve(size_t(size) + 1);
    char chunk[4096];
    for (int n = in.read(chunk, sizeof(chunk)); n > 0; n = in.read(chunk, sizeof(chunk)))
        buffer.insert(buffer.end(), chunk, chunk + n);
    // The terminator is part of the buffer's contract: tokenize stops at it, and parseIncludes
    // takes it off and puts it back.
    buffer.push_back(0);
}

void GL_EffectParser::parseIncludes(std::vector<char>& buffer, const std::string& path) {
    const io::PathName source(path);
    const std::string folder = source.parent().path();
    // Starts with the file's own name, so including itself fails. A name is accepted once per
    // source; a second include of it is reported as cyclic even without a real cycle, which also
    // makes the loop below end.
    std::vector<std::string> included{source.filename()};
    std::string text(buffer.begin(), buffer.empty() ? buffer.end() : buffer.end() - 1);
    std::string name;
    size_t start = 0;
    size_t end = 0;
    bool quoted = false;
    // The search starts from the beginning each time, so includes inside spliced text are expanded
    // too. Their names are resolved against the folder of the outermost file.
    while (findIncludeFilename(text, name, start, end, quoted)) {
        if (!quoted)
            fail(lang::Format("File {0}: Malformed #include!", path));
        for (const std::string& earlier : included) {
            if (earlier == name)
                fail(lang::Format(
                    "File {0} contains cyclic dependencies ({1}) which are not supported!", path,
                    name));
        }
        included.push_back(name);
        std::vector<char> content;
        loadFileContent(io::PathName(folder, name).path(), content);
        // Replaces the directive up to, but not including, its line break. The content's
        // terminator is left out, as a zero in the middle would cut the text short.
        text.replace(start, end - start, content.data(), content.size() - 1);
    }
    buffer.assign(text.begin(), text.end());
    buffer.push_back(0);
}

bool GL_EffectParser::findIncludeFilename(const std::string& text, std::string& name, size_t& start,
                                          size_t& end, bool& quoted) {
    static const std::string INCLUDE = "#include";
    start = text.find(INCLUDE);
    if (start == std::string::npos)
        return false;
    const size_t after = start + INCLUDE.size();
    end = text.find_first_of("\n\r", after);
    if (end == std::string::npos)
        end = text.size();
    // The result is true for any "#include" found; quoted tells whether a complete name in quotes
    // follows on the same line. Otherwise name is left unchanged and the caller reports the error.
    quoted = false;
    const size_t open = text.find('"', after);
    if (open == std::string::npos || open >= end)
        return true;
    const size_t close = text.find('"', open + 1);
    if (close == std::string::npos || close >= end)
        return true;
    // For #include "a.h" at position 0, after is 8, open is 9 and close is 13, so three characters
    // from position 10 are taken.
    name = text.substr(open + 1, close - open - 1);
    quoted = true;
    return true;
}

void GL_EffectParser::tokenize(const char* text, std::vector<std::string>& tokens,
                               std::vector<int>& lines) {
    tokens.clear();
    lines.clear();
    int line = 1;
    const char* p = text;
    while (*p) {
        const char c = *p;
        // Only '\n' counts as a line, so "\r\n" counts once. The numbers refer to the text after
        // includes are expanded.
        if (c == '\n') {
            ++line;
            ++p;
        } else if (c == '\t' || c == '\r' || c == ' ') {
            ++p;
        } else if (isPunctuation(c)) {
            tokens.emplace_back(1, c);
            lines.push_back(line);
            ++p;
        } else {
            // The first character is no separator, so the word has at least one character and the
            // outer loop moves on. "Key=a.b;" gives the four tokens "Key", "=", "a.b" and ";".
            const char* begin = p;
            while (!isSeparator(*p))
                ++p;
            tokens.emplace_back(begin, p);
            lines.push_back(line);
        }
    }
}

void GL_EffectParser::parse(GL_Context*, const std::string& path,
                            const std::vector<std::string>& tokens, const std::vector<int>& lines,
                            GL_Shader* material) {
    // Each call uses a fresh parser, so no scope or open pass carries over from an earlier effect.
    Parser(path, tokens, lines, material).run();
}

} // namespace gr::gles2

#endif
