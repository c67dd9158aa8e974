// What Assimp 5.2's IFC reader cannot read, found before it reads. It takes
// IFC2X3's shapes and crashes on IFC4's triangulated face sets, which is how
// IFC4 exporters write a wall; such a sound file would then be called
// damaged. It is refused instead, naming its schema and the entity.
#include "prepare_model.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace {

// Entities the reader crashes on, as the file spells them and as a modeller
// knows them.
const struct {
    const char* token;
    const char* name;
} unreadEntities[] = {{"IFCTRIANGULATEDFACESET(", "IfcTriangulatedFaceSet"}};

// The first schema of FILE_SCHEMA(('IFC4')) in the header, or "".
std::string schemaOf(const char* head, size_t size) {
    std::string text(head, size);
    size_t at = text.find("FILE_SCHEMA");
    size_t open = at == std::string::npos ? at : text.find('\'', at);
    size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    return close == std::string::npos || close - open > 40 ? ""
                                                           : text.substr(open + 1, close - open - 1);
}

// Reads the file or the bytes in pieces that overlap by a token's length,
// so that a token split between two pieces is still found. The index of
// the first entity found, or -1; *schema from the first piece.
int firstUnread(FILE* file, const std::vector<uint8_t>* bytes, std::string* schema) {
    const size_t piece = 1 << 20, overlap = 64;
    std::vector<char> buffer(piece + overlap);
    size_t kept = 0, offset = 0;
    bool first = true;
    while (true) {
        size_t got = 0;
        if (file) {
            got = fread(buffer.data() + kept, 1, piece, file);
        } else if (offset < bytes->size()) {
            got = std::min(piece, bytes->size() - offset);
            memcpy(buffer.data() + kept, bytes->data() + offset, got);
            offset += got;
        }
        if (got == 0) {
            return -1;
        }
        size_t filled = kept + got;
        if (first) {
            *schema = schemaOf(buffer.data(), filled);
            first = false;
        }
        for (size_t e = 0; e < sizeof unreadEntities / sizeof unreadEntities[0]; e++) {
            if (memmem(buffer.data(), filled, unreadEntities[e].token,
                       strlen(unreadEntities[e].token))) {
                return (int)e;
            }
        }
        kept = std::min(overlap, filled);
        memmove(buffer.data(), buffer.data() + filled - kept, kept);
    }
}

} // namespace

bool ifcReadable(const char* path, const std::vector<uint8_t>* bytes, std::string* error) {
    FILE* file = bytes ? nullptr : fopen(path, "rb");
    if (!bytes && !file) {
        return true; // the reader says why it cannot open it
    }
    std::string schema;
    int found = firstUnread(file, bytes, &schema);
    if (file) {
        fclose(file);
    }
    if (found < 0) {
        return true;
    }
    *error = std::string("this ") + (schema.empty() ? "IFC" : schema) + " file's shapes include " +
             unreadEntities[found].name +
             ", an IFC4 entity that the IFC reader does not read (it reads IFC2X3's shapes); "
             "export the model as IFC2X3 to walk it";
    return false;
}
