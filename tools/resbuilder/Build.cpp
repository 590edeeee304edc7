/*
 * Turns a JSON description into one binary resource file, plus the PNG images that its packed
 * sheets and rendered fonts need. build() parses the text and wraps the tree in Node objects,
 * which check types and name the faulty spot in errors. A function chosen by the chunk's type then
 * returns its body as Bytes. The "chunks" layout wraps bodies in a tag and a size, while "legacy"
 * writes a single bare body. Folders travels along to resolve file names and gather report lines.
 * Images are written while bodies are made, the resource file last.
 */
#include "ResBuilder.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

namespace resbuilder {

namespace {

namespace fs = std::filesystem;

// Deleting the root frees the whole tree, including the items that Node objects point to.
struct JsonDeleter {
    void operator()(cJSON* json) const { cJSON_Delete(json); }
};

std::string readText(const std::string& path) {
    const std::vector<uint8_t> bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Reads members of one description object, naming it in errors.
class Node {
public:
    // json is borrowed: a Node must not outlive the tree that build() holds.
    Node(const cJSON* json, std::string where) : m_json(json), m_where(std::move(where)) {}

    const std::string& where() const { return m_where; }
    // A member set to JSON null still counts as present, so the fallback versions below then fail
    // on its type instead of using their fallback.
    bool has(const char* name) const { return cJSON_GetObjectItemCaseSensitive(m_json, name); }

    int integer(const char* name) const {
        const cJSON* item = member(name);
        // cJSON keeps a number both as a double and as an int clamped to the int range. Comparing
        // the two rejects fractions (1.5 against 1) and values too large for an int (1e10 against
        // 2147483647).
        if (!cJSON_IsNumber(item) || item->valuedouble != static_cast<double>(item->valueint))
            throw Error(m_where + ": \"" + name + "\" must be a whole number");
        return item->valueint;
    }
    int integer(const char* name, int fallback) const {
        return has(name) ? integer(name) : fallback;
    }

    std::string text(const char* name) const {
        const cJSON* item = member(name);
        if (!cJSON_IsString(item))
            throw Error(m_where + ": \"" + name + "\" must be a string");
        return item->valuestring;
    }
    std::string text(const char* name, const std::string& fallback) const {
        return has(name) ? text(name) : fallback;
    }

    /// The members of an array (or, with allowMissing, none when it is absent).
    std::vector<Node> list(const char* name, bool allowMissing = false) const {
        // Only absence is forgiven; a member that is present but is no array still fails below.
        if (allowMissing && !has(name))
            return {};
        const cJSON* item = member(name);
        if (!cJSON_IsArray(item))
            throw Error(m_where + ": \"" + name + "\" must be a list");
        std::vector<Node> nodes;
        int i = 0;
        // The index goes into the name, so the third chunk of ui.json is called "ui.json
        // chunks[2]" in errors.
        for (const cJSON* e = item->child; e; e = e->next, ++i)
            nodes.emplace_back(e, m_where + " " + name + "[" + std::to_string(i) + "]");
        return nodes;
    }

    std::vector<std::string> strings(const char* name) const {
        std::vector<std::string> result;
        for (const Node& n : list(name)) {
            if (!cJSON_IsString(n.m_json))
                throw Error(n.m_where + " must be a string");
            result.push_back(n.m_json->valuestring);
        }
        return result;
    }

    /// The members of an object member, in their order, with the name of each.
    std::vector<std::pair<std::string, Node>> members(const char* name) const {
        // The temporary Node can go at once, since the returned Nodes hold their own copy of the
        // name and point into the tree, not at it.
        return Node(member(name), m_where + " " + name).entries();
    }
    std::vector<std::pair<std::string, Node>> entries() const {
        if (!cJSON_IsObject(m_json))
            throw Error(m_where + " must be an object");
        std::vector<std::pair<std::string, Node>> result;
        // Names grow with depth: the text "title" of locale "en" is reported as "ui.json chunks[2]
        // texts.en.title". A key that occurs twice yields two entries.
        for (const cJSON* e = m_json->child; e; e = e->next)
            result.emplace_back(e->string, Node(e, m_where + "." + e->string));
        return result;
    }

    std::string value() const {
        if (!cJSON_IsString(m_json))
            throw Error(m_where + " must be a string");
        return m_json->valuestring;
    }

private:
    const cJSON* m_json;
    std::string m_where;

    const cJSON* member(const char* name) const {
        const cJSON* item = cJSON_GetObjectItemCaseSensitive(m_json, name);
        // Required members all come through here, so the readers above can rely on a non-null item
        // and check just its type.
        if (!item)
            throw Error(m_where + ": \"" + name + "\" is missing");
        return item;
    }
};

// Where the description's files are found and where made images go.
struct Folders {
    // The folder of the description file; relative ttf and sprite file names start here.
    fs::path description;
    // The folder of the resource file; relative image names start here.
    fs::path output;
    // One report line per file written, in the order of writing; build() returns the list.
    std::vector<std::string> written;
};

// With an empty folder, as when the description is given by a bare file name, the result is the
// name itself, relative to the current directory.
fs::path inFolder(const fs::path& folder, const std::string& name) {
    const fs::path p(name);
    return p.is_absolute() ? p : folder / p;
}

// The pivot of a w x h rectangle for anchor words such as "BOTTOM HCENTER".
void anchorPivot(const std::string& words, int w, int h, int& px, int& py,
                 const std::string& where) {
    // Words may come in either order, and a later word for the same axis replaces an earlier one.
    // An axis without a word keeps the value the caller passed in. "BOTTOM HCENTER" on a 33 x 20
    // rectangle gives px = 16 and py = 20.
    size_t start = 0;
    while (start < words.size()) {
        size_t end = words.find(' ', start);
        if (end == std::string::npos)
            end = words.size();
        const std::string word = words.substr(start, end - start);
        // After the last word this is one past the end of the text, which stops the loop.
        start = end + 1;
        // Two spaces in a row give an empty word, which is skipped.
        if (word.empty())
            continue;
        if (word == "TOP")
            py = 0;
        else if (word == "VCENTER")
            py = h / 2;
        else if (word == "BOTTOM")
            py = h;
        else if (word == "LEFT")
            px = 0;
        else if (word == "HCENTER")
            px = w / 2;
        else if (word == "RIGHT")
            px = w;
        else
            throw Error(where + ": unknown anchor word \"" + word +
                        "\" (TOP, VCENTER, BOTTOM, LEFT, HCENTER or RIGHT)");
    }
}

// A rectangle in image pixels with x, y at its top left corner. Packing reads w and h and fills in
// x and y.
struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
};

// Places rectangles in rows, left to right, with padding pixels around each, in an
// image of the given width; returns the height used.
int packRows(std::vector<Rect>& rects, int width, int padding, const std::string& where) {
    // Order is kept and nothing is sorted, so rects[i] still belongs to the caller's item i.
    // Neighbours share one gap of padding pixels. With width 64, padding 1 and pieces of 30x10,
    // 30x20 and 30x5, the first two land at (1,1) and (32,1). The third would end at 63 + 30 + 1 =
    // 94, so it opens a row at y = 1 + 20 + 1 = 22, and the height is 22 + 5 + 1 = 28.
    int x = padding;
    int y = padding;
    int rowHeight = 0;
    for (Rect& r : rects) {
        // Tested before the row break: a piece too wide for an empty row would not fit after a
        // break either.
        if (r.w + 2 * padding > width)
            throw Error(where + ": a piece " + std::to_string(r.w) +
                        " pixels wide does not fit the image width " + std::to_string(width));
        if (x + r.w + padding > width) {
            x = padding;
            y += rowHeight + padding;
            // The new row starts from zero so that a tall piece in the row above does not add to
            // its height.
            rowHeight = 0;
        }
        r.x = x;
        r.y = y;
        x += r.w + padding;
        rowHeight = std::max(rowHeight, r.h);
    }
    return y + rowHeight + padding;
}

// A transparent image of the chunk's "imageWidth" (or defaultWidth) with the rectangles
// placed in it by packRows, as high as they need.
Image packedImage(std::vector<Rect>& rects, const Node& chunk, int defaultWidth) {
    Image image;
    image.width = chunk.integer("imageWidth", defaultWidth);
    // The height is known only after packing, so the pixels are allocated afterwards. A 64 x 28
    // image takes 64 * 28 * 4 = 7168 bytes, zeroed so that gaps stay transparent.
    image.height = packRows(rects, image.width, chunk.integer("padding", 1), chunk.where());
    image.rgba.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4, 0);
    return image;
}

// Copies whole rows, alpha included, without blending or clipping. The caller must choose x and y
// so that src lies inside dst; sheetBody gets them from packRows, which sized the image to match.
void blit(Image& dst, const Image& src, int x, int y) {
    for (int row = 0; row < src.height; ++row)
        std::copy_n(&src.rgba[static_cast<size_t>(row * src.width) * 4],
                    static_cast<size_t>(src.width) * 4,
                    &dst.rgba[(static_cast<size_t>(y + row) * static_cast<size_t>(dst.width) +
                               static_cast<size_t>(x)) *
                              4]);
}

// Repeats the outermost pixels of the picture at r into `pixels` rows and columns around
// it, so that a sprite drawn stretched or side by side with filtering samples its own
// edge there rather than the transparent padding.
void extrude(Image& image, const Rect& r, int pixels) {
    const auto at = [&](int x, int y) {
        return &image.rgba[(static_cast<size_t>(y) * static_cast<size_t>(image.width) +
                            static_cast<size_t>(x)) *
                           4];
    };
    // Rows come first and columns second. The column loop also runs over the rows added here, so
    // the corners fill with the picture's corner pixels; in the other order they would stay
    // transparent.
    for (int d = 1; d <= pixels; ++d) {
        std::copy_n(at(r.x, r.y), static_cast<size_t>(r.w) * 4, at(r.x, r.y - d));
        std::copy_n(at(r.x, r.y + r.h - 1), static_cast<size_t>(r.w) * 4,
                    at(r.x, r.y + r.h - 1 + d));
    }
    // The caller must leave at least `pixels` of room on all four sides, since the writes are not
    // clipped to the image.
    for (int y = r.y - pixels; y < r.y + r.h + pixels; ++y)
        for (int d = 1; d <= pixels; ++d) {
            std::copy_n(at(r.x, y), 4, at(r.x - d, y));
            std::copy_n(at(r.x + r.w - 1, y), 4, at(r.x + r.w - 1 + d, y));
        }
}

// Builds a sheet record in one of two ways. If a sprite has a "file", the pieces are read, packed
// and written out as a new image; otherwise the rectangles are taken from the description and no
// image is made. Both ways fill rects in sprite order, and the record loop at the end serves both.
Bytes sheetBody(const Node& chunk, Folders& folders) {
    const std::string imageName = chunk.text("image");
    const std::vector<Node> sprites = chunk.list("sprites");
    const bool packed =
        std::any_of(sprites.begin(), sprites.end(), [](const Node& s) { return s.has("file"); });
    std::vector<Rect> rects(sprites.size());
    std::vector<Image> pieces;
    if (packed) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            // The two ways cannot be mixed: a sprite without a file would have no piece, and
            // pieces[i] would no longer match rects[i].
            if (!sprites[i].has("file"))
                throw Error(sprites[i].where() +
                            ": give every sprite of a packed sheet a \"file\"");
            pieces.push_back(
                readPng(inFolder(folders.description, sprites[i].text("file")).string()));
            rects[i].w = pieces.back().width;
            rects[i].h = pieces.back().height;
        }
        Image sheet = packedImage(rects, chunk, 1024);
        // packedImage reads the same member with the same default. The two defaults must stay
        // equal, or the test below would judge a gap other than the one used for packing.
        const int padding = chunk.integer("padding", 1);
        for (size_t i = 0; i < pieces.size(); ++i) {
            blit(sheet, pieces[i], rects[i].x, rects[i].y);
            // Half the padding each, so that neighbours' repeated edges do not meet.
            const int edge = sprites[i].integer("extrude", 0);
            // With padding 4 an extrude of 2 just fits, as 2 * 2 = 4. The default padding of 1
            // allows no extrude but 0. A failure here comes before the sheet image is written.
            if (edge < 0 || 2 * edge > padding)
                throw Error(sprites[i].where() + ": \"extrude\" " + std::to_string(edge) +
                            " needs a \"padding\" of at least " + std::to_string(2 * edge) +
                            " (it is " + std::to_string(padding) + ")");
            extrude(sheet, rects[i], edge);
        }
        const fs::path imagePath = inFolder(folders.output, imageName);
        writePng(imagePath.string(), sheet);
        folders.written.push_back("wrote " + imagePath.string() + ": " +
                                  std::to_string(sheet.width) + "x" + std::to_string(sheet.height) +
                                  " sheet image");
    } else {
        for (size_t i = 0; i < sprites.size(); ++i)
            rects[i] = Rect{sprites[i].integer("x"), sprites[i].integer("y"),
                            sprites[i].integer("width"), sprites[i].integer("height")};
    }
    Bytes body;
    // The name is stored as the description gives it, not as the resolved path where the image is
    // written.
    body.str(imageName, chunk.where() + " image");
    body.s16(static_cast<int>(sprites.size()), chunk.where() + " sprite count");
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Node& s = sprites[i];
        const Rect& r = rects[i];
        // Without an anchor or an explicit pivot the pivot stays at the top left corner.
        int px = 0;
        int py = 0;
        anchorPivot(s.text("anchor", ""), r.w, r.h, px, py, s.where());
        // An explicit pivotX or pivotY wins over the anchor, one axis at a time: "BOTTOM" with
        // pivotX 5 on a 33 x 20 sprite gives (5, 20).
        px = s.integer("pivotX", px);
        py = s.integer("pivotY", py);
        body.str(s.text("name"), s.where() + " name");
        body.s16(r.x, s.where() + " x");
        body.s16(r.y, s.where() + " y");
        body.s16(r.w, s.where() + " width");
        body.s16(r.h, s.where() + " height");
        body.s16(px, s.where() + " pivotX");
        body.s16(py, s.where() + " pivotY");
    }
    return body;
}

