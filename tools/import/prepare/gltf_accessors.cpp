// Accessors Assimp 5.2 would misread, written anew as floats: quantized
// attributes (KHR_mesh_quantization, and the normalized integers plain
// glTF allows for texture coordinates and colours), and accessors without
// data or with sparse values.
#include "gltf_rewrite_internal.h"

#include <cmath>
#include <cstring>
#include <map>

namespace {

const uint64_t noView = UINT64_MAX - 1;

int componentCount(const Json* type) {
    const char* const names[] = {"SCALAR", "VEC2", "VEC3", "VEC4"};
    for (int i = 0; i < 4; i++) {
        if (type && type->is_string() && *type == names[i]) {
            return i + 1;
        }
    }
    return 0;
}

int componentSize(uint64_t type) {
    switch (type) {
    case 5120:
    case 5121:
        return 1;
    case 5122:
    case 5123:
        return 2;
    case 5125:
    case 5126:
        return 4;
    default:
        return 0;
    }
}

// Joints are indices and stay integers; names with '_' are the
// application's own, which Assimp leaves alone.
bool convertedAttribute(const std::string& name) {
    return name.compare(0, 7, "JOINTS_") != 0 && name.compare(0, 1, "_") != 0;
}

// Every attributes object of every primitive: its own and its morph
// targets'.
template <typename Doc, typename Visit> void eachAttributeSet(Doc& doc, Visit visit) {
    eachPrimitive(doc, [&](auto& primitive) {
        auto attributes = primitive.find("attributes");
        if (attributes != primitive.end() && attributes->is_object()) {
            visit(*attributes);
        }
        auto targets = primitive.find("targets");
        if (targets == primitive.end() || !targets->is_array()) {
            return;
        }
        for (auto& target : *targets) {
            if (target.is_object()) {
                visit(target);
            }
        }
    });
}

// Assimp 5.2 copies an accessor's bytes into floats as they are, finds no
// data where glTF means zeros (no buffer view), and skips sparse values.
bool misread(const Json* accessor) {
    const Json* type = member(accessor, "componentType");
    return accessor && accessor->is_object() &&
           ((type && *type != floatType) || !member(accessor, "bufferView") ||
            member(accessor, "sparse"));
}

// Where count elements of elementSize, stride apart, start in the new
// chunk; false when they reach past the end of the view.
bool placeInView(GltfWork* work, uint64_t view, uint64_t offset, uint64_t count, uint64_t stride,
                 uint64_t elementSize, uint64_t* start, const std::string& what) {
    const ViewPlan& plan = work->views[view];
    uint64_t end = count == 0 ? offset : offset + (count - 1) * stride + elementSize;
    if (offset > plan.length || end > plan.length) {
        return fail(work, what + " reads past the end of buffer view " + std::to_string(view));
    }
    *start = plan.offset + offset;
    return true;
}

bool readView(GltfWork* work, const Json& object, const char* key, uint64_t fallback,
              uint64_t* view, const std::string& what) {
    uint64_t views = work->views.size();
    if (views == 0 && member(&object, key)) {
        return fail(work, what + " names a buffer view, and the file has none");
    }
    return readIndex(work, object, key, views ? views - 1 : 0, fallback, view, what);
}

bool sparseLayout(GltfWork* work, const Json& sparse, uint64_t elementSize,
                  AccessorLayout* layout) {
    std::string what = layout->name + "'s sparse";
    const Json* indices = member(&sparse, "indices");
    const Json* values = member(&sparse, "values");
    uint64_t indexView, indexOffset, indexType, valueView, valueOffset;
    if (!indices || !values ||
        !readIndex(work, sparse, "count", layout->count, required, &layout->sparseCount, what) ||
        !readView(work, *indices, "bufferView", required, &indexView, what) ||
        !readIndex(work, *indices, "byteOffset", UINT32_MAX, 0, &indexOffset, what) ||
        !readIndex(work, *indices, "componentType", 5125, required, &indexType, what) ||
        !readView(work, *values, "bufferView", required, &valueView, what) ||
        !readIndex(work, *values, "byteOffset", UINT32_MAX, 0, &valueOffset, what)) {
        return fail(work, what + " has no indices or values");
    }
    int indexSize =
        indexType == 5121 || indexType == 5123 || indexType == 5125 ? componentSize(indexType) : 0;
    if (indexSize == 0) {
        return fail(work, what + " indices are not unsigned integers");
    }
    layout->sparseIndexType = (int)indexType;
    uint64_t count = layout->sparseCount;
    return placeInView(work, indexView, indexOffset, count, indexSize, indexSize,
                       &layout->sparseIndices, what + " indices") &&
           placeInView(work, valueView, valueOffset, count, elementSize, elementSize,
                       &layout->sparseValues, what + " values");
}

// A component as glTF means it: normalized integers map onto -1 to 1 or
// 0 to 1, other integers are their own value.
double componentValue(const uint8_t* at, int type, bool normalized) {
    switch (type) {
    case 5120: {
        int8_t v;
        memcpy(&v, at, 1);
        return normalized ? std::fmax(v / 127.0, -1.0) : v;
    }
    case 5121:
        return normalized ? at[0] / 255.0 : at[0];
    case 5122: {
        int16_t v;
        memcpy(&v, at, 2);
        return normalized ? std::fmax(v / 32767.0, -1.0) : v;
    }
    case 5123: {
        uint16_t v;
        memcpy(&v, at, 2);
        return normalized ? v / 65535.0 : v;
    }
    case 5125: {
        uint32_t v;
        memcpy(&v, at, 4);
        return normalized ? v / 4294967295.0 : v;
    }
    default: {
        float v;
        memcpy(&v, at, 4);
        return v;
    }
    }
}

double dequantized(double value, int type, bool normalized) {
    const double ranges[] = {127, 255, 32767, 65535, 0, 4294967295.0};
    if (!normalized || type < 5120 || type > 5125 || ranges[type - 5120] == 0) {
        return value;
    }
    return std::fmax(value / ranges[type - 5120], -1.0);
}

uint64_t sparseIndex(const uint8_t* at, int type) {
    return (uint64_t)componentValue(at, type, false);
}

void putFloat(uint8_t* at, double value) {
    float f = (float)value;
    memcpy(at, &f, 4);
}

// The elements as floats into out, tightly packed.
bool readElements(GltfWork* work, const AccessorLayout& a, uint8_t* out) {
    const uint8_t* bin = work->bin;
    const int size = componentSize(a.componentType), n = a.components;
    for (uint64_t i = 0; i < a.count; i++) {
        for (int c = 0; c < n; c++) {
            const uint8_t* at = bin + a.start + i * a.stride + (uint64_t)c * size;
            putFloat(out + (i * n + c) * 4,
                     a.hasData ? componentValue(at, a.componentType, a.normalized) : 0.0);
        }
    }
    const int indexSize = componentSize(a.sparseIndexType);
    for (uint64_t k = 0; k < a.sparseCount; k++) {
        uint64_t i = sparseIndex(bin + a.sparseIndices + k * indexSize, a.sparseIndexType);
        if (i >= a.count) {
            return fail(work,
                        a.name + "'s sparse index " + std::to_string(i) + " is past its count");
        }
        for (int c = 0; c < n; c++) {
            const uint8_t* at = bin + a.sparseValues + (k * n + c) * size;
            putFloat(out + (i * n + c) * 4, componentValue(at, a.componentType, a.normalized));
        }
    }
    return true;
}

bool planConversion(GltfWork* work, uint64_t index) {
    FloatAccessorPlan plan;
    uint64_t view;
    if (!accessorLayout(work, index, &plan.from) ||
        !addView(work, plan.from.count * plan.from.components * 4, &plan.offset, &view)) {
        return false;
    }
    Json& accessor = work->doc["accessors"][index];
    for (const char* bound : {"min", "max"}) {
        auto values = accessor.find(bound);
        for (size_t i = 0; values != accessor.end() && values->is_array() && i < values->size();
             i++) {
            Json& value = (*values)[i];
            if (value.is_number()) {
                value =
                    dequantized(value.get<double>(), plan.from.componentType, plan.from.normalized);
            }
        }
    }
    for (const char* gone : {"byteOffset", "normalized", "sparse"}) {
        accessor.erase(gone);
    }
    accessor["bufferView"] = view;
    accessor["componentType"] = floatType;
    work->floats.push_back(plan);
    return true;
}

} // namespace

