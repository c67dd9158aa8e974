// Which of the files handed over are houses and which are models.
#include "open.h"

#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

bool isFile(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The house a file names, or "" for a model; false with the problem.
bool houseOf(const std::string& file, std::string* house, Problem* problem) {
    struct stat info;
    if (stat(file.c_str(), &info) != 0) {
        *problem = {file, strerror(errno)};
        return false;
    }
    house->clear();
    if (S_ISDIR(info.st_mode)) {
        if (!isFile(file + "/map_info/house.txt")) {
            *problem = {file, "not a house: a house folder holds map_info/house.txt"};
            return false;
        }
        *house = absolutePath(file);
        return true;
    }
    if (baseNameOf(file) != "house.txt") {
        return true;
    }
    // The walkers read map_info/house.txt under the folder they run in.
    std::string map = absolutePath(file);
    std::string mapFolder = map.substr(0, map.find_last_of('/'));
    if (baseNameOf(mapFolder) != "map_info") {
        *problem = {file, "a map is walked from the folder that holds its map_info folder, and "
                          "this one is not in a map_info folder"};
        return false;
    }
    *house = mapFolder.substr(0, mapFolder.find_last_of('/'));
    if (house->empty()) {
        *house = "/";
    }
    return true;
}

} // namespace

bool planOpen(const std::vector<std::string>& files, OpenPlan* plan, Problem* problem) {
    *plan = OpenPlan();
    int houses = 0;
    for (const std::string& file : files) {
        std::string house;
        if (!houseOf(file, &house, problem)) {
            return false;
        }
        if (house.empty()) {
            plan->models.push_back(file);
        } else {
            plan->house = house;
            houses++;
        }
    }
    if (files.empty()) {
        *problem = {"", "nothing to open"};
        return false;
    }
    if (houses > 1 || (houses == 1 && !plan->models.empty())) {
        *problem = {"", "one house is walked at a time: open a house, or models to walk together"};
        return false;
    }
    return true;
}