// Writes a count and then the records, with a nested count before the parts of each composite. The
// version decides the layout, so it must be the one build() writes in front of this body.
Bytes compositesBody(const Node& chunk, int version) {
    const std::vector<Node> composites = chunk.list("composites");
    Bytes body;
    body.s16(static_cast<int>(composites.size()), chunk.where() + " composite count");
    for (const Node& c : composites) {
        body.str(c.text("name"), c.where() + " name");
        const std::vector<Node> parts = c.list("parts");
        body.s16(static_cast<int>(parts.size()), c.where() + " part count");
        for (const Node& p : parts) {
            body.str(p.text("sprite"), p.where() + " sprite");
            body.s16(p.integer("x"), p.where() + " x");
            body.s16(p.integer("y"), p.where() + " y");
        }
        // Version 2 has an extra count even when "extras" is absent, and it is then 0. For other
        // versions nothing is written here, and the list is not read.
        if (version == 2) {
            const std::vector<Node> extras = c.list("extras", true);
            body.s16(static_cast<int>(extras.size()), c.where() + " extra count");
            for (const Node& e : extras) {
                body.str(e.text("name"), e.where() + " name");
                body.s16(e.integer("x"), e.where() + " x");
                body.s16(e.integer("y"), e.where() + " y");
            }
        }
    }
    return body;
}

