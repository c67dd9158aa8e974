// Any bytes as a home's Home.xml end in one of two ways: refused with a
// reason, or a design whose every number is finite and within the house's
// bounds, built into triangles that all lie within those bounds. Entity
// declarations never get as far as expansion.
#include "fuzz_input.h"
#include "sh3d.h"

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    silenceReaders();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HomeDesign design;
    std::string error;
    if (!parseHomeXml((const char*)data, size, &design, &error)) {
        if (error.empty()) {
            fuzzFailure("a refusal without a reason");
        }
        return 0;
    }
    for (const HomeRoom& room : design.rooms) {
        if (room.points.size() > 2 * maxRoomPoints) {
            fuzzFailure("a room over the limit of points");
        }
    }
    Model model;
    keepViewableLevels(&design, false, &model.notes);
    buildHome(design, &model);
    // Plan points lie within the bound and walls and rooms stand at most
    // two bounds up; a mitre reaches two thicknesses past a wall's end and
    // an arc's circle is no wider than the bound.
    const double bound = 16 * maxHomeLength / 100.0;
    for (const Triangle& triangle : model.triangles) {
        for (const auto& corner : triangle.corners) {
            for (float value : corner) {
                if (!std::isfinite(value) || std::fabs(value) > bound) {
                    fuzzFailure("a corner outside the house's bounds");
                }
            }
        }
    }
    return 0;
}
