/*
 * Passes the command line to runTour, whose result becomes the exit status.
 */
#include "tour.h"

int main(int argc, char** argv) {
    return runTour(argc, argv);
}
