#include "open.h"

int main(int argc, char** argv) {
    return runOpen(argc, argv);
}
