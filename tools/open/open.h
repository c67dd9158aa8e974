// roomwalk-open: walks what a file manager hands over. A house folder, or
// its map_info/house.txt, is walked as it is; models are imported once into
// the user's cache, under a key made of their contents, and walked from
// there. The walker is exec'd, so its exit status is roomwalk-open's.
#pragma once

#include "command_line.h"

#include <cstdint>
#include <string>
#include <vector>

// What went wrong, for the command to show: the file it is about (empty
// when none) and the text.
struct Problem {
    std::string file;
    std::string text;
};

// The command line. It takes no --force: the house is the cache's to
// replace.
struct OpenArgs : CommandArgs {
    bool fullScreen = false;
    bool reimport = false;
};

// What to walk: one house as it is, or models to import together.
struct OpenPlan {
    std::string house; // absolute; empty when models are to be imported
    std::vector<std::string> models;
};

// Sorts the files named on the command line; false with the problem.
bool planOpen(const std::vector<std::string>& files, OpenPlan* plan, Problem* problem);

// The cache of imported houses: one folder per key, each a house with a
// stamp file whose time says when it was last walked.
const uint64_t defaultCacheBytes = 2ull << 30;
struct Cache {
    std::string folder;
    uint64_t maxBytes = defaultCacheBytes;
};
// $XDG_CACHE_HOME/roomwalk, else ~/.cache/roomwalk; ROOMWALK_CACHE_SIZE
// overrides the size. False with the problem.
bool findCache(Cache* cache, Problem* problem);
// A size in bytes, or with a suffix K, M or G (powers of 1024).
bool parseSize(const char* text, uint64_t* bytes);
// SHA-256, in hex, of every model's name and bytes, the importer's version
// and the options passed to it. False with the problem when a model cannot
// be read.
bool cacheKey(const std::vector<std::string>& models, const std::string& importerVersion,
              const std::vector<std::string>& importOptions, std::string* key, Problem* problem);

struct CachedHouse {
    std::string name; // the key
    uint64_t bytes;
    int64_t walkedNanos; // when it was last walked, or imported
};
std::vector<CachedHouse> listCache(const Cache& cache);
// Least recently walked first, until the rest fit; never `keep`, which may
// then be the one house left over the size.
std::vector<std::string> housesToEvict(std::vector<CachedHouse> houses, uint64_t maxBytes,
                                       const std::string& keep);
// Stamps the house as walked now, after every other house in the cache,
// then removes what housesToEvict names.
void markWalkedAndEvict(const Cache& cache, const std::string& key);

// The program beside roomwalk-open's own executable (so a build folder
// works as installed), else on PATH; empty when there is none.
std::string findProgram(const char* name);
// The first line that PROGRAM --version prints; false when it fails.
bool programVersion(const std::string& program, std::string* version);

// Started from a file manager: no terminal for messages, but a desktop to
// show them on.
bool onDesktop();
// How the desktop shows an import and its end. Each returns quietly when
// nothing could be shown: the message went to the standard error stream too.
struct DesktopNote {
    std::string id; // of the notification on screen, to replace it
};
void showImporting(DesktopNote* note, const std::string& names);
void showImported(DesktopNote* note, const std::string& names);
void showFailure(DesktopNote* note, const std::string& title, const std::string& body);

// Runs the importer into OUTDIR. On a terminal its output and progress bar
// pass through; on a desktop its messages are kept for a notification and
// an import that takes over a second shows that it is working. A signal
// that stops roomwalk-open stops the importer first. Returns its exit
// status; `messages` gets what it printed on a desktop.
int runImporter(const std::string& importer, const std::vector<std::string>& args,
                const std::string& names, DesktopNote* note, std::string* messages);

// The whole program: the walker's exit status, or 2 on an error.
int runOpen(int argc, char** argv);
