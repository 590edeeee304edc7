#pragma once

#include "gr/gl/GL_Backend.h"

#include <string>
#include <vector>

#if GR_GL_API == 2

namespace gr::gles2 {

class GL_Context;
class GL_Shader;

/// Reads effect files into materials: the text with its includes expanded, split into
/// tokens, and parsed into techniques of passes whose GLSL programs are compiled and
/// linked on the way. Every failure is a gr::GraphicsException; the parser keeps no
/// state between calls.
class GL_EffectParser {
public:
    /// Reads the effect file at path into the material and gives it name and path.
    /// Errors of the parse, including those of the GLSL sources, reset the material and
    /// come wrapped as "Error in effect: ..."; a missing effect file or a bad include in
    /// it passes through unchanged.
    static void readEffect(GL_Context* context, const std::string& name, const std::string& path,
                           GL_Shader* material);

    /// Loads a bundle file, puts the directive lines in front of it, one a line and in
    /// list order, and expands its includes.
    static void loadAndPreProcess(const std::string& path,
                                  const std::vector<std::string>& directives,
                                  std::vector<char>& buffer);
    /// The whole bundle file followed by a terminating zero byte.
    static void loadFileContent(const std::string& path, std::vector<char>& buffer);

    /// Replaces every "#include "name"" found anywhere in the zero-terminated text, up to
    /// its line end, by the named file of the folder of path; a file can be included
    /// once per source, and never the source itself.
    static void parseIncludes(std::vector<char>& buffer, const std::string& path);
    /// Finds the first "#include" of the text: start and end receive the span that it
    /// replaces, up to its line end, and name the text between the first two double
    /// quotes after it on that line. quoted is false when the line has no such pair.
    /// Returns false when the text has no include.
    static bool findIncludeFilename(const std::string& text, std::string& name, size_t& start,
                                    size_t& end, bool& quoted);

    /// Splits zero-terminated text at blanks, tabs and line ends, and into the single
    /// characters '#', ';', '=', '{' and '}'. lines receives the line of each token,
    /// from 1.
    static void tokenize(const char* text, std::vector<std::string>& tokens,
                         std::vector<int>& lines);

    /// Runs the effect grammar over the tokens into the material; path is the effect
    /// file's, whose folder holds the GLSL sources.
    static void parse(GL_Context* context, const std::string& path,
                      const std::vector<std::string>& tokens, const std::vector<int>& lines,
                      GL_Shader* material);
};

} // namespace gr::gles2

#endif
