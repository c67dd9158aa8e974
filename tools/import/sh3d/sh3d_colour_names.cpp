// Colours of materials named but never defined. Nearly every model of the
// designer's own catalogue says `usemtl amber` or `usemtl flblonde` with no
// material library at all: the designer gives those names their colours
// itself, so read as they stand, its furniture would all be the reader's
// default grey. The names of the designer's catalogue take the colours it
// gives them (sh3d_catalogue_colours.cpp); other names are read as colour
// words with our own colours for what they mean; a name neither knows
// keeps the default. Those the designer draws mostly see-through are glass,
// which the furniture leaves out unless kept.
#include "sh3d_internal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>

namespace {

struct NamedColour {
    const char* word;
    float rgb[3];
};

// Plain words, lower case, without separators. "lt", "light", "dk" and
// "dark" before a word shade it (see shadeOf).
const NamedColour namedColours[] = {
    {"white", {0.95f, 0.95f, 0.95f}},     {"offwhite", {0.93f, 0.92f, 0.86f}},
    {"archwhite", {0.94f, 0.93f, 0.9f}},  {"black", {0.06f, 0.06f, 0.06f}},
    {"grey", {0.5f, 0.5f, 0.5f}},         {"gray", {0.5f, 0.5f, 0.5f}},
    {"silver", {0.76f, 0.77f, 0.79f}},    {"bluegrey", {0.45f, 0.52f, 0.6f}},
    {"red", {0.8f, 0.1f, 0.1f}},          {"ruby", {0.62f, 0.07f, 0.2f}},
    {"orange", {0.95f, 0.5f, 0.1f}},      {"jetflame", {1.0f, 0.55f, 0.1f}},
    {"amber", {0.96f, 0.66f, 0.12f}},     {"gold", {0.83f, 0.69f, 0.22f}},
    {"yellow", {0.96f, 0.86f, 0.16f}},    {"yellowgreen", {0.6f, 0.8f, 0.2f}},
    {"green", {0.2f, 0.6f, 0.2f}},        {"teal", {0.0f, 0.5f, 0.5f}},
    {"bluteal", {0.1f, 0.45f, 0.6f}},     {"skyblue", {0.55f, 0.78f, 0.92f}},
    {"blue", {0.15f, 0.3f, 0.75f}},       {"iris", {0.35f, 0.3f, 0.7f}},
    {"lavender", {0.72f, 0.64f, 0.87f}},  {"lavendar", {0.72f, 0.64f, 0.87f}},
    {"brown", {0.5f, 0.32f, 0.18f}},      {"redwood", {0.6f, 0.28f, 0.2f}},
    {"blonde", {0.86f, 0.72f, 0.48f}},    {"tan", {0.82f, 0.7f, 0.52f}},
    {"sandstone", {0.83f, 0.72f, 0.55f}}, {"bone", {0.89f, 0.85f, 0.75f}},
    {"teeth", {0.93f, 0.91f, 0.82f}},     {"ivory", {0.93f, 0.91f, 0.82f}},
    {"flesh", {0.96f, 0.8f, 0.68f}},      {"skin", {0.96f, 0.8f, 0.68f}},
    {"brzskin", {0.65f, 0.45f, 0.3f}},    {"brownlips", {0.55f, 0.3f, 0.28f}},
};

// How far a "light" word goes towards white, and a "dark" one towards black.
const float lighter = 0.45f, darker = 0.55f;

bool startsWith(const std::string& word, const char* prefix) {
    return word.compare(0, strlen(prefix), prefix) == 0;
}

bool endsWith(const std::string& word, const char* suffix) {
    size_t n = strlen(suffix);
    return word.size() > n && word.compare(word.size() - n, n, suffix) == 0;
}

// The word's colour, shaded by any "lt"/"light"/"dk"/"dark" before it.
bool shadeOf(const std::string& word, float rgb[3]) {
    for (const NamedColour& named : namedColours) {
        if (word == named.word) {
            std::copy(named.rgb, named.rgb + 3, rgb);
            return true;
        }
    }
    for (const char* prefix : {"light", "lt", "dark", "dk"}) {
        if (!startsWith(word, prefix) || !shadeOf(word.substr(strlen(prefix)), rgb)) {
            continue;
        }
        bool light = prefix[0] == 'l';
        for (int i = 0; i < 3; i++) {
            rgb[i] = light ? rgb[i] + (1.0f - rgb[i]) * lighter : rgb[i] * (1.0f - darker);
        }
        return true;
    }
    return false;
}

// The name as a plain word: lower case, without what follows a dot
// (".warm"), separators, or the marks of a variant at its end (a number,
// "new", "brt").
std::string plainWord(const std::string& name) {
    std::string word;
    for (char c : name.substr(0, name.find('.'))) {
        if (std::isalnum((unsigned char)c)) {
            word += (char)std::tolower((unsigned char)c);
        }
    }
    while (!word.empty() && std::isdigit((unsigned char)word.back())) {
        word.pop_back();
    }
    for (const char* variant : {"new", "brt"}) {
        if (endsWith(word, variant)) {
            word.resize(word.size() - strlen(variant));
        }
    }
    return word;
}

std::string trimmed(const std::string& text) {
    size_t start = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

// The rest of the line after a keyword at its start, or empty.
std::string afterKeyword(const std::string& line, const char* keyword) {
    std::string text = trimmed(line);
    size_t n = strlen(keyword);
    if (text.compare(0, n, keyword) != 0 || text.size() <= n ||
        !std::isspace((unsigned char)text[n])) {
        return "";
    }
    return trimmed(text.substr(n));
}

// The names of the materials an .mtl file defines, added to *names.
void readDefinitions(const std::string& file, std::set<std::string>* names) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        std::string name = afterKeyword(line, "newmtl");
        if (!name.empty()) {
            names->insert(name);
        }
    }
}

