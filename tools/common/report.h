// How every companion program speaks: one line per message on the standard
// error stream, in the form compilers use, so that editors and CI logs can
// jump to the place:
//   roomwalk-TOOL: FILE:LINE: error|warning|note: text
// The line is left out where there is none, and the file too when the
// message is about the run as a whole.
#pragma once

#include <string>

enum class Severity { Error, Warning, Note };

// What went wrong, or is worth saying, and where. The tools' modules return
// these; the program's command-line file prints them.
struct Diagnostic {
    Severity severity = Severity::Error;
    std::string file; // empty: about the run, not a file
    int line = 0;     // 0: the file as a whole
    std::string text;
};

// The program that starts every line; each tool sets it when it starts.
void setToolName(const char* name);

Diagnostic diagnosticAt(Severity severity, const std::string& file, int line, const char* format,
                        ...) __attribute__((format(printf, 4, 5)));
// The most common kind: an error about a whole file, or about the run when
// file is empty.
Diagnostic errorIn(const std::string& file, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

void printDiagnostic(const Diagnostic& diagnostic);
// diagnosticAt and printDiagnostic in one.
void report(Severity severity, const std::string& file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A word of the command line that the tool does not take.
Diagnostic unexpectedArgument(const char* argument);

// The system's words for an errno value, taken where the failure happened:
// by the time a message is printed errno may describe something else.
std::string systemError(int error);
