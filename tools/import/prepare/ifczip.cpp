// .ifczip, as BIM tools exchange IFC: a zip archive holding the IFC file.
// Assimp 5.2's own unzipping finds no member in the archives those tools
// write, so the member is unpacked here with libzip and read from memory.
#include "prepare_model.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <zip.h>

namespace {

bool endsWith(const std::string& text, const char* suffix) {
    size_t length = strlen(suffix);
    return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

bool plainFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

bool startsAsZip(const char* path) {
    FILE* file = fopen(path, "rb");
    char magic[4] = {0, 0, 0, 0};
    bool zip = file && fread(magic, 1, 4, file) == 4 && memcmp(magic, "PK\3\4", 4) == 0;
    if (file) {
        fclose(file);
    }
    return zip;
}

// The members whose names end in .ifc. An archive made on a Mac also holds
// "__MACOSX/._NAME.ifc", the file's attributes, which is no IFC.
std::vector<zip_uint64_t> ifcMembers(zip_t* zip) {
    std::vector<zip_uint64_t> found;
    zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; i++) {
        const char* name = zip_get_name(zip, (zip_uint64_t)i, ZIP_FL_ENC_GUESS);
        if (name && endsWith(name, ".ifc") && strncmp(name, "__MACOSX/", 9) != 0) {
            found.push_back((zip_uint64_t)i);
        }
    }
    return found;
}

bool inflate(zip_t* zip, zip_uint64_t index, uint64_t size, std::vector<uint8_t>* out,
             std::string* error) {
    out->resize(size);
    return unpackZipEntry(zip, index, out->data(), size,
                          {"its IFC file", "the archive", "the archive"}, error);
}

IfcZipResult unpack(zip_t* zip, bool named, uint64_t limit, std::vector<uint8_t>* ifc,
                    std::vector<std::string>* notes, std::string* error) {
    std::vector<zip_uint64_t> members = ifcMembers(zip);
    if (members.empty() && !named) {
        return IfcZipResult::NotIfcZip; // another format kept in a zip archive, such as 3MF
    }
    if (members.empty()) {
        *error = "the archive holds no IFC file (a member whose name ends in .ifc)";
        return IfcZipResult::Refused;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(zip, members[0], 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_NAME)) {
        *error = std::string("the archive's entry for its IFC file cannot be read: ") +
                 zip_strerror(zip);
        return IfcZipResult::Refused;
    }
    if (stat.size > limit) {
        char text[300];
        snprintf(text, sizeof text,
                 "its IFC file %s is %llu MB unpacked, more than the %llu MB roomwalk-import "
                 "reads",
                 stat.name, (unsigned long long)(stat.size >> 20),
                 (unsigned long long)(limit >> 20));
        *error = text;
        return IfcZipResult::Refused;
    }
    if (members.size() > 1) {
        notes->push_back("the archive holds " + std::to_string(members.size()) +
                         " IFC files; only the first, " + stat.name + ", is read");
    }
    return inflate(zip, members[0], stat.size, ifc, error) ? IfcZipResult::Unpacked
                                                           : IfcZipResult::Refused;
}

} // namespace

IfcZipResult unpackIfcZip(const char* path, uint64_t limit, std::vector<uint8_t>* ifc,
                          std::vector<std::string>* notes, std::string* error) {
    // A name that says .ifczip but no file: Assimp says it cannot open it,
    // as for any other model.
    bool named = endsWith(path, ".ifczip");
    if (!plainFile(path) || (!named && !startsAsZip(path))) {
        return IfcZipResult::NotIfcZip;
    }
    int code = 0;
    zip_t* zip = zip_open(path, ZIP_RDONLY, &code);
    if (!zip && !named) {
        return IfcZipResult::NotIfcZip;
    }
    if (!zip) {
        *error = "it cannot be read as a zip archive: " + zipOpenError(code);
        return IfcZipResult::Refused;
    }
    IfcZipResult result = unpack(zip, named, limit, ifc, notes, error);
    zip_discard(zip);
    if (result != IfcZipResult::Unpacked) {
        ifc->clear();
        ifc->shrink_to_fit();
    }
    return result;
}
