// The size a model comes in at. A file that states its unit is taken at
// its word (glTF is in metres; Assimp applies Collada's <unit> and IFC's
// unit assignment itself, and leaves FBX's unit scale and the units of 3MF
// and AMF to us); one that states none (OBJ, STL, PLY, 3DS, OFF...) is measured.
#include "scene_reader_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <zip.h>

namespace {

const LengthUnit units[] = {
    {"m", "metres", 1.0},     {"cm", "centimetres", 0.01}, {"mm", "millimetres", 0.001},
    {"in", "inches", 0.0254}, {"ft", "feet", 0.3048},
};

// The largest size, in metres, a model of no stated unit is taken to have
// in each unit tried in turn: what people walk is furniture (under 3 m),
// trees and houses (3 to 50 m). Furniture in centimetres (30 to 300 units)
// would be a building as metres, a house in centimetres (500 to 5000) a
// city block; so a model over 50 units is centimetres, one over 5000
// (a 50 m building as centimetres) millimetres. Inches and feet lie too
// near centimetres and metres to be told by size: --units names them.
struct SizeRule {
    const LengthUnit* unit;
    double largestUnits; // model units
};
const SizeRule sizeRules[] = {{&units[0], 50.0}, {&units[1], 5000.0}, {&units[2], HUGE_VAL}};

bool endsWith(const std::string& text, const char* suffix) {
    size_t n = strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

std::string sizeText(const double size[3]) {
    char text[120];
    snprintf(text, sizeof text, "%.4g x %.4g x %.4g units", size[0], size[1], size[2]);
    return text;
}

// The value of the first attribute name="..." after the first "<tag" in
// text, or empty.
std::string attributeOf(const std::string& text, const char* tag, const char* name) {
    size_t at = text.find(std::string("<") + tag);
    size_t end = at == std::string::npos ? at : text.find('>', at);
    if (end == std::string::npos) {
        return "";
    }
    std::string element = text.substr(at, end - at);
    size_t value = element.find(std::string(" ") + name + "=");
    if (value == std::string::npos || value + strlen(name) + 3 > element.size()) {
        return "";
    }
    value += strlen(name) + 3; // past ' name="'
    char quote = element[value - 1];
    size_t close = element.find(quote, value);
    return close == std::string::npos ? "" : element.substr(value, close - value);
}

// The head of a file or of the bytes: a unit is declared near the top.
std::string headOf(const char* path, const uint8_t* bytes, size_t size) {
    const size_t headBytes = 64 * 1024;
    if (bytes) {
        return std::string((const char*)bytes, std::min(size, headBytes));
    }
    std::string head(headBytes, '\0');
    FILE* file = fopen(path, "rb");
    head.resize(file ? fread(&head[0], 1, headBytes, file) : 0);
    if (file) {
        fclose(file);
    }
    return head;
}

// Collada's <unit meter="0.01">: Assimp has applied it, and --scale or
// --units replace it. Some exporters write a decimal comma.
double colladaMetres(const std::string& head) {
    std::string meter = attributeOf(head.substr(0, head.find("</asset>")), "unit", "meter");
    std::replace(meter.begin(), meter.end(), ',', '.');
    double metres = atof(meter.c_str());
    return std::isfinite(metres) && metres > 0.0 ? metres : 1.0;
}

// The head of a 3MF package's model part.
std::string threeMfModelHead(const char* path, const uint8_t* bytes, size_t size) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* zip = nullptr;
    if (bytes) {
        zip_source_t* source = zip_source_buffer_create(bytes, size, 0, &error);
        zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
        if (source && !zip) {
            zip_source_free(source);
        }
    } else {
        int code = 0;
        zip = zip_open(path, ZIP_RDONLY, &code);
    }
    zip_error_fini(&error);
    std::string head;
    for (zip_int64_t i = 0; zip && i < zip_get_num_entries(zip, 0) && head.empty(); i++) {
        const char* name = zip_get_name(zip, (zip_uint64_t)i, ZIP_FL_ENC_GUESS);
        zip_file_t* file = name && endsWith(name, ".model") ? zip_fopen_index(zip, i, 0) : nullptr;
        if (file) {
            head.resize(4096);
            zip_int64_t read = zip_fread(file, &head[0], head.size());
            head.resize(read > 0 ? (size_t)read : 0);
            zip_fclose(file);
        }
    }
    if (zip) {
        zip_discard(zip);
    }
    return head;
}

// The unit attribute of 3MF's <model> or AMF's <amf> in metres,
// millimetres when it has none, as both formats say. 3MF names "foot" and
// "micron", AMF "feet" and "micrometer".
double printedMetres(const std::string& head, const char* tag) {
    std::string name = attributeOf(head, tag, "unit");
    const struct {
        const char* name;
        double metres;
    } names[] = {{"micron", 1e-6},     {"micrometer", 1e-6}, {"millimeter", 0.001},
                 {"centimeter", 0.01}, {"inch", 0.0254},     {"foot", 0.3048},
                 {"feet", 0.3048},     {"meter", 1.0}};
    for (const auto& known : names) {
        if (name == known.name) {
            return known.metres;
        }
    }
    return 0.001;
}

// A unit the file states, in the summary's words.
std::string declaredNote(double metres) {
    for (const LengthUnit& unit : units) {
        if (std::fabs(unit.metres - metres) <= 1e-9 * metres) {
            return std::string("in ") + unit.name + ", as the file says";
        }
    }
    char note[80];
    snprintf(note, sizeof note, "in units of %.6g m, as the file says", metres);
    return note;
}

} // namespace