// The 95 printable ASCII characters, from space to tilde.
const char kDefaultCharacters[] =
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Renders the font's characters into a glyph image written beside the output and
// returns the glyph records: each glyph's rectangle is its advance wide and spans its
// rendered rows, with the ascent at the baseline.
Bytes fontBody(const Node& chunk, Folders& folders) {
    const std::string imageName = chunk.text("image");
    Bytes body;
    body.str(imageName, chunk.where() + " image");
    body.s16(chunk.integer("leading", 0), chunk.where() + " leading");
    body.s16(chunk.integer("tracking", 0), chunk.where() + " tracking");
    // Ready-made glyph records are copied as they stand: no font is opened and no image is
    // written. Otherwise the records are worked out from the rendered glyphs below, with the same
    // six fields in the same order.
    if (chunk.has("glyphs")) {
        const std::vector<Node> glyphs = chunk.list("glyphs");
        body.s16(static_cast<int>(glyphs.size()), chunk.where() + " glyph count");
        for (const Node& g : glyphs) {
            body.s16(g.integer("code"), g.where() + " code");
            body.s16(g.integer("x"), g.where() + " x");
            body.s16(g.integer("y"), g.where() + " y");
            body.s16(g.integer("width"), g.where() + " width");
            body.s16(g.integer("height"), g.where() + " height");
            body.s16(g.integer("ascent"), g.where() + " ascent");
        }
        return body;
    }
    const std::string ttf = inFolder(folders.description, chunk.text("ttf")).string();
    const std::vector<uint32_t> codes = codePoints(chunk.text("characters", kDefaultCharacters));
    // Checked before rendering, so a bad list fails before an image is made.
    std::set<uint32_t> seen;
    for (const uint32_t c : codes) {
        if (c > 0xFFFF)
            throw Error(chunk.where() + ": character " + std::to_string(c) +
                        " lies outside the basic plane; glyphs are 16-bit codes");
        // insert() reports false in its second member when the code is already in the set.
        if (!seen.insert(c).second)
            throw Error(chunk.where() + ": character " + std::to_string(c) + " is listed twice");
    }
    const std::vector<Glyph> glyphs = renderGlyphs(ttf, chunk.integer("size"), codes);
    std::vector<Rect> rects(glyphs.size());
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // The width is the advance, not the width of the drawn pixels, so the text's spacing comes
        // from the rectangle itself.
        rects[i].w = glyphs[i].advance;
        rects[i].h = glyphs[i].rows;
    }
    Image image = packedImage(rects, chunk, 256);
    const int width = image.width;
    body.s16(static_cast<int>(glyphs.size()), chunk.where() + " glyph count");
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        const Rect& r = rects[i];
        // White with the coverage as alpha; columns outside the advance are cut off.
        for (int y = 0; y < g.rows; ++y) {
            for (int x = 0; x < g.width; ++x) {
                // A glyph may start left of its pen position. With left = -1, column 0 falls at cx
                // = -1 and is dropped, and column 1 lands at 0. Without the cut such pixels would
                // spill into the padding or a neighbouring glyph.
                const int cx = g.left + x;
                if (cx < 0 || cx >= r.w)
                    continue;
                uint8_t* p =
                    &image.rgba[(static_cast<size_t>(r.y + y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(r.x + cx)) *
                                4];
                // Colour is white even where the coverage is 0, so the shape lies in the alpha
                // channel alone.
                p[0] = p[1] = p[2] = 255;
                p[3] = std::max(p[3], g.coverage[static_cast<size_t>(y * g.width + x)]);
            }
        }
        const std::string where = chunk.where() + " glyph " + std::to_string(g.code);
        body.s16(static_cast<int>(g.code), where + " code");
        body.s16(r.x, where + " x");
        body.s16(r.y, where + " y");
        body.s16(r.w, where + " width");
        body.s16(r.h, where + " height");
        // A glyph without rows, such as a space, has no top edge to measure, so its ascent is
        // written as 0.
        body.s16(g.rows ? g.top : 0, where + " ascent");
    }
    const fs::path imagePath = inFolder(folders.output, imageName);
    writePng(imagePath.string(), image);
    folders.written.push_back("wrote " + imagePath.string() + ": " + std::to_string(width) + "x" +
                              std::to_string(image.height) + " glyph image, " +
                              std::to_string(glyphs.size()) + " glyphs");
    return body;
}

