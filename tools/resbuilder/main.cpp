// The resource builder: writes the game's chunk files and prints what they hold.
#include "ResBuilder.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Shown on stderr after a wrong command line, while kHelp goes to stdout because it was asked for.
const char kUsage[] = "usage: resbuilder build <description.json> <output-file>\n"
                      "       resbuilder print [--legacy sheet|font|texts] <chunk-file>\n"
                      "       resbuilder --help\n";

// An output line ends only where a literal contains \n. Some long lines, such as the one with
// art/rock.png, span two literals, so edit such a pair together.
const char kHelp[] =
    "Writes the game's resource chunk files (sprite sheets, composite sprite sets, bitmap\n"
    "fonts and localized texts) and prints what such a file holds.\n"
    "\n"
    "  build <description.json> <output-file>\n"
    "      Writes the chunk file that the JSON description lays out. Image names are\n"
    "      taken relative to the output file's folder, as the game finds them; sprite\n"
    "      \"file\" images and \"ttf\" fonts relative to the description's folder. Sheets\n"
    "      whose sprites name PNG files are packed into the sheet image, which is written\n"
    "      beside the output; fonts with a \"ttf\" are rendered through FreeType into\n"
    "      their glyph image the same way. Says on stderr what it wrote.\n"
    "  print [--legacy sheet|font|texts] <chunk-file>\n"
    "      Prints every chunk and record of the file on stdout. --legacy names the\n"
    "      layout of a file without the VX3D header (default: such a file is refused).\n"
    "\n"
    "The description:\n"
    "  {\"layout\": \"chunks\" (default) or \"legacy\" (one chunk, no header),\n"
    "   \"chunks\": [\n"
    "     {\"type\": \"sheet\", \"image\": \"ui.png\", \"sprites\": [{\"name\": \"button\",\n"
    "      \"x\": 0, \"y\": 0, \"width\": 40, \"height\": 20, \"anchor\": \"BOTTOM HCENTER\"}]},\n"
    "     {\"type\": \"sheet\", \"image\": \"packed.png\", \"imageWidth\": 1024,\n"
    "      \"padding\": 2 (default 1), \"sprites\": [{\"name\": \"rock\", \"file\": "
    "\"art/rock.png\",\n"
    "      \"pivotX\": 3, \"extrude\": 1 (edge pixels repeated into the padding, at most\n"
    "      half of it; default 0)}]},\n"
    "     {\"type\": \"composites\", \"version\": 1, \"composites\": [{\"name\": \"house\",\n"
    "      \"parts\": [{\"sprite\": \"wall\", \"x\": 0, \"y\": 0}]}]},\n"
    "     {\"type\": \"font\", \"image\": \"font.png\", \"ttf\": \"DejaVuSans.ttf\", \"size\": "
    "24,\n"
    "      \"characters\": \"ABC...\" (default: printable ASCII), \"leading\": 0, \"tracking\": "
    "1},\n"
    "     {\"type\": \"texts\", \"locales\": [\"en_EN\", \"de_DE\"],\n"
    "      \"texts\": {\"en_EN\": {\"TITLE\": \"Play\"}, \"de_DE\": {\"TITLE\": \"Spielen\"}}},\n"
    "     {\"type\": \"raw\", \"tag\": \"XTRA\", \"hex\": \"0001\"}]}\n"
    "  Every chunk takes a \"version\" (default 1). Pivots default to the top-left corner.\n"
    "\n"
    "Example:\n"
    "  resbuilder build sheets/ui.json bundle/sheets/ui.dat && resbuilder print "
    "bundle/sheets/ui.dat\n"
    "\n"
    "Exit status: 0 on success, 1 when a file cannot be read, made or is damaged, 2 for\n"
    "a wrong command line.\n";

// Returns the exit status so that callers can write "return usage(...)". The problem text may
// quote an argument, so it is passed through %s and a percent sign in it is not taken as a format.
int usage(const std::string& problem) {
    std::fprintf(stderr, "resbuilder: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is dropped, so args[0] is the command and the argument counts below include
    // it.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return usage("no command given");
    // Recognised only as the first argument; "print --help" ends as an unknown option with status
    // 2.
    if (args[0] == "--help" || args[0] == "-h") {
        std::fputs(kHelp, stdout);
        return 0;
    }
    // Errors thrown while building or printing reach the one handler below, which gives a single
    // line and status 1. Wrong arguments return 2 directly without throwing.
    try {
        if (args[0] == "build") {
            if (args.size() != 3)
                return usage("build takes a description and an output file");
            // build has finished before the first line is shown, so if it throws, none of these
            // lines appear.
            for (const std::string& line : resbuilder::build(args[1], args[2]))
                std::fprintf(stderr, "resbuilder: %s\n", line.c_str());
            return 0;
        }
        if (args[0] == "print") {
            std::string legacy;
            std::vector<std::string> files;
            // Options and the file may come in either order, so "print a.dat --legacy font" works
            // too. If --legacy is repeated, the last value wins.
            for (size_t i = 1; i < args.size(); ++i) {
                if (args[i] == "--legacy") {
                    // Checked before the index moves on, since args[++i] would otherwise read past
                    // the end.
                    if (i + 1 == args.size())
                        return usage("--legacy needs sheet, font or texts");
                    // Advancing i here keeps the loop from taking the layout name for a file.
                    legacy = args[++i];
                    // print treats any kind other than sheet and font as texts, so a misspelt name
                    // has to be stopped here.
                    if (legacy != "sheet" && legacy != "font" && legacy != "texts")
                        return usage("--legacy takes sheet, font or texts, not " + legacy);
                } else if (args[i].size() > 1 && args[i][0] == '-') {
                    // A lone "-" does not get here, because the length test lets it through as a
                    // file name.
                    return usage("unknown option " + args[i]);
                } else {
                    files.push_back(args[i]);
                }
            }
            if (files.size() != 1)
                return usage("print takes one chunk file");
            // The dump is collected first and written at the end, so a damaged file leaves stdout
            // empty and gives only the error.
            std::string out;
            resbuilder::print(files[0], legacy, out);
            std::fputs(out.c_str(), stdout);
            return 0;
        }
    } catch (const resbuilder::Error& e) {
        std::fprintf(stderr, "resbuilder: %s\n", e.what());
        return 1;
    }
    // Reached only when the command is neither build nor print, since both of those branches and
    // the handler return.
    if (args[0].size() > 1 && args[0][0] == '-')
        return usage("unknown option " + args[0]);
    return usage("unknown command " + args[0]);
}
