// roomwalk-import's command line.
#include "import.h"
#include "watch.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Turns argv into an ImportCommand, or into one message about the first argument found wrong, and
// builds the help text from the defaults the options start with. parseImportCommand walks the
// arguments once: bare flags are set there, while an option with a value passes takesValue and
// goes to parseValue, which hands the --max- ones on to budgetOption. What is left over names the
// models and, in last place, the target. No file is opened here and no path is looked up.
const char* const helpBefore =
    "usage: roomwalk-import [OPTIONS] MODEL... OUTDIR\n"
    "\n"
    "Reads models (glTF, OBJ, Collada, FBX, 3DS, PLY, STL, IFC, .sh3d homes,\n"
    "whatever Assimp reads) into one house: cd OUTDIR && roomwalk-windowed\n"
    "\n"
    "  --units m|cm|mm|in|ft  the models' unit (default: the file's, else by size)\n"
    "  --scale F        metres per model unit, over any unit\n"
    "  --up y|z         the models' up axis (default y)\n"
    "  --start \"X Y Z PITCH YAW\"  eye at X Y Z (model units), PITCH down, YAW right\n"
    "                   of -z (default: the first model's camera, or in front)\n"
    "  --viewpoint NAME, --all-levels  .sh3d: start there; draw hidden levels\n"
    "  --force          replace OUTDIR when it exists\n"
    "  --strict         refuse a model read in part or missing images or .mtl\n"
    "  --keep-glass     draw glass opaque (default: left out, with a note)\n";

// The budgets' defaults are the options' own and the watch's.
const char* const helpBudgets =
    "  --max-side N     largest side of a baked image (default %d)\n"
    "  --max-images N   baked images in the house (default %lld)\n"
    "  --max-texels N   millions of texels in them all (default %g)\n"
    "  --max-surfaces N surfaces in the house, 0 for no limit (default %lld)\n"
    "  --max-memory SIZE  memory budget, e.g. 4G (default half the RAM, <= %lldG)\n"
    "  --max-read-time S  seconds to read each model (default %g, +%g per MiB)\n";

const char* const helpAfter =
    "  --help, --version  print this text, or the version\n"
    "\n"
    "Lights, animation, lines and points are left out with a note. Exit status\n"
    "2 on an error in any model: nothing is left. More in roomwalk-import(1).\n";

} // namespace

std::string importHelp() {
    const ImportOptions defaults;
    char budgets[1024];
    // Only this middle part goes through snprintf, so a line added to helpBudgets needs its
    // argument at the same place in this list; text past 1023 characters would be cut. Texels are
    // divided by 1e6 because --max-texels counts in millions, and the shift by 30 turns bytes into
    // whole gigabytes.
    snprintf(budgets, sizeof budgets, helpBudgets, defaults.maxBakeSide,
             (long long)defaults.maxImages, (double)defaults.maxTexels / 1e6,
             (long long)defaults.maxSurfaces, (long long)(mostDefaultMemory >> 30), baseReadSeconds,
             readSecondsPerMebibyte);
    return std::string(helpBefore) + budgets + helpAfter;
}

