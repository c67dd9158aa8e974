#include "map_writer.h"

#include <cerrno>
#include <charconv>
#include <cstring>

namespace {

// The reader takes a line of mapLineSize - 2 characters and its newline.
const size_t longestComment = mapLineSize - 2 - 2;

void appendFloat(std::string* text, float value) {
    char digits[32];
    // + 0.0f writes -0 as 0.
    std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value + 0.0f);
    text->append(digits, result.ptr);
}

// A keyword (or none) and count numbers, as one line.
void appendLine(std::string* text, const char* keyword, const float* values, int count) {
    *text += keyword;
    for (int i = 0; i < count; i++) {
        if (i > 0) {
            *text += ' ';
        }
        appendFloat(text, values[i]);
    }
    *text += '\n';
}

void appendCorner(MapWriter* writer, const float* xyz) {
    uint32_t bits[3];
    memcpy(bits, xyz, sizeof bits);
    uint32_t hash = (bits[0] * 0x9e3779b1u) ^ (bits[1] * 0x85ebca77u) ^ (bits[2] * 0xc2b2ae3du);
    CornerText& slot = writer->corners[(hash ^ (hash >> 15)) & (writer->corners.size() - 1)];
    if (!slot.used || memcmp(slot.xyz, xyz, sizeof slot.xyz) != 0) {
        std::string line;
        appendLine(&line, "", xyz, 3);
        slot.used = true;
        memcpy(slot.xyz, xyz, sizeof slot.xyz);
        slot.length = (uint8_t)line.size();
        memcpy(slot.text, line.data(), line.size());
    }
    writer->text.append(slot.text, slot.length);
}

bool isBlack(const float* colour) {
    return colour[0] == 0.0f && colour[1] == 0.0f && colour[2] == 0.0f;
}

void flush(MapWriter* writer) {
    if (!writer->text.empty() && !writer->error &&
        fwrite(writer->text.data(), 1, writer->text.size(), writer->file) != writer->text.size()) {
        writer->error = errno ? errno : EIO;
    }
    writer->text.clear();
}

} // namespace

bool beginMap(MapWriter* writer, const char* path) {
    writer->file = fopen(path, "w");
    if (!writer->file) {
        writer->error = errno;
        return false;
    }
    writer->error = 0;
    writer->text.clear();
    writer->text.reserve(1 << 17);
    writer->corners.assign(1 << 14, CornerText());
    return true;
}

void writeComment(MapWriter* writer, const std::string& text) {
    std::string line = text.substr(0, longestComment);
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = '?';
        }
    }
    writer->text += line.empty() ? "#\n" : "# " + line + "\n";
}

void writeStart(MapWriter* writer, const float values[5]) {
    appendLine(&writer->text, "", values, 5);
}

void writeTextures(MapWriter* writer, const std::vector<std::string>& names) {
    writer->text += "NUM TEXTURES = " + std::to_string(names.size()) + "\n";
    for (const std::string& name : names) {
        writer->text += name + "\n";
    }
}

void writeSurfaceCount(MapWriter* writer, int count) {
    writer->text += "NUM SURFACES = " + std::to_string(count) + "\n";
}

void writeSurface(MapWriter* writer, const Surface& surface) {
    std::string& text = writer->text;
    if (surface.textureIndex >= 0) {
        text += "TEXTURE = " + std::to_string(surface.textureIndex) + "\n";
    } else {
        appendLine(&text, "COLOR = ", surface.color, 3);
        if (!isBlack(surface.specular)) {
            appendLine(&text, "SPECULAR = ", surface.specular, 3);
        }
        if (!isBlack(surface.emission)) {
            appendLine(&text, "EMISSION = ", surface.emission, 3);
        }
        appendLine(&text, "SHININESS = ", &surface.shininess, 1);
    }
    for (const float* corner : surface.vertices) {
        appendCorner(writer, corner);
    }
    // The surfaces are most of a file: written in pieces of 64 KB.
    if (text.size() > (1 << 16)) {
        flush(writer);
    }
}

int endMap(MapWriter* writer) {
    flush(writer);
    if (fclose(writer->file) != 0 && !writer->error) {
        writer->error = errno;
    }
    writer->file = nullptr;
    return writer->error;
}
