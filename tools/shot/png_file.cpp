// A picture as a PNG file, written beside the target and renamed into
// place, so that a reader (a file manager's thumbnail cache) never sees half
// a file.
#include "shot.h"

#include "files.h"
#include "png_encode.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

bool writePng(const Picture& picture, const std::string& path, Diagnostic* problem) {
    std::vector<uint8_t> png;
    if (!encodePng(picture.rgba.data(), picture.width, picture.height, 4, picture.width * 4,
                   RowOrder::TopFirst, &png)) {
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
