// The home's zip, read with libzip: Home.xml and the entries the design
// names (models, images), each no larger than its directory says and than
// the limit for its kind.
#include "prepare_model.h"
#include "sh3d_internal.h"

#include <cstring>
#include <strings.h>
#include <zip.h>

namespace {

// Ignores case, so "a.SH3D" passes for ".sh3d": lengths 6 and 5, compared from index 1. The length
// test comes first to keep the pointer from falling before the text.
bool endsWith(const char* text, const char* suffix) {
    size_t a = strlen(text), b = strlen(suffix);
    return a >= b && strcasecmp(text + a - b, suffix) == 0;
}

} // namespace

bool unpackHomeEntry(zip_t* zip, const char* name, size_t limit, std::string* bytes,
                     std::string* error) {
    zip_stat_t info;
    // libzip flags which fields it filled in, so size and index are used below only once both are
    // marked valid.
    if (zip_stat(zip, name, 0, &info) != 0 || !(info.valid & ZIP_STAT_SIZE) ||
        !(info.valid & ZIP_STAT_INDEX)) {
        *error = std::string("the home has no ") + name + " entry";
        return false;
    }
    // Checked before the resize, so an oversized entry costs no memory; a size equal to the limit
    // passes.
    if (info.size > limit) {
        *error = std::string(name) + " unpacks to " + std::to_string(info.size) +
                 " bytes, more than the " + std::to_string(limit) + " a home may hold";
        return false;
    }
    bytes->resize(info.size);
    return unpackZipEntry(zip, info.index, (uint8_t*)&(*bytes)[0], info.size,
                          {name, "the zip", "the file"}, error);
}

bool isHomePath(const char* path) {
    return endsWith(path, ".sh3d");
}

bool readHomeDesign(const char* path, HomeDesign* design, std::string* error) {
    int code = 0;
    zip_t* zip = zip_open(path, ZIP_RDONLY, &code);
    if (!zip) {
        *error = "cannot open the home as a zip: " + zipOpenError(code);
        return false;
    }
    std::string xml;
    bool read = unpackHomeEntry(zip, "Home.xml", maxHomeXmlBytes, &xml, error);
    // Replaces the error only when Home.xml is absent and Home is there; a Home.xml that is too
    // large keeps its own message.
    if (!read && zip_name_locate(zip, "Home", 0) >= 0 && zip_name_locate(zip, "Home.xml", 0) < 0) {
        *error = "the home was saved by a Sweet Home 3D older than 5.3, without Home.xml; "
                 "open it in a newer one and save it again";
    }
    // Closed on success and failure alike; xml owns its bytes, so parsing no longer needs the zip.
    zip_close(zip);
    return read && parseHomeXml(xml.data(), xml.size(), design, error);
}