bool planAccessors(GltfWork* work) {
    uint64_t accessors = arraySize(work->doc, "accessors");
    bool ok = true;
    eachAttributeSet(work->doc, [&](Json& attributes) {
        for (auto& attribute : attributes.items()) {
            uint64_t index;
            if (!ok || !convertedAttribute(attribute.key()) ||
                !attribute.value().is_number_unsigned() ||
                (index = attribute.value().get<uint64_t>()) >= accessors) {
                continue; // Assimp refuses a primitive that names no accessor
            }
            if (misread(element(work->doc, "accessors", index))) {
                ok = planConversion(work, index);
            }
        }
    });
    return ok;
}

bool accessorLayout(GltfWork* work, uint64_t index, AccessorLayout* layout) {
    layout->name = "accessor " + std::to_string(index);
    const std::string& what = layout->name;
    const Json* accessor = element(work->doc, "accessors", index);
    if (!accessor || !accessor->is_object()) {
        return fail(work, what + " is not there");
    }
    uint64_t type, view, offset;
    layout->components = componentCount(member(accessor, "type"));
    const Json* normalized = member(accessor, "normalized");
    if (!readIndex(work, *accessor, "componentType", floatType, required, &type, what) ||
        !readIndex(work, *accessor, "count", UINT32_MAX, required, &layout->count, what) ||
        !readView(work, *accessor, "bufferView", noView, &view, what) ||
        !readIndex(work, *accessor, "byteOffset", UINT32_MAX, 0, &offset, what)) {
        return false;
    }
    if (layout->components == 0 || componentSize(type) == 0 ||
        (normalized && !normalized->is_boolean())) {
        return fail(work, what + " is not a vector of numbers an attribute can hold");
    }
    layout->componentType = (int)type;
    layout->normalized = normalized && normalized->get<bool>();
    uint64_t elementSize = (uint64_t)layout->components * componentSize(type);
    layout->hasData = view != noView;
    if (layout->hasData) {
        layout->stride = work->views[view].stride ? work->views[view].stride : elementSize;
        if (!placeInView(work, view, offset, layout->count, layout->stride, elementSize,
                         &layout->start, what)) {
            return false;
        }
    }
    const Json* sparse = member(accessor, "sparse");
    return !sparse || sparseLayout(work, *sparse, elementSize, layout);
}