// The materials the OBJ's libraries define: each `mtllib` beside the OBJ,
// or, when one is missing, the .mtl of the OBJ's own name, as the reader
// looks for them.
std::set<std::string> definedMaterials(const std::string& obj) {
    std::set<std::string> names;
    std::ifstream in(obj);
    std::string line, folder = obj.substr(0, obj.rfind('/') + 1);
    while (std::getline(in, line)) {
        std::string library = afterKeyword(line, "mtllib");
        if (library.empty()) {
            continue;
        }
        std::ifstream probe(folder + library);
        readDefinitions(probe ? folder + library : obj.substr(0, obj.size() - 3) + "mtl", &names);
    }
    return names;
}

} // namespace

bool colourOfMaterialName(const std::string& name, float rgb[3]) {
    if (catalogueColourOf(name, rgb)) {
        return true; // as the designer itself shows it
    }
    std::string word = plainWord(name);
    // A leading "fl" marks a variant ("flltgrey" is light grey), unless the
    // word is itself a colour ("flesh").
    return !word.empty() &&
           (shadeOf(word, rgb) || (startsWith(word, "fl") && shadeOf(word.substr(2), rgb)));
}

std::vector<bool> colourUndefinedMaterials(const std::string& file, Model* model) {
    std::vector<bool> glass(model->looks.size(), false);
    std::string lower = file;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    if (!endsWith(lower, ".obj") || model->lookNames.empty()) {
        return glass;
    }
    std::set<std::string> defined = definedMaterials(file);
    for (size_t i = 0; i < model->looks.size() && i < model->lookNames.size(); i++) {
        Look& look = model->looks[i];
        if (look.image < 0 && !defined.count(model->lookNames[i])) {
            colourOfMaterialName(model->lookNames[i], look.color);
            catalogueAmbientOf(model->lookNames[i], look.ambient);
            glass[i] = catalogueSeeThrough(model->lookNames[i]);
        }
    }
    return glass;
}
