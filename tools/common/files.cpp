#include "files.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

} // namespace

bool pathExists(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

void removeTree(const std::string& path) {
    nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderPrefixOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string inFolder(const std::string& folder, const std::string& name) {
    if (folder == ".") {
        return name;
    }
    return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string absolutePath(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) {
        return resolved;
    }
    if (realpath(folderOf(path).c_str(), resolved)) {
        return inFolder(resolved, baseNameOf(path));
    }
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    return getcwd(resolved, sizeof resolved) ? std::string(resolved) + "/" + path : path;
}

bool makeFolderBeside(const std::string& target, const char* work, std::string* folder,
                      Diagnostic* problem) {
    std::string pattern =
        inFolder(folderOf(target), "." + baseNameOf(target) + "." + work + "-XXXXXX");
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) {
        *problem =
            errorIn(target, "cannot make a folder beside it: %s", systemError(errno).c_str());
        return false;
    }
    *folder = name.data();
    return true;
}

bool makeTemporaryFolder(const char* work, std::string* folder, Diagnostic* problem) {
    const char* tmp = getenv("TMPDIR");
    *folder =
        absolutePath(std::string(tmp && *tmp ? tmp : "/tmp") + "/roomwalk-" + work + "-XXXXXX");
    if (!mkdtemp(&(*folder)[0])) {
        *problem = cannotWrite(*folder, errno);
        return false;
    }
    return true;
}

std::string targetOfFolderBeside(const std::string& folder) {
    size_t slash = folder.find_last_of('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    // "." + base + "." + work + "-XXXXXX": the work names no dot, the base may.
    size_t dash = folder.find_last_of('-');
    if (dash == std::string::npos || dash < start || folder.size() - dash != 7 ||
        folder[start] != '.') {
        return "";
    }
    size_t dot = folder.find_last_of('.', dash);
    if (dot <= start + 1) {
        return "";
    }
    return folder.substr(0, start) + folder.substr(start + 1, dot - start - 1);
}

std::string asideOf(const std::string& folder) {
    return folder + ".old";
}

int64_t plainFileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? (int64_t)info.st_size : -1;
}

bool readFileStart(const std::string& path, uint64_t length, std::vector<uint8_t>* bytes) {
    int64_t size = plainFileSize(path);
    if (size < 0 || (uint64_t)size < length) {
        return false;
    }
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return false;
    }
    bytes->resize(length);
    bool read = length == 0 || fread(bytes->data(), 1, length, file) == length;
    fclose(file);
    return read;
}

Diagnostic cannotWrite(const std::string& path, int error) {
    return errorIn(path, "cannot write: %s", systemError(error).c_str());
}

bool makeFolder(const std::string& path, bool mayExist, Diagnostic* problem) {
    if (mkdir(path.c_str(), 0777) != 0 && !(mayExist && errno == EEXIST)) {
        *problem = errorIn(path, "cannot create: %s", systemError(errno).c_str());
        return false;
    }
    return true;
}

bool refuseToReplace(const std::string& path, bool force, Diagnostic* problem) {
    if (force || !pathExists(path)) {
        return false;
    }
    *problem = errorIn(path, "exists; add --force to replace it");
    return true;
}

bool writeWholeFile(const std::string& path, const void* bytes, size_t size, Diagnostic* problem) {
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        *problem = cannotWrite(path, errno);
        return false;
    }
    int error = fwrite(bytes, 1, size, file) == size ? 0 : (errno ? errno : EIO);
    if (fclose(file) != 0 && !error) {
        error = errno;
    }
    if (error) {
        *problem = cannotWrite(path, error);
    }
    return error == 0;
}
