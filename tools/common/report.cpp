#include "report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

const char* tool = "roomwalk";

const char* severityName(Severity severity) {
    switch (severity) {
    case Severity::Error:
        return "error";
    case Severity::Warning:
        return "warning";
    default:
        return "note";
    }
}

std::string formatted(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::string text(length > 0 ? (size_t)length : 0, '\0');
    if (length > 0) {
        vsnprintf(&text[0], text.size() + 1, format, args);
    }
    return text;
}

} // namespace

void setToolName(const char* name) {
    tool = name;
}

Diagnostic diagnosticAt(Severity severity, const std::string& file, int line, const char* format,
                        ...) {
    va_list args;
    va_start(args, format);
    Diagnostic diagnostic = {severity, file, line, formatted(format, args)};
    va_end(args);
    return diagnostic;
}

Diagnostic errorIn(const std::string& file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    Diagnostic diagnostic = {Severity::Error, file, 0, formatted(format, args)};
    va_end(args);
    return diagnostic;
}

void printDiagnostic(const Diagnostic& diagnostic) {
    std::string place;
    if (!diagnostic.file.empty()) {
        place = diagnostic.file;
        if (diagnostic.line > 0) {
            place += ":" + std::to_string(diagnostic.line);
        }
        place += ": ";
    }
    fprintf(stderr, "%s: %s%s: %s\n", tool, place.c_str(), severityName(diagnostic.severity),
            diagnostic.text.c_str());
}

void report(Severity severity, const std::string& file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    printDiagnostic({severity, file, line, formatted(format, args)});
    va_end(args);
}

Diagnostic unexpectedArgument(const char* argument) {
    return errorIn("", "unexpected argument %s (try --help)", argument);
}

std::string systemError(int error) {
    return strerror(error);
}
