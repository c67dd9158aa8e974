// Several models into one house: each is read and paired on its own, then
// its looks and images join the house's and its quads follow them.
#include "files.h"
#include "house.h"

#include <algorithm>
#include <cstring>

namespace {

// Two models in one folder that name the same image file mean that one
// file: its key is where it is looked for. Images inside a model have no
// file to share.
std::string imageKey(const std::string& modelPath, const std::string& name) {
    if (name.empty() || name[0] == '*') {
        return "";
    }
    std::string key = inFolder(folderOf(modelPath), name);
    for (char& c : key) {
        c = c == '\\' ? '/' : c;
    }
    return key;
}

bool samePixels(const Image& a, const Image& b) {
    return a.width == b.width && a.height == b.height && a.rgb && b.rgb &&
           memcmp(a.rgb.get(), b.rgb.get(), (size_t)a.width * (size_t)a.height * 3) == 0;
}

// Per image of the part: its index in the house, the image moved there
// unless the house holds the same file already.
std::vector<int> gatherImages(GatheredHouse* house, Model* part, const std::string& partPath) {
    std::vector<int> index;
    for (Image& image : part->images) {
        std::string key = imageKey(partPath, image.name);
        auto known = key.empty() ? house->imageFiles.end() : house->imageFiles.find(key);
        // A name found in another folder's model may still be another file.
        if (known != house->imageFiles.end() && samePixels(house->images[known->second], image)) {
            index.push_back(known->second);
            continue;
        }
        index.push_back((int)house->images.size());
        if (!key.empty()) {
            house->imageFiles[key] = index.back();
        }
        house->images.push_back(std::move(image));
    }
    return index;
}

} // namespace

void gatherPart(GatheredHouse* house, Model* part, const std::string& partPath,
                const std::vector<Quad>& quads) {
    std::vector<int> images = gatherImages(house, part, partPath);
    int firstLook = (int)house->looks.size();
    for (Look look : part->looks) {
        look.image = look.image >= 0 ? images[look.image] : -1;
        house->looks.push_back(look);
    }
    for (Quad quad : quads) {
        quad.look += firstLook;
        house->quads.push_back(quad);
    }
    // The walk starts at the first model's camera: the others are parts of
    // its building, seen from where its author stood.
    if (house->parts == 0) {
        house->metresPerUnit = part->metresPerUnit;
    }
    if (part->hasOverviewCut) {
        house->overviewCut = house->hasOverviewCut ? std::min(house->overviewCut, part->overviewCut)
                                                   : part->overviewCut;
        house->hasOverviewCut = true;
    }
    if (house->parts == 0 && part->hasCamera) {
        house->hasCamera = true;
        house->camera = part->camera;
    }
    house->parts++;
}
