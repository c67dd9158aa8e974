#include "shot.h"

// Hands the command line to runThumbnailer and returns its exit status.
int main(int argc, char** argv) {
    return runThumbnailer(argc, argv);
}
