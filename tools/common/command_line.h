// The words the companion programs' command lines read alike, and the
// start of a run that writes one file from its inputs: --help, "--",
// --force and the options handed on to roomwalk-import mean the same to
// each, and each refuses to replace its output in the same words.
#pragma once

#include "report.h"

#include <string>
#include <vector>

// What the shared words set; each program's own arguments add to it.
struct CommandArgs {
    std::vector<std::string> files;         // the inputs, then the output where one is written
    std::vector<std::string> importOptions; // passed to roomwalk-import as they are
    bool force = false;                     // --force: the output may replace what is there
    bool optionsDone = false;               // after "--" every word is a file
};

// Which of the shared words a program takes.
struct CommandWords {
    const char* help;    // printed by --help and -h
    const char* version; // printed by --version; nullptr where it is not taken
    bool takesForce;
    bool dashIsFile; // "-" is a file's name rather than an unknown option
    // The options handed on to roomwalk-import, each list ended by nullptr:
    // alone, and with the word after them.
    const char* const* importFlags;
    const char* const* importValues;
};

// Other: a word the program reads itself. NeedsValue: an option handed on
// that ends the line. Finished: the help or the version was printed.
enum class SharedWord { Other, Taken, NeedsValue, Finished };
// Takes argv[*i] when it is one of the shared words the program takes,
// moving *i past the value of an option handed on.
SharedWord sharedWord(int argc, char** argv, int* i, const CommandWords& words, CommandArgs* args);

// The start of a run that writes one file, once its command line was read
// into parsed (0 to go on, 1 after --help or --version, 2 with the
// problem): the output, the last of args->files, taken out of them as a
// path from the root and refused when something is there without --force,
// then a temporary folder of the run's own named after work. False with
// the exit status when the run ends here, its problem printed.
bool startRun(int parsed, const Diagnostic& problem, const char* work, CommandArgs* args,
              std::string* output, std::string* folder, int* status);
