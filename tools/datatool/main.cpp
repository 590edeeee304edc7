// The data tool: makes and opens the game's enciphered data files.
#include "DataToolCommands.h"

#include "lang/Debug.h"
#include "lang/Exception.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

const char kUsage[] =
    "usage: datatool <command> <arguments>\n"
    "  pack <script.lua> <bundle-file>    pack a Lua text file into an enciphered bundle file\n"
    "  encipher <text-file> <saved-file>  encipher a Lua text file as a saved file\n"
    "  decipher <saved-file> <text-file>  decipher a saved file into its Lua text\n"
    "  print <file>                       print what a bundle or saved file holds\n";

const char kHelp[] =
    "Makes and opens the game's data files: the bundle's scripts (Lua text packed with\n"
    "7-Zip and enciphered with the bundle key) and the saved tables of the app-data\n"
    "folder (Lua text enciphered with the save key). Output files are written whole or\n"
    "not at all; pack refuses Lua text that does not compile. What print shows goes to\n"
    "standard output, errors to standard error. Exit status: 0 done, 1 failed, 2 bad\n"
    "command line.\n\n";

const char kExample[] =
    "\nExample: datatool pack gamelogic.lua bundle/data_iphone/scripts_common/gamelogic.lua\n";

struct Command {
    const char* name;
    int operands;
};
// The operand count leaves out the program and command names. main checks it before it indexes
// argv, so a count too high here would let the dispatch read past the arguments given.
const Command kCommands[] = {{"pack", 2}, {"encipher", 2}, {"decipher", 2}, {"print", 1}};

// Returns the exit status for a bad command line, so that main can print the message and leave in
// one statement.
int usageError(const std::string& message) {
    std::fprintf(stderr, "datatool: %s\n%s", message.c_str(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Every failure is reported once, below; the engine's own log stays out of the data.
    lang::Debug::setOutput(nullptr);
    // A missing command and an empty one both become "", which is refused below.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("%s%s%s", kHelp, kUsage, kExample);
        return 0;
    }
    if (command.empty())
        return usageError("no command given");
    const Command* known = nullptr;
    for (const Command& c : kCommands)
        if (command == c.name)
            known = &c;
    if (!known)
        return usageError("unknown command \"" + command + "\"");
    // The command is not empty here, so argc is at least 2. "datatool pack a.lua b" has argc 4 and
    // so 2 operands.
    const int operands = argc - 2;
    if (operands != known->operands)
        return usageError(command + " takes " + std::to_string(known->operands) +
                          (known->operands == 1 ? " file" : " files") + ", not " +
                          std::to_string(operands));
    // The last branch needs no name test, because names outside kCommands were refused above. A
    // command added to the table needs its own branch here, or it would run print.
    try {
        if (command == "pack")
            datatool::pack(argv[2], argv[3]);
        else if (command == "encipher")
            datatool::encipher(argv[2], argv[3]);
        else if (command == "decipher")
            datatool::decipher(argv[2], argv[3]);
        else
            datatool::print(argv[2], std::cout);
    } catch (const datatool::ToolError& e) {
        // print may have written part of its text before it threw. Flushing puts that text ahead
        // of the error line when both streams go to one terminal.
        std::cout.flush();
        std::fprintf(stderr, "datatool: %s\n", e.what());
        return 1;
    } catch (const lang::Exception& e) {
        std::cout.flush();
        std::fprintf(stderr, "datatool: %s\n", e.getMessage().format().c_str());
        return 1;
    }
    return 0;
}
