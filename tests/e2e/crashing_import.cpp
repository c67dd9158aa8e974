// roomwalk-import as the tests build it: the same program, with a hook that
// crashes the watched child at a stage when ROOMWALK_IMPORT_TEST_CRASH says
// so, which is how tests/e2e/import_budgets.sh shows what a reader crash
// does to the command. The shipped program has no such hook.
#include "import.h"
#include "watch.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// ROOMWALK_IMPORT_TEST_CRASH=STAGE:SIGNAL, STAGE "read", "write" or
// "replace".
void crashIfAsked(const char* stage) {
    const char* asked = getenv("ROOMWALK_IMPORT_TEST_CRASH");
    size_t length = strlen(stage);
    if (!asked || strncmp(asked, stage, length) != 0 || asked[length] != ':') {
        return;
    }
    int signal = atoi(asked + length + 1);
    signal = signal > 0 ? signal : SIGSEGV;
    struct sigaction plain = {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

} // namespace

int main(int argc, char** argv) {
    watchStageHook = crashIfAsked;
    return watchImport(argc, argv, runImport);
}