// The locales, the text ids (in the order the first locale lists them, then those the
// others add) and every locale's texts in id order.
struct TextTable {
    std::vector<std::string> locales;
    std::vector<std::string> ids;
    // Indexed first by locale, in the order of locales, then by text, in the order of ids.
    std::vector<std::vector<std::string>> texts;
};

TextTable textTable(const Node& chunk) {
    TextTable t;
    t.locales = chunk.strings("locales");
    // Filled in the order of "texts" and read back in the order of "locales", which may differ. If
    // "texts" gives fi {b, a} and then en {a, b}, while "locales" is [en, fi], the ids are b, a,
    // and texts[0] holds the English b and a.
    std::map<std::string, std::map<std::string, std::string>> byLocale;
    for (const auto& [locale, node] : chunk.members("texts")) {
        if (std::find(t.locales.begin(), t.locales.end(), locale) == t.locales.end())
            throw Error(chunk.where() + ": texts for \"" + locale +
                        "\", which \"locales\" does not list");
        for (const auto& [id, text] : node.entries()) {
            if (std::find(t.ids.begin(), t.ids.end(), id) == t.ids.end())
                t.ids.push_back(id);
            // If a locale lists an id twice, the later text replaces the earlier one.
            byLocale[locale][id] = text.value();
        }
    }
    for (const std::string& locale : t.locales) {
        std::vector<std::string> texts;
        for (const std::string& id : t.ids) {
            // A locale that "texts" leaves out gets an empty map here, so it fails at the first
            // id.
            const auto& forLocale = byLocale[locale];
            const auto it = forLocale.find(id);
            // Texts are stored by position without their ids, so a gap would shift the ones after
            // it; a locale must therefore have a text for the full list of ids.
            if (it == forLocale.end())
                throw Error(chunk.where() + ": text \"" + id + "\" has no " + locale + " text");
            texts.push_back(it->second);
        }
        t.texts.push_back(std::move(texts));
    }
    return t;
}

