/*
 * Hands the command line to runShot and returns its exit status.
 */
#include "shot.h"

int main(int argc, char** argv) {
    return runShot(argc, argv);
}
