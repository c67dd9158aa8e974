// roomwalk-import's command line.
#include "import.h"

#include <cmath>
#include <cstring>

const char* const importHelp =
    "usage: roomwalk-import [OPTIONS] MODEL... OUTDIR\n"
    "\n"
    "Reads models (glTF, OBJ with its .mtl and images, Collada, FBX, 3DS, PLY, STL\n"
    "and more that Assimp reads) and writes one house of them all, in their shared\n"
    "coordinates, to OUTDIR. Walk it with  cd OUTDIR && roomwalk-windowed\n"
    "\n"
    "  --scale F        metres per model unit (default 1; glTF is in metres)\n"
    "  --up y|z         the models' up axis (default y)\n"
    "  --start \"X Y Z PITCH YAW\"\n"
    "                   start with the eye at X Y Z (model units), looking PITCH\n"
    "                   degrees down and YAW right of -z; without it: the first\n"
    "                   model's camera, or in front, eye 1.7 above the lowest point\n"
    "  --force          replace OUTDIR when it exists\n"
    "  --strict         refuse a model that Assimp reads only in part\n"
    "  --max-side N     largest side of a baked image (default 1024)\n"
    "  --max-memory SIZE  memory budget, e.g. 4G (default half the RAM, <= 8G)\n"
    "  --max-read-time S  seconds to read each model (default 60, +1 per MiB)\n"
    "  --help           print this text\n"
    "  --version        print the version, which roomwalk-open keys its cache on\n"
    "\n"
    "Each textured face gets an image of what its texture coordinates show,\n"
    "shared when identical. Lights, transparency, animation, lines and points are\n"
    "left out with a note each; what Assimp reads only in part, with a warning.\n"
    "Exit status 0 when the house was written, 2 on an error: nothing left behind.\n";

namespace {

bool parseNumbers(const char* text, double* values, int count) {
    const char* at = text;
    for (int i = 0; i < count; i++) {
        char* end;
        values[i] = strtod(at, &end);
        if (end == at || !std::isfinite(values[i])) {
            return false;
        }
        at = end;
    }
    while (*at == ' ' || *at == '\t') {
        at++;
    }
    return *at == '\0';
}

// An option that takes a value; false with what is wrong with the value.
bool parseValue(const char* option, const char* value, ImportOptions* options,
                Diagnostic* problem) {
    double side;
    if (strcmp(option, "--scale") == 0) {
        if (parseNumbers(value, &options->scale, 1) && options->scale > 0.0) {
            return true;
        }
        *problem = errorIn("", "--scale needs a number above 0, not %s", value);
    } else if (strcmp(option, "--up") == 0) {
        if (strcmp(value, "y") == 0 || strcmp(value, "z") == 0) {
            options->zUp = value[0] == 'z';
            return true;
        }
        *problem = errorIn("", "--up takes y or z, not %s", value);
    } else if (strcmp(option, "--start") == 0) {
        options->hasStart = parseNumbers(value, options->start, 5);
        if (options->hasStart) {
            return true;
        }
        *problem = errorIn("", "--start needs five numbers \"X Y Z PITCH YAW\", not %s", value);
    } else {
        if (parseNumbers(value, &side, 1) && side >= 1 && side <= 8192 &&
            side == std::floor(side)) {
            options->maxBakeSide = (int)side;
            return true;
        }
        *problem = errorIn("", "--max-side takes a whole number from 1 to 8192, not %s", value);
    }
    return false;
}

bool takesValue(const char* option) {
    for (const char* known : {"--scale", "--up", "--start", "--max-side"}) {
        if (strcmp(option, known) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool parseImportCommand(int argc, char** argv, ImportCommand* command, Diagnostic* problem) {
    std::vector<const char*> operands;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
            command->help = true;
            return true;
        } else if (strcmp(arg, "--version") == 0) {
            command->version = true;
            return true;
        } else if (strcmp(arg, "--force") == 0) {
            command->options.force = true;
        } else if (strcmp(arg, "--strict") == 0) {
            command->options.strict = true;
        } else if (takesValue(arg) && i + 1 < argc) {
            if (!parseValue(arg, argv[++i], &command->options, problem)) {
                return false;
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            *problem = errorIn("", "unknown option %s (try --help)", arg);
            return false;
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.size() < 2) {
        *problem = errorIn("", "usage: roomwalk-import [OPTIONS] MODEL... OUTDIR (try --help)");
        return false;
    }
    command->models.assign(operands.begin(), operands.end() - 1);
    command->target = operands.back();
    while (command->target.size() > 1 && command->target.back() == '/') {
        command->target.pop_back();
    }
    return true;
}