const LengthUnit* unitNamed(const char* text) {
    for (const LengthUnit& unit : units) {
        if (strcmp(text, unit.symbol) == 0) {
            return &unit;
        }
    }
    return nullptr;
}

UnitChoice unitFromSize(const double size[3]) {
    double largest = std::max({size[0], size[1], size[2]});
    UnitChoice choice;
    char why[160];
    if (std::isnan(largest) || std::isnan(size[0]) || std::isnan(size[1]) || std::isnan(size[2])) {
        // Nothing to measure: the model is left at the size it has.
        choice.unit = units[0];
        snprintf(why, sizeof why, "taken as metres: its size (%s) is not a number",
                 sizeText(size).c_str());
        choice.reason = why;
        return choice;
    }
    const SizeRule* rule = &sizeRules[0];
    while (!(largest <= rule->largestUnits) && rule + 1 < std::end(sizeRules)) {
        rule++;
    }
    choice.unit = *rule->unit;
    if (rule == &sizeRules[0]) {
        snprintf(why, sizeof why, "taken as metres: %s, at most %.4g m", sizeText(size).c_str(),
                 sizeRules[0].largestUnits);
    } else {
        const LengthUnit& larger = *(rule - 1)->unit;
        snprintf(why, sizeof why, "taken as %s: %s would be a %.4g m object%s%s", rule->unit->name,
                 sizeText(size).c_str(), largest * larger.metres,
                 rule == &sizeRules[1] ? "" : " as ", rule == &sizeRules[1] ? "" : larger.name);
    }
    choice.reason = why;
    return choice;
}

ModelUnit modelUnit(const ImportOptions& options, const char* path, const uint8_t* bytes,
                    size_t size, const char* formatHint, double fbxUnitScale) {
    std::string name = bytes && formatHint ? std::string(".") + formatHint : path;
    ModelUnit unit;
    // What Assimp has applied already, in metres per file unit.
    double applied = 1.0;
    double declared = 0.0; // metres per unit; 0 when the file states none
    if (endsWith(name, ".gltf") || endsWith(name, ".glb")) {
        declared = 1.0;
    } else if (endsWith(name, ".dae") || endsWith(name, ".zae")) {
        applied = colladaMetres(headOf(path, bytes, size));
        declared = applied;
    } else if (endsWith(name, ".fbx") && fbxUnitScale > 0.0 && std::isfinite(fbxUnitScale)) {
        declared = fbxUnitScale / 100.0; // FBX counts centimetres
    } else if (endsWith(name, ".ifc") || endsWith(name, ".ifczip")) {
        declared = 1.0; // Assimp converts to metres
    } else if (endsWith(name, ".3mf")) {
        declared = printedMetres(threeMfModelHead(path, bytes, size), "model");
    } else if (endsWith(name, ".amf")) {
        declared = printedMetres(headOf(path, bytes, size), "amf");
    }
    if (options.hasScale || options.units) {
        unit.metresPerUnit = options.hasScale ? options.scale : options.units->metres;
    } else if (declared > 0.0) {
        unit.metresPerUnit = declared;
        unit.note = declared != 1.0 ? declaredNote(declared) : "";
    } else {
        unit.undecided = true;
    }
    unit.scale = unit.metresPerUnit / applied;
    return unit;
}

void scaleModel(Model* model, double factor) {
    model->overviewCut *= factor;
    for (Triangle& triangle : model->triangles) {
        for (auto& corner : triangle.corners) {
            for (float& value : corner) {
                value = (float)(value * factor);
            }
        }
    }
    for (float& value : model->camera.eye) {
        value = (float)(value * factor);
    }
}

void decideUnits(std::vector<Model>* parts) {
    double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const Model& part : *parts) {
        if (!part.unitless) {
            continue;
        }
        for (const Triangle& triangle : part.triangles) {
            for (const auto& corner : triangle.corners) {
                for (int i = 0; i < 3; i++) {
                    low[i] = std::min(low[i], (double)corner[i]);
                    high[i] = std::max(high[i], (double)corner[i]);
                }
            }
        }
    }
    if (!(low[0] <= high[0])) {
        return; // no model left to measure
    }
    double size[3] = {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
    UnitChoice choice = unitFromSize(size);
    for (Model& part : *parts) {
        if (part.unitless) {
            scaleModel(&part, choice.unit.metres);
            part.metresPerUnit = choice.unit.metres;
            part.unitNote = choice.reason;
            part.unitless = false;
        }
    }
}
