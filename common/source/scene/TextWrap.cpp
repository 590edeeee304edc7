/*
 * Wraps text greedily: the outer loop emits one line per pass, and the inner loop lengthens that
 * line word by word until its width reaches the limit, a line feed follows or the text ends.
 * lineEnd holds the end of the last word that fitted, and scan the place where the next word or
 * line starts.
 */
#include "scene/TextWrap.h"

#include "lang/String.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr char32_t kLineFeed = U'\n';
constexpr char32_t kSpace = U' ';
constexpr char32_t kHyphen = U'-';
constexpr char32_t kZeroWidthSpace = U'\u200B';

bool isSeparator(char32_t c) {
    return c == kLineFeed || c == kSpace || c == kHyphen || c == kZeroWidthSpace;
}

} // namespace

WrappedText wrapText(const std::string& text, float maxWidth,
                     const std::function<int(const std::string&)>& widthOf) {
    const std::u32string u = lang::string::toUTF32string(text);
    const size_t n = u.size();
    // Ranges are measured as text of their own, so no measure ever starts or ends
    // inside a character, whatever units the font counts in.
    auto piece = [&](size_t start, size_t count) {
        return lang::string::toUTF8string(u.substr(start, count));
    };
    auto width = [&](size_t start, size_t count) { return widthOf(piece(start, count)); };

    WrappedText result;
    auto emit = [&](size_t start, size_t end) {
        result.widestLine = std::max(result.widestLine, width(start, end - start));
        result.lines.push_back(piece(start, end - start));
    };

    size_t lineStart = 0;
    while (lineStart < n) {
        int accepted = 0;
        size_t scan = lineStart;
        size_t lineEnd = n;
        for (;;) {
            if (scan >= n) {
                emit(lineStart, lineEnd);
                break;
            }
            size_t pos = scan;
            while (pos < n && !isSeparator(u[pos]))
                ++pos;
            const bool hyphen = pos < n && u[pos] == kHyphen;
            if (hyphen)
                ++pos;
            // The line is measured as a whole with the new word added, and a width equal to
            // maxWidth already counts as too wide.
            if (static_cast<float>(width(lineStart, pos - lineStart)) >= maxWidth) {
                if (accepted == 0) {
                    // Starting at 1 moves scan forward even when a single character is too wide;
                    // with 0 the outer loop would never end.
                    size_t fits = 1;
                    for (size_t count = 1; count < pos - lineStart; ++count) {
                        if (static_cast<float>(width(lineStart, count)) >= maxWidth)
                            break;
                        fits = count;
                    }
                    lineEnd = lineStart + fits;
                    scan = lineEnd;
                }
                emit(lineStart, lineEnd);
                break;
            }
            ++accepted;
            if (pos < n && u[pos] == kLineFeed) {
                lineEnd = pos;
                scan = pos;
                emit(lineStart, pos);
                break;
            }
            lineEnd = pos;
            // A hyphen stays on its line, so pos is already past it; another separator is skipped
            // and, at a break, belongs to neither line.
            scan = hyphen ? pos : pos + 1;
            while (scan < n && (u[scan] == kSpace || u[scan] == kZeroWidthSpace))
                ++scan;
        }
        // Steps over the line feed that ended the line: "a\n\nb" gives "a", an empty line and "b",
        // while "a\n" gives just "a".
        lineStart = scan < n && u[scan] == kLineFeed ? scan + 1 : scan;
    }
    return result;
}
