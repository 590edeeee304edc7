// The data tool: makes and opens the game's enciphered data files.
#include "DataToolCommands.h"

#include "lang/Exception.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: datatool <command> <arguments>\n"
    "  pack <script.lua> <bundle-file>    pack a Lua text file into an enciphered bundle file\n"
    "  encipher <text-file> <saved-file>  encipher a Lua text file as a saved file\n"
    "  decipher <saved-file> <text-file>  decipher a saved file into its Lua text\n"
    "  print <file>                       print what a bundle or saved file holds\n";

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    const int operands = argc - 2;
    try {
        if (command == "pack" && operands == 2)
            datatool::pack(argv[2], argv[3]);
        else if (command == "encipher" && operands == 2)
            datatool::encipher(argv[2], argv[3]);
        else if (command == "decipher" && operands == 2)
            datatool::decipher(argv[2], argv[3]);
        else if (command == "print" && operands == 1)
            datatool::print(argv[2], std::cout);
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    } catch (const lang::Exception& e) {
        std::cout.flush();
        std::fprintf(stderr, "datatool: %s\n", e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}
