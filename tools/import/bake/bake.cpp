#include "bake.h"

#include "bmp.h"
#include "drawing.h"
#include "files.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

namespace {

// Repeating and mirroring images show the same whole periods anywhere, so a
// quad's coordinates move near the origin first: a regularly tiled wall
// then bakes to the same bytes on every tile.
Quad nearOrigin(const Quad& quad, Wrap wrapU, Wrap wrapV) {
    Quad moved = quad;
    Wrap wraps[2] = {wrapU, wrapV};
    for (int axis = 0; axis < 2; axis++) {
        if (wraps[axis] == Wrap::Clamp) {
            continue;
        }
        double lowest = quad.uv[0][axis];
        for (int c = 1; c < 4; c++) {
            lowest = std::fmin(lowest, quad.uv[c][axis]);
        }
        double period = wraps[axis] == Wrap::Mirror ? 2.0 : 1.0;
        double shift = std::floor(lowest / period) * period;
        if (std::fabs(shift) < 1e7) { // beyond, a float has no fraction left to keep
            for (int c = 0; c < 4; c++) {
                moved.uv[c][axis] = (float)((double)quad.uv[c][axis] - shift);
            }
        }
    }
    return moved;
}

struct Hash128 {
    uint64_t a, b;
    bool operator==(const Hash128& other) const { return a == other.a && b == other.b; }
};

struct HashOfHash {
    size_t operator()(const Hash128& h) const { return (size_t)(h.a ^ (h.b * 31)); }
};

// Two independent 64-bit hashes of the bytes: bakes are written as they are
// made and never held for a byte comparison, so a collision must be out of
// reach.
Hash128 hashBaked(const Baked& baked) {
    uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    auto add = [&](uint8_t byte) {
        a = (a ^ byte) * 0x100000001b3ull;
        b = (b + byte + 1) * 0x9e3779b97f4a7c15ull;
        b ^= b >> 32;
    };
    for (int shift = 0; shift < 32; shift += 8) {
        add((uint8_t)(baked.width >> shift));
        add((uint8_t)(baked.height >> shift));
    }
    int64_t bytes = bmpRowSize(baked.width) * baked.height;
    for (int64_t i = 0; i < bytes; i++) {
        add(baked.rows[i]);
    }
    return {a, b};
}

std::string stemOf(const std::string& name) {
    size_t slash = name.find_last_of("/\\");
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        base = base.substr(0, dot);
    }
    std::string stem;
    for (char c : base) {
        if (stem.size() >= 40) {
            break;
        }
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_';
        stem += plain ? c : '_';
    }
    if (stem.empty() || stem[0] == '_') {
        stem = "image" + stem;
    }
    return stem;
}

// A bake depends on nothing but these: faces with the same image, wrap
// modes, coordinates (moved near the origin, as the bake moves them) and
// bake size share one bake without making it again. That is every tile of
// a regularly tiled wall.
std::string bakeInputs(const Quad& quad, const Look& look, int width, int height) {
    Quad moved = nearOrigin(quad, look.wrapU, look.wrapV);
    std::string inputs((const char*)&look.image, sizeof look.image);
    inputs.append((const char*)&look.wrapU, sizeof look.wrapU);
    inputs.append((const char*)&look.wrapV, sizeof look.wrapV);
    inputs.append((const char*)moved.uv, sizeof moved.uv);
    inputs.append((const char*)quad.texelGain, sizeof quad.texelGain);
    inputs.append((const char*)&width, sizeof width);
    inputs.append((const char*)&height, sizeof height);
    inputs += memcmp(moved.corners[2], moved.corners[3], sizeof moved.corners[2]) == 0;
    return inputs;
}

// Writes a new bake into the folder, named after its source image.
bool writeBake(const Baked& baked, const Image& image, const std::string& folder, BakeSet* set,
               Diagnostic* problem) {
    char name[80];
    snprintf(name, sizeof name, "%s-%d.bmp", stemOf(image.name).c_str(), (int)set->names.size());
    std::string path = folder + "/" + name;
    int error = writeBmp(path.c_str(), baked.rows.get(), baked.width, baked.height);
    if (error) {
        *problem = cannotWrite(path, error);
        return false;
    }
    set->names.push_back(name);
    return true;
}

} // namespace

bool bakeQuad(const Quad& original, const Image& image, Wrap wrapU, Wrap wrapV,
              const BakeLimits& limits, Baked* baked) {
    Quad quad = nearOrigin(original, wrapU, wrapV);
    bakeSize(quad, image, wrapU, wrapV, limits, &baked->width, &baked->height);
    int64_t rowSize = bmpRowSize(baked->width);
    baked->rows.reset((uint8_t*)calloc((size_t)(rowSize * baked->height), 1));
    if (!baked->rows) {
        return false;
    }
    for (int j = 0; j < baked->height; j++) {
        // Row 0 is the bottom of the picture, t near 0, as a BMP stores it.
        double t = (j + 0.5) / baked->height;
        uint8_t* row = &baked->rows[j * rowSize];
        for (int i = 0; i < baked->width; i++) {
            sampleQuad(quad, image, wrapU, wrapV, (i + 0.5) / baked->width, t, &row[i * 3]);
        }
    }
    return true;
}

