// Finding the image files a model names. Models travel: the names in them
// were written on the modeller's machine, often as full Windows paths, in a
// letter case that only a case-blind file system forgave, or pointing at a
// folder the archive was unpacked differently. Viewers find such images, so
// the importer does too, within bounds a hostile folder cannot stretch.
#include "files.h"
#include "model.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// The search below the model's folder: deep enough for textures/wood/ and
// the like, small enough that a model put in a home folder stays quick.
const int searchDepth = 4;
const int searchEntries = 20000;

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = (char)std::tolower((unsigned char)c);
    }
    return text;
}

// The name with forward slashes and without a drive letter (C:/ or e:\).
std::string portableName(const std::string& name) {
    std::string portable = name;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    if (portable.size() >= 2 && std::isalpha((unsigned char)portable[0]) && portable[1] == ':') {
        portable = portable.substr(2);
    }
    return portable;
}

// The file named `wanted` in any letter case, in folder or the folders
// below it, breadth first so the nearest wins; names are sorted in each
// folder so that the same tree gives the same answer. Symbolic links are
// not followed: a link out of the model's folder would widen the search to
// the whole machine.
std::string searchBelow(const std::string& folder, const std::string& wanted) {
    std::vector<std::pair<std::string, int>> queue = {{folder, 0}};
    int entries = 0;
    for (size_t next = 0; next < queue.size(); next++) {
        const std::string dirPath = queue[next].first;
        const int depth = queue[next].second;
        DIR* dir = opendir(dirPath.empty() ? "." : dirPath.c_str());
        if (!dir) {
            continue;
        }
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                names.push_back(entry->d_name);
            }
            if (++entries > searchEntries) {
                break;
            }
        }
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            std::string path = dirPath + name;
            struct stat info;
            if (lstat(path.c_str(), &info) != 0) {
                continue;
            }
            if (S_ISREG(info.st_mode) && lowerCase(name) == wanted) {
                return path;
            }
            if (S_ISDIR(info.st_mode) && depth < searchDepth) {
                queue.push_back({path + "/", depth + 1});
            }
        }
        if (entries > searchEntries) {
            break;
        }
    }
    return std::string();
}

// The relative path from folder, each name in it matched in any letter
// case: ..\LWO\LWo2\earth.jpg written on Windows for LWO/LWO2/Earth.jpg.
std::string caseBlindPath(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    size_t from = 0;
    while (from <= relative.size()) {
        size_t slash = relative.find('/', from);
        std::string part = relative.substr(from, slash == std::string::npos ? slash : slash - from);
        from = slash == std::string::npos ? relative.size() + 1 : slash + 1;
        if (part.empty() || part == "." || part == "..") {
            path += part.empty() || part == "." ? "" : "../";
            continue;
        }
        std::string match;
        DIR* dir = opendir(path.empty() ? "." : path.c_str());
        for (dirent* entry; dir && match.empty() && (entry = readdir(dir));) {
            if (lowerCase(entry->d_name) == lowerCase(part)) {
                match = entry->d_name;
            }
        }
        if (dir) {
            closedir(dir);
        }
        if (match.empty()) {
            return std::string();
        }
        path += match + (from <= relative.size() ? "/" : "");
    }
    return plainFileSize(path) >= 0 ? path : std::string();
}

} // namespace

std::string findImage(const char* modelPath, const std::string& name, std::string* where) {
    // The prefix of every path tried.
    const std::string folder = folderPrefixOf(modelPath);
    const std::string shownFolder = folder.empty() ? "./" : folder;
    if (name.empty()) {
        *where = "the model names no file";
        return std::string();
    }
    // As written: an absolute path, or a path from the model's folder, then
    // the same with Windows' separators in any letter case.
    std::string written = name[0] == '/' ? name : folder + name;
    if (plainFileSize(written) >= 0) {
        return written;
    }
    // Without the drive letter and the leading folders, one at a time:
    // C:\Users\bob\house\maps\wood.png finds maps/wood.png beside the model.
    std::string portable = portableName(name);
    if (portable[0] != '/') {
        std::string found = caseBlindPath(folder, portable);
        if (!found.empty()) {
            return found;
        }
    }
    for (size_t from = 0; from != std::string::npos;) {
        while (from < portable.size() && portable[from] == '/') {
            from++;
        }
        std::string tail = portable.substr(from);
        if (!tail.empty() && tail.compare(0, 3, "../") != 0 && plainFileSize(folder + tail) >= 0) {
            return folder + tail;
        }
        from = portable.find('/', from);
    }
    size_t slash = portable.find_last_of('/');
    std::string base = slash == std::string::npos ? portable : portable.substr(slash + 1);
    std::string found = base.empty() ? std::string() : searchBelow(folder, lowerCase(base));
    if (found.empty()) {
        *where = "looked for " + written + ", and for " + base + " in any letter case in " +
                 shownFolder + " and the folders below it";
    }
    return found;
}
