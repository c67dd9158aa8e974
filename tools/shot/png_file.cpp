// PNG through stb_image_write, written beside the target and renamed into
// place, so that a reader (a file manager's thumbnail cache) never sees half
// a file.
#include "shot.h"

#include "files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Growing {
    std::vector<uint8_t>* bytes;
    bool failed;
};

// Called from stb_image_write's C code, which no exception may cross.
void append(void* context, void* data, int size) {
    Growing* out = static_cast<Growing*>(context);
    if (out->failed || size <= 0) {
        return;
    }
    const uint8_t* from = static_cast<const uint8_t*>(data);
    try {
        out->bytes->insert(out->bytes->end(), from, from + size);
    } catch (const std::bad_alloc&) {
        out->failed = true;
    }
}

} // namespace

bool writePng(const Picture& picture, const std::string& path, Diagnostic* problem) {
    std::vector<uint8_t> png;
    Growing out = {&png, false};
    if (!stbi_write_png_to_func(append, &out, picture.width, picture.height, 4, picture.rgba.data(),
                                picture.width * 4) ||
        out.failed) {
        *problem = errorIn(path, "not enough memory to encode the picture");
        return false;
    }
    std::string temporary = inFolder(folderOf(path), "." + baseNameOf(path) + ".XXXXXX");
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    close(fd);
    // mkstemp's file is private to its owner; a picture is for everyone to
    // see, as any other file the user writes.
    mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
    if (!writeWholeFile(temporary, png.data(), png.size(), problem)) {
        unlink(temporary.c_str());
        return false;
    }
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        *problem = cannotWrite(path, errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
