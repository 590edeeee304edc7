#pragma once

#include <functional>
#include <string>
#include <vector>

/// The lines of a word-wrapped text and the width of the widest.
struct WrappedText {
    std::vector<std::string> lines;
    int widestLine = 0;
};

/// Splits the UTF-8 text into lines narrower than maxWidth pixels, breaking after
/// spaces, hyphens and zero-width spaces and at every line feed; a word wider than the
/// whole line is cut into the longest prefixes that stay narrower (at least one code
/// point each). widthOf measures a whole UTF-8 string in pixels; every string it is
/// given consists of whole code points of the text.
WrappedText wrapText(const std::string& text, float maxWidth,
                     const std::function<int(const std::string&)>& widthOf);