namespace {

// The quads in groups of one bake each, with the area each group covers.
std::vector<int> groupQuads(const std::vector<Quad>& quads, const std::vector<Look>& looks,
                            const std::vector<Image>& images, const BakeLimits& limits,
                            std::vector<BakeGroup>* groups, std::vector<size_t>* firstQuad) {
    std::unordered_map<std::string, int> groupOf;
    std::vector<int> quadGroup(quads.size(), -1);
    for (size_t q = 0; q < quads.size(); q++) {
        const Look& look = looks[quads[q].look];
        if (look.image < 0) {
            continue;
        }
        BakeGroup group = {0, 0, 0.0};
        bakeSize(quads[q], images[look.image], look.wrapU, look.wrapV, limits, &group.width,
                 &group.height);
        auto found =
            groupOf.emplace(bakeInputs(quads[q], look, group.width, group.height), groups->size());
        if (found.second) {
            groups->push_back(group);
            firstQuad->push_back(q);
        }
        quadGroup[q] = found.first->second;
        (*groups)[quadGroup[q]].area += quadArea(quads[q]);
    }
    return quadGroup;
}

enum class Made { Not, Image, Small, Budget };

struct GroupBake {
    Made made = Made::Not;
    int index = -1; // into the set's names or flat colours
};

int addFlat(BakeSet* set, const float mean[3]) {
    FlatColour flat;
    for (int k = 0; k < 3; k++) {
        flat.rgb[k] = texturedDiffuse[k] * mean[k]; // lit as the image was
    }
    set->flatColours.push_back(flat);
    return (int)set->flatColours.size() - 1;
}

// What the house's bakes have seen so far.
struct BakeState {
    const BakeLimits& limits;
    const std::string& folder;
    std::unordered_map<Hash128, int, HashOfHash> known;
    BakeSet* set;
};

// The group's image, a new one written at once, unless it looks like one
// colour; false with the reason.
bool bakeGroup(const Quad& quad, const Look& look, const Image& image, const float mean[3],
               BakeState* state, GroupBake* made, Diagnostic* problem) {
    Baked baked;
    if (!bakeQuad(quad, image, look.wrapU, look.wrapV, state->limits, &baked)) {
        *problem = errorIn("", "no memory for a %d x %d baked image", baked.width, baked.height);
        return false;
    }
    if (nearlyUniform(baked, mean)) {
        *made = {Made::Small, addFlat(state->set, mean)};
        return true;
    }
    Hash128 hash = hashBaked(baked);
    auto found = state->known.find(hash);
    if (found == state->known.end()) {
        if (!writeBake(baked, image, state->folder, state->set, problem)) {
            return false;
        }
        state->set->texels += (int64_t)baked.width * baked.height;
        found = state->known.emplace(hash, (int)state->set->names.size() - 1).first;
    }
    *made = {Made::Image, found->second};
    return true;
}

// The group's bake, or its flat colour when it keeps no image.
bool makeGroup(const Quad& quad, const Look& look, const Image& image, bool kept, BakeState* state,
               GroupBake* made, Diagnostic* problem) {
    float mean[3];
    meanColour(nearOrigin(quad, look.wrapU, look.wrapV), image, look.wrapU, look.wrapV, mean);
    int width = 0, height = 0;
    if (kept) {
        bakeSize(quad, image, look.wrapU, look.wrapV, state->limits, &width, &height);
    }
    if (!kept || fewTexelsIn(width, height)) {
        *made = {kept ? Made::Small : Made::Budget, addFlat(state->set, mean)};
        return true;
    }
    return bakeGroup(quad, look, image, mean, state, made, problem);
}

void countQuad(const GroupBake& made, size_t q, BakeSet* set) {
    if (made.made == Made::Image) {
        set->quadImage[q] = made.index;
        set->bakedFaces++;
    } else {
        set->quadFlat[q] = made.index;
        (made.made == Made::Small ? set->flatSmall : set->flatBudget)++;
    }
}

} // namespace

bool bakeAll(const std::vector<Quad>& quads, const std::vector<Look>& looks,
             const std::vector<Image>& images, const BakeLimits& limits, const std::string& folder,
             BakeSet* set, bool (*progress)(double fraction), Diagnostic* problem) {
    std::vector<BakeGroup> groups;
    std::vector<size_t> firstQuad;
    std::vector<int> quadGroup = groupQuads(quads, looks, images, limits, &groups, &firstQuad);
    std::vector<char> kept = fitBudget(groups, limits);
    std::vector<GroupBake> made(groups.size());
    BakeState state = {limits, folder, {}, set};
    set->quadImage.assign(quads.size(), -1);
    set->quadFlat.assign(quads.size(), -1);
    for (size_t q = 0; q < quads.size(); q++) {
        if (progress && q % 256 == 0 && !progress((double)q / quads.size())) {
            return false;
        }
        int g = quadGroup[q];
        if (g < 0) {
            continue;
        }
        const Look& look = looks[quads[q].look];
        if (firstQuad[g] == q &&
            !makeGroup(quads[q], look, images[look.image], kept[g], &state, &made[g], problem)) {
            return false;
        }
        countQuad(made[g], q, set);
    }
    set->sharedFaces = set->bakedFaces - (int64_t)set->names.size();
    return true;
}