// The size counts the body alone, not the tag or the size field itself.
Bytes subChunk(const char* tag, const Bytes& body, const std::string& where) {
    Bytes b;
    b.tag(tag);
    b.s32(static_cast<int64_t>(body.data.size()), where + " size");
    b.append(body);
    return b;
}

Bytes stringList(const std::vector<std::string>& strings, const std::string& where) {
    Bytes b;
    b.s16(static_cast<int>(strings.size()), where + " count");
    for (const std::string& s : strings)
        b.str(s, where);
    return b;
}

Bytes textsBody(const Node& chunk) {
    const TextTable t = textTable(chunk);
    const std::string& w = chunk.where();
    Bytes body;
    // The order of the sub-chunks matters. The locale list comes first, then the ids, then one
    // TXGP per locale in the order of LDAT. A TXGP holds neither a locale name nor a count, so its
    // place tells the locale and LIDS tells the number of texts.
    body.append(subChunk("LDAT", stringList(t.locales, w + " locale"), w + " LDAT"));
    body.append(subChunk("LIDS", stringList(t.ids, w + " text id"), w + " LIDS"));
    for (size_t i = 0; i < t.locales.size(); ++i) {
        Bytes texts;
        for (const std::string& text : t.texts[i])
            texts.str(text, w + " " + t.locales[i] + " text");
        body.append(subChunk("TXGP", texts, w + " TXGP"));
    }
    return body;
}

