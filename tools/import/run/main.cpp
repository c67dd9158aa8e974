/*
 * Hands runImport to watchImport, whose result becomes the exit status.
 */
#include "import.h"
#include "watch.h"

int main(int argc, char** argv) {
    return watchImport(argc, argv, runImport);
}
