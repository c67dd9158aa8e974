// Finding and decoding the images a model's materials name: inside the
// model (compressed, as glTF keeps them, or as raw texels), or in files
// beside it. stb_image decodes them, and libwebp WebP images.
#include "scene_reader_internal.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>

namespace {

// Only plain files: a model that names a pipe or a device would hang the
// import or read without end.
FILE* openImage(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a plain file passes; a folder is refused here like a pipe.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    return fopen(path.c_str(), "rb");
}

// Two failures share the first message: findImage fills where when it finds nothing, while an
// empty where means a file was found but openImage refused it.
bool decodeFile(const char* modelPath, const char* name, Image* image, Diagnostic* problem) {
    std::string where;
    std::string file = findImage(modelPath, name, &where);
    FILE* found = file.empty() ? nullptr : openImage(file);
    if (!found) {
        *problem = errorIn(modelPath, "cannot find the image %s (%s)", name,
                           where.empty() ? ("cannot open " + file).c_str() : where.c_str());
        return false;
    }
    const char* reason = "";
    uint8_t* pixels = decodePixelFile(found, &image->width, &image->height, &reason);
    fclose(found);
    if (!pixels) {
        *problem = errorIn(modelPath, "the image %s (%s) cannot be decoded: %s", name, file.c_str(),
                           reason);
        return false;
    }
    // The pixels come from malloc, and the image's deleter frees them, so ownership passes here
    // without a copy.
    image->rgb.reset(pixels);
    return true;
}

bool decodeBytes(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image, Diagnostic* problem) {
    // stb_image takes a length as an int: 2147483647 bytes pass, one more is refused instead of
    // wrapping to a negative length.
    if (size > (size_t)INT32_MAX) {
        *problem = errorIn(modelPath, "the embedded image %s is too large", name);
        return false;
    }
    const char* reason = "";
    uint8_t* pixels = decodePixels(bytes, size, &image->width, &image->height, &reason);
    if (!pixels) {
        *problem = errorIn(modelPath, "the embedded image %s cannot be decoded: %s", name, reason);
        return false;
    }
    image->rgb.reset(pixels);
    return true;
}

// Raw texels inside the model: blue, green, red and alpha, top row first.
bool copyTexels(const char* modelPath, const std::string& name, const aiTexture* embedded,
                Image* image, Diagnostic* problem) {
    // Multiplied in 64 bits: the largest sides let through, 65536 by 65536, make 4294967296
    // texels, which 32 bits would wrap to 0.
    int64_t count = (int64_t)embedded->mWidth * (int64_t)embedded->mHeight;
    bool usable = embedded->pcData && embedded->mWidth <= (1u << 16) &&
                  embedded->mHeight <= (1u << 16) && count > 0;
    if (usable) {
        image->rgb.reset((uint8_t*)malloc((size_t)count * 3));
    }
    // Catches both unusable sizes and a failed malloc, which relies on the caller passing an image
    // that holds no pixels yet.
    if (!image->rgb) {
        *problem = errorIn(modelPath, "the embedded image %s cannot be used", name.c_str());
        return false;
    }
    image->width = (int)embedded->mWidth;
    image->height = (int)embedded->mHeight;
    // Texel 1 fills bytes 3, 4 and 5: red first, with alpha dropped.
    for (int64_t i = 0; i < count; i++) {
        image->rgb[i * 3] = embedded->pcData[i].r;
        image->rgb[i * 3 + 1] = embedded->pcData[i].g;
        image->rgb[i * 3 + 2] = embedded->pcData[i].b;
    }
    return true;
}

// Looks inside the model first and turns to files last; on failure the reason is left in
// reader->problem.
bool loadImage(SceneReader* reader, const std::string& name, Image* image) {
    const aiTexture* embedded = reader->scene->GetEmbeddedTexture(name.c_str());
    // Assimp marks a compressed image by a height of 0, and its width is then the number of bytes
    // at pcData, not of texels.
    if (embedded && embedded->mHeight == 0) {
        return decodeImage(reader->path, name.c_str(), (const uint8_t*)embedded->pcData,
                           embedded->mWidth, image, &reader->problem);
    }
    if (embedded) {
        return copyTexels(reader->path, name, embedded, image, &reader->problem);
    }
    // Assimp's "*N" names refer to images in the model, so a failed lookup ends here and no file
    // of that name is searched for.
    if (name[0] == '*') {
        reader->problem =
            errorIn(reader->path, "the model names an embedded image %s that it does not hold",
                    name.c_str());
        return false;
    }
    // A model read from memory has no folder to search; readWith allows files only when it was
    // given no bytes.
    if (!reader->filesAllowed) {
        reader->problem =
            errorIn(reader->path, "the image %s lies outside the model", name.c_str());
        return false;
    }
    return decodeImage(reader->path, name.c_str(), nullptr, 0, image, &reader->problem);
}

} // namespace

// Gives the image's index in the model, or -1 when it cannot be had. Each name is tried once,
// however many materials share it.
int imageFor(SceneReader* reader, const std::string& name) {
    auto found = reader->imageIndex.find(name);
    if (found != reader->imageIndex.end()) {
        return found->second;
    }
    Image image;
    int index = -1;
    if (loadImage(reader, name, &image)) {
        image.name = name;
        index = (int)reader->model->images.size();
        reader->model->images.push_back(std::move(image));
    } else if (!reader->strict) {
        // Without strict a lost image is only a warning, so its text is kept and the problem
        // cleared. With strict the problem stays for readWith to report.
        reader->model->missing.push_back(reader->problem.text +
                                         "; its faces show their material's colour");
        reader->problem = Diagnostic();
    }
    // Failures are remembered too: a second material naming a lost image gets -1 at once, with no
    // new search and no repeated warning.
    reader->imageIndex[name] = index;
    return index;
}

// The size alone picks the route: loadImage passes null and 0 to have the name looked up as a
// file.
bool decodeImage(const char* modelPath, const char* name, const uint8_t* bytes, size_t size,
                 Image* image, Diagnostic* problem) {
    return size > 0 ? decodeBytes(modelPath, name, bytes, size, image, problem)
                    : decodeFile(modelPath, name, image, problem);
}