// The headerless text layout: a locale table, the ids, an offset table and one block of
// texts per locale.
Bytes legacyTexts(const Node& chunk) {
    const TextTable t = textTable(chunk);
    const std::string& w = chunk.where();
    // Built apart from the output because its size is written in front of it.
    Bytes table;
    table.s8(static_cast<int>(t.locales.size()), w + " locale count");
    for (const std::string& locale : t.locales)
        table.str(locale, w + " locale");
    // The blocks are made before the offset table, which needs their sizes.
    std::vector<Bytes> blocks(t.locales.size());
    for (size_t i = 0; i < t.locales.size(); ++i)
        for (const std::string& text : t.texts[i])
            blocks[i].str(text, w + " " + t.locales[i] + " text");
    Bytes out;
    out.data.push_back(0);
    out.s32(static_cast<int64_t>(table.data.size()), w + " locale table size");
    out.append(table);
    out.append(stringList(t.ids, w + " text id"));
    // Entry i holds the distance from its own end to the first text of locale i.
    const int64_t n = static_cast<int64_t>(t.locales.size());
    int64_t before = 0;
    for (int64_t i = 0; i < n; ++i) {
        // An entry takes 4 bytes, so the table ends at 4 * n and entry i ends at 4 * (i + 1). With
        // two locales whose blocks hold 10 and 7 bytes, the entries are 8 + 0 - 4 = 4 and 8 + 10 -
        // 8 = 10. The second entry ends at byte 8, and 8 + 10 = 18 is where the second block
        // begins.
        out.s32(4 * n + before - 4 * (i + 1), w + " text offset");
        before += static_cast<int64_t>(blocks[static_cast<size_t>(i)].data.size());
    }
    for (const Bytes& b : blocks)
        out.append(b);
    return out;
}

// "0aFF" gives the bytes 10 and 255, and an empty text gives none. Spaces between the pairs are
// not accepted.
Bytes hexBytes(const std::string& hex, const std::string& where) {
    if (hex.size() % 2)
        throw Error(where + ": \"hex\" needs two digits per byte");
    Bytes b;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const std::string pair = hex.substr(i, 2);
        // std::stoi alone would not do: it accepts a leading space or sign, so " 5" and "+5" would
        // pass as bytes.
        if (pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw Error(where + ": \"" + pair + "\" is no hexadecimal byte");
        b.data.push_back(static_cast<uint8_t>(std::stoi(pair, nullptr, 16)));
    }
    return b;
}

// Links a "type" word of the description to its chunk tag and to the version used when the chunk
// names none.
struct Kind {
    const char* type;
    const char* tag;
    int version;
};

const Kind kKinds[] = {
    {"sheet", "SPRT", 1}, {"composites", "COMP", 1}, {"font", "FONT", 1}, {"texts", "TEXT", 1}};