namespace {

// Reads exactly count finite numbers. strtod skips leading white space, so "1 2 3 4 5" fills five
// values; with four the fifth call moves nowhere, and a sixth number fails the test for the end of
// the text. Overflow comes back infinite and is refused, as nan is. On false, some values may
// already be overwritten.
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

// An option's whole number from low to high, or false with a message.
bool wholeNumber(const char* option, const char* text, double low, double high, double* value,
                 Diagnostic* problem) {
    // Text that is no number ends the test before *value is read. Going through a double lets 1e3
    // pass as 1000, while 2.5 fails against its floor.
    if (!parseNumbers(text, value, 1) || *value < low || *value > high ||
        *value != std::floor(*value)) {
        *problem = errorIn("", "%s takes a whole number from %.0f to %.0f, not %s", option, low,
                           high, text);
        return false;
    }
    return true;
}

// The --max- options, the house's budgets; false with what is wrong.
bool budgetOption(const char* option, const char* text, ImportOptions* options,
                  Diagnostic* problem) {
    double value;
    if (strcmp(option, "--max-texels") == 0) {
        if (!parseNumbers(text, &value, 1) || value < 0 || value > 1e6) {
            *problem = errorIn("", "--max-texels takes millions from 0 to 1000000, not %s", text);
            return false;
        }
        // Fractions of a million are allowed here, unlike in the other budgets: 2.5 becomes
        // 2500000. The top of the range gives 1e12, which needs the 64-bit type.
        options->maxTexels = (int64_t)(value * 1e6);
        return true;
    }
    bool side = strcmp(option, "--max-side") == 0;
    // A side runs from 1 to 8192, the two counts from 0 to 1e9; the range is settled before the
    // casts below.
    if (!wholeNumber(option, text, side ? 1 : 0, side ? 8192 : 1e9, &value, problem)) {
        return false;
    }
    if (side) {
        options->maxBakeSide = (int)value;
    } else if (strcmp(option, "--max-images") == 0) {
        options->maxImages = (int64_t)value;
    } else {
        // Only --max-surfaces gets this far, given the names in takesValue. A new --max- option
        // needs its own branch above, or it would set this field.
        options->maxSurfaces = (int64_t)value;
    }
    return true;
}

// An option that takes a value; false with what is wrong with the value.
bool parseValue(const char* option, const char* value, ImportOptions* options,
                Diagnostic* problem) {
    if (strncmp(option, "--max-", 6) == 0) {
        return budgetOption(option, value, options, problem);
    } else if (strcmp(option, "--scale") == 0) {
        // The scale is compared only once it has been parsed, so hasScale is true just for a
        // finite number above 0.
        options->hasScale = parseNumbers(value, &options->scale, 1) && options->scale > 0.0;
        if (options->hasScale) {
            return true;
        }
        *problem = errorIn("", "--scale needs a number above 0, not %s", value);
    } else if (strcmp(option, "--units") == 0) {
        options->units = unitNamed(value);
        if (options->units) {
            return true;
        }
        *problem = errorIn("", "--units takes m, cm, mm, in or ft, not %s", value);
    } else if (strcmp(option, "--viewpoint") == 0) {
        // Any text is taken here; readModelOrHome later refuses a viewpoint for a model that is
        // not a .sh3d home.
        options->viewpoint = value;
        return true;
    } else if (strcmp(option, "--up") == 0) {
        if (strcmp(value, "y") == 0 || strcmp(value, "z") == 0) {
            options->zUp = value[0] == 'z';
            return true;
        }
        *problem = errorIn("", "--up takes y or z, not %s", value);
    } else {
        // Left for --start, the last name takesValue knows; another option added there without a
        // branch here would be read as five numbers.
        options->hasStart = parseNumbers(value, options->start, 5);
        if (options->hasStart) {
            return true;
        }
        *problem = errorIn("", "--start needs five numbers \"X Y Z PITCH YAW\", not %s", value);
    }
    return false;
}

// Has to name every option parseValue handles: one missing here never gets its value and ends as
// an unknown option.
bool takesValue(const char* option) {
    for (const char* known : {"--scale", "--units", "--up", "--start", "--viewpoint", "--max-side",
                              "--max-images", "--max-texels", "--max-surfaces"}) {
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
            // Returns at once, so later arguments go unread and no model or target is needed.
            command->help = true;
            return true;
        } else if (strcmp(arg, "--version") == 0) {
            command->version = true;
            return true;
        } else if (strcmp(arg, "--force") == 0) {
            command->options.force = true;
        } else if (strcmp(arg, "--strict") == 0) {
            command->options.strict = true;
        } else if (strcmp(arg, "--keep-glass") == 0) {
            command->options.keepGlass = true;
        } else if (strcmp(arg, "--all-levels") == 0) {
            command->options.allLevels = true;
        } else if (takesValue(arg) && i + 1 < argc) {
            // The next argument is the value even when it begins with a dash, which lets --start
            // take "-1 0 2 0 90".
            if (!parseValue(arg, argv[++i], &command->options, problem)) {
                return false;
            }
        } else if (arg[0] == '-' && arg[1] != '\0') {
            *problem = errorIn("", "unknown option %s (try --help)", arg);
            return false;
        } else {
            // A lone "-" also lands here, as an operand.
            operands.push_back(arg);
        }
    }
    // Two operands at least keep the model list from being empty; readModels divides by its size.
    if (operands.size() < 2) {
        *problem = errorIn("", "usage: roomwalk-import [OPTIONS] MODEL... OUTDIR (try --help)");
        return false;
    }
    command->models.assign(operands.begin(), operands.end() - 1);
    command->target = operands.back();
    // "out//" becomes "out", but "/" alone keeps its one character.
    while (command->target.size() > 1 && command->target.back() == '/') {
        command->target.pop_back();
    }
    return true;
}
