// The shared words and the start of a run: one place, so that a program
// cannot drift from the others in what --force or "--" means.
#include "command_line.h"

#include "files.h"

#include <cstdio>

namespace {

bool listed(const std::string& arg, const char* const* names) {
    for (; names && *names; names++) {
        if (arg == *names) {
            return true;
        }
    }
    return false;
}

} // namespace

SharedWord sharedWord(int argc, char** argv, int* i, const CommandWords& words, CommandArgs* args) {
    std::string arg = argv[*i];
    if (args->optionsDone || arg.empty() || arg[0] != '-' || (words.dashIsFile && arg == "-")) {
        args->files.push_back(arg);
    } else if (arg == "--") {
        args->optionsDone = true;
    } else if (arg == "--help" || arg == "-h") {
        fputs(words.help, stdout);
        return SharedWord::Finished;
    } else if (arg == "--version" && words.version) {
        fputs(words.version, stdout);
        return SharedWord::Finished;
    } else if (arg == "--force" && words.takesForce) {
        args->force = true;
    } else if (listed(arg, words.importFlags)) {
        args->importOptions.push_back(arg);
    } else if (!listed(arg, words.importValues)) {
        return SharedWord::Other;
    } else if (*i + 1 == argc) {
        return SharedWord::NeedsValue;
    } else {
        args->importOptions.insert(args->importOptions.end(), {arg, argv[++*i]});
    }
    return SharedWord::Taken;
}

bool startRun(int parsed, const Diagnostic& problem, const char* work, CommandArgs* args,
              std::string* output, std::string* folder, int* status) {
    *status = parsed == 1 ? 0 : 2;
    if (parsed != 0) {
        if (parsed == 2) {
            printDiagnostic(problem);
        }
        return false;
    }
    *output = absolutePath(args->files.back());
    args->files.pop_back();
    Diagnostic refusal;
    if (refuseToReplace(*output, args->force, &refusal) ||
        !makeTemporaryFolder(work, folder, &refusal)) {
        printDiagnostic(refusal);
        return false;
    }
    return true;
}
