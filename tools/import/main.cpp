#include "import.h"

int main(int argc, char** argv) {
    return runImport(argc, argv);
}
