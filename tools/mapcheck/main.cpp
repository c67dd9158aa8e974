#include "map_check.h"

int main(int argc, char** argv) {
    return runMapCheck(argc, argv);
}
