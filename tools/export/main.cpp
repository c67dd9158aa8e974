#include "export_house.h"

int main(int argc, char** argv) {
    return runExport(argc, argv);
}
