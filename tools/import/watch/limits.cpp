// The two budgets of the watched import and how they are written.
#include "watch.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the budget options' text into bytes and seconds, writes byte counts back out for messages,
// and works out the defaults used when an option is absent. The parsers write their result only on
// success.
const int64_t mebibyte = 1024 * 1024;

} // namespace

bool parseSize(const char* text, int64_t* bytes) {
    char* end;
    double number = strtod(text, &end);
    // Written as a negation so that NaN is refused too.
    if (end == text || !(number > 0.0) || !std::isfinite(number)) {
        return false;
    }
    const char* const units = "KMGT";
    const char* unit = *end ? strchr(units, toupper((unsigned char)*end)) : nullptr;
    // The unit is required: a bare "512" is refused, while "512m" passes.
    if (!unit || *unit == '\0') {
        return false;
    }
    end++;
    if (strcmp(end, "") != 0 && strcmp(end, "B") != 0 && strcmp(end, "iB") != 0) {
        return false;
    }
    // K is at index 0, hence the + 1: "1.5G" gives 1.5 * 1024^3 = 1610612736.
    double scaled = number * std::pow(1024.0, (double)(unit - units + 1));
    // Keeps the cast below within int64_t, which ends near 9.2e18.
    if (scaled > 1e18) {
        return false;
    }
    *bytes = (int64_t)scaled;
    return true;
}

bool parseSeconds(const char* text, double* seconds) {
    char* end;
    double number = strtod(text, &end);
    if (end == text || !(number > 0.0) || number > 1e9 ||
        (strcmp(end, "") != 0 && strcmp(end, "s") != 0)) {
        return false;
    }
    *seconds = number;
    return true;
}

std::string describeSize(int64_t bytes) {
    const char* const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024) {
        return std::to_string(bytes) + " bytes";
    }
    double value = (double)bytes / 1024.0;
    int unit = 0;
    // 1023.96 KiB would print as "1024.0 KiB".
    while (value >= 1023.95 && unit < 5) {
        value /= 1024.0;
        unit++;
    }
    char text[32];
    // 1536 gives "1.5 KiB", 2048 gives "2 KiB".
    snprintf(text, sizeof text, value == std::floor(value) ? "%.0f %s" : "%.1f %s", value,
             units[unit]);
    return text;
}

int64_t defaultMemoryBudget() {
    const int64_t most = mostDefaultMemory;
    FILE* info = fopen("/proc/meminfo", "r");
    long long kibibytes = 0;
    if (info) {
        char line[256];
        while (fgets(line, sizeof line, info)) {
            if (sscanf(line, "MemTotal: %lld kB", &kibibytes) == 1) {
                break;
            }
        }
        fclose(info);
    }
    int64_t half = (int64_t)kibibytes * 1024 / 2;
    // When MemTotal could not be read, half is 0 and the cap itself is the budget.
    return half > 0 && half < most ? half : most;
}

double defaultReadSeconds(int64_t modelBytes) {
    // The integer division drops a part MiB: 10.5 MiB gives 60 + 10 = 70 seconds.
    return baseReadSeconds + (double)(modelBytes / mebibyte) * readSecondsPerMebibyte;
}