// Returns a reference into the static table. Raw chunks have no entry, since build() handles them
// before it asks for a kind.
const Kind& kindOf(const Node& chunk) {
    const std::string type = chunk.text("type");
    for (const Kind& k : kKinds)
        if (type == k.type)
            return k;
    throw Error(chunk.where() + ": unknown type \"" + type +
                "\" (sheet, composites, font, texts or raw)");
}

// Composites are the one type whose body depends on the version. Texts are the fall-through case,
// so a new row in kKinds also needs its own branch here, or it would be written as texts.
Bytes chunkBody(const Node& chunk, const Kind& kind, int version, Folders& folders) {
    const std::string type = kind.type;
    if (type == "sheet")
        return sheetBody(chunk, folders);
    if (type == "composites")
        return compositesBody(chunk, version);
    if (type == "font")
        return fontBody(chunk, folders);
    return textsBody(chunk);
}

// Sheets and fonts have the same body as in a chunk, without tag, size or version in front. Texts
// use a layout of their own, and composites are refused.
Bytes legacyFile(const Node& chunk, Folders& folders) {
    const std::string type = chunk.text("type");
    if (type == "sheet")
        return sheetBody(chunk, folders);
    if (type == "font")
        return fontBody(chunk, folders);
    if (type == "texts")
        return legacyTexts(chunk);
    throw Error(chunk.where() + ": a headerless file holds a sheet, a font or texts, not " + type);
}

} // namespace

std::vector<std::string> build(const std::string& description, const std::string& output) {
    const std::string text = readText(description);
    // Declared ahead of root and chunks, whose Nodes point into this tree, so it is destroyed
    // after them.
    std::unique_ptr<cJSON, JsonDeleter> json(cJSON_Parse(text.c_str()));
    if (!json)
        throw Error(description + " is not JSON text (near \"" +
                    std::string(cJSON_GetErrorPtr() ? cJSON_GetErrorPtr() : "").substr(0, 20) +
                    "\")");
    const Node root(json.get(), description);
    Folders folders;
    folders.description = fs::path(description).parent_path();
    folders.output = fs::path(output).parent_path();
    const std::string layout = root.text("layout", "chunks");
    const std::vector<Node> chunks = root.list("chunks");
    Bytes file;
    if (layout == "legacy") {
        // Without tags and sizes nothing would separate a second record set from the first.
        if (chunks.size() != 1)
            throw Error(description + ": a headerless file holds exactly one chunk");
        file = legacyFile(chunks[0], folders);
    } else if (layout == "chunks") {
        Bytes data;
        for (const Node& chunk : chunks) {
            // Raw chunks go out as a tag, a size and the given bytes. No version is put in front,
            // so the hex must contain one if the format needs it.
            if (chunk.text("type") == "raw") {
                const std::string tag = chunk.text("tag");
                if (tag.size() != 4)
                    throw Error(chunk.where() + ": a tag has four letters");
                data.append(subChunk(tag.c_str(), hexBytes(chunk.text("hex", ""), chunk.where()),
                                     chunk.where()));
                continue;
            }
            const Kind& kind = kindOf(chunk);
            const int version = chunk.integer("version", kind.version);
            Bytes body;
            // The version is part of the body, so the chunk's size includes it.
            body.s16(version, chunk.where() + " version");
            body.append(chunkBody(chunk, kind, version, folders));
            data.append(subChunk(kind.tag, body, chunk.where()));
        }
        file.tag("VX3D");
        // Counts the chunks alone, without the file tag or this field. The data is therefore
        // collected in full before the header is written.
        file.s32(static_cast<int64_t>(data.data.size()), "file length");
        file.append(data);
    } else {
        throw Error(description + ": unknown layout \"" + layout + "\" (chunks or legacy)");
    }
    // Opened only after the chunks have been built, so a faulty description leaves an existing
    // output file untouched.
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data.data()),
              static_cast<std::streamsize>(file.data.size()));
    // Closing before the test flushes the buffer, so a write that fails late, as on a full disk,
    // is caught. A failed open shows up in the same test.
    out.close();
    if (!out)
        throw Error("cannot write " + output);
    folders.written.push_back("wrote " + output + ": " + std::to_string(file.data.size()) +
                              " bytes, " + std::to_string(chunks.size()) +
                              (layout == "legacy" ? " headerless record set" : " chunks"));
    return folders.written;
}

} // namespace resbuilder