bool addView(GltfWork* work, uint64_t length, uint64_t* offset, uint64_t* index) {
    if (!placeInBin(work, length, offset)) {
        return false;
    }
    ViewPlan plan;
    plan.offset = *offset;
    plan.length = length;
    *index = work->views.size();
    work->views.push_back(plan);
    work->doc["bufferViews"].push_back(
        {{"buffer", 0}, {"byteOffset", *offset}, {"byteLength", length}});
    return true;
}

bool hasMisreadAttributes(const Json& doc) {
    bool found = false;
    eachAttributeSet(doc, [&](const Json& attributes) {
        for (auto& attribute : attributes.items()) {
            found =
                found ||
                (convertedAttribute(attribute.key()) && attribute.value().is_number_unsigned() &&
                 misread(element(doc, "accessors", attribute.value().get<uint64_t>())));
        }
    });
    return found;
}

bool fillAccessors(GltfWork* work) {
    for (const FloatAccessorPlan& plan : work->floats) {
        uint8_t* out = work->bin + plan.offset;
        if (!readElements(work, plan.from, out)) {
            return false;
        }
        for (uint64_t i = 0; plan.transform && i < plan.from.count; i++) {
            float uv[2];
            memcpy(uv, out + i * 8, 8);
            for (int k = 0; k < 2; k++) {
                putFloat(out + i * 8 + k * 4,
                         plan.matrix[k][0] * uv[0] + plan.matrix[k][1] * uv[1] + plan.matrix[k][2]);
            }
        }
    }
    return true;
}
