// The cache of imported houses under the user's cache folder: where it is,
// the key of a house, and keeping it within its size.
#include "open.h"

#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <nettle/sha2.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const stampName = ".walked";
// An import folder this old belongs to a roomwalk-open that was killed.
const int64_t staleImportNanos = 24LL * 3600 * 1000000000;

// Each field with its length first, so that no two different lists of
// fields hash alike ("ab" "c" against "a" "bc").
void hashField(sha256_ctx* hash, const void* data, uint64_t size) {
    uint8_t length[8];
    for (int i = 0; i < 8; i++) {
        length[i] = (uint8_t)(size >> (8 * i));
    }
    sha256_update(hash, sizeof length, length);
    sha256_update(hash, size, (const uint8_t*)data);
}

void hashText(sha256_ctx* hash, const std::string& text) {
    hashField(hash, text.data(), text.size());
}

bool hashFile(sha256_ctx* hash, const std::string& path, Problem* problem) {
    FILE* file = fopen(path.c_str(), "rb");
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0) {
        *problem = {path, strerror(errno)};
        if (file) {
            fclose(file);
        }
        return false;
    }
    // The size, then the bytes: the same length-first rule as hashField.
    uint8_t size[8];
    for (int i = 0; i < 8; i++) {
        size[i] = (uint8_t)((uint64_t)info.st_size >> (8 * i));
    }
    sha256_update(hash, sizeof size, size);
    static uint8_t buffer[1 << 16];
    size_t got;
    uint64_t total = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) {
        sha256_update(hash, got, buffer);
        total += got;
    }
    bool whole = !ferror(file) && total == (uint64_t)info.st_size;
    fclose(file);
    if (!whole) {
        *problem = {path, "changed or could not be read while it was read"};
    }
    return whole;
}

int64_t nanosOf(const timespec& time) {
    return (int64_t)time.tv_sec * 1000000000 + time.tv_nsec;
}

uint64_t treeBytes;

int addBytes(const char*, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F) {
        treeBytes += (uint64_t)info->st_size;
    }
    return 0;
}

int64_t nowNanos() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanosOf(now);
}

} // namespace

bool parseSize(const char* text, uint64_t* bytes) {
    char* end;
    errno = 0;
    unsigned long long value = strtoull(text, &end, 10);
    if (end == text || errno != 0 || text[0] == '-') {
        return false;
    }
    int shift = 0;
    if (*end == 'K' || *end == 'M' || *end == 'G') {
        shift = *end == 'K' ? 10 : (*end == 'M' ? 20 : 30);
        end++;
    }
    if (*end != '\0' || value > (UINT64_MAX >> shift)) {
        return false;
    }
    *bytes = (uint64_t)value << shift;
    return true;
}

bool findCache(Cache* cache, Problem* problem) {
    // The XDG base directory rules: a relative XDG_CACHE_HOME is to be
    // ignored.
    const char* xdg = getenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    if (xdg && xdg[0] == '/') {
        cache->folder = std::string(xdg) + "/roomwalk";
    } else if (home && home[0] == '/') {
        cache->folder = std::string(home) + "/.cache/roomwalk";
    } else {
        *problem = {"", "no cache folder: neither XDG_CACHE_HOME nor HOME is set"};
        return false;
    }
    const char* size = getenv("ROOMWALK_CACHE_SIZE");
    cache->maxBytes = defaultCacheBytes;
    if (size && !parseSize(size, &cache->maxBytes)) {
        *problem = {"", std::string("ROOMWALK_CACHE_SIZE must be a size such as 500M or 2G, not ") +
                            size};
        return false;
    }
    return true;
}

bool cacheKey(const std::vector<std::string>& models, const std::string& importerVersion,
              const std::vector<std::string>& importOptions, std::string* key, Problem* problem) {
    sha256_ctx hash;
    sha256_init(&hash);
    hashText(&hash, "roomwalk-open cache 1");
    hashText(&hash, importerVersion);
    for (const std::string& option : importOptions) {
        hashText(&hash, option);
    }
    hashText(&hash, "--");
    for (const std::string& model : models) {
        size_t slash = model.find_last_of('/');
        hashText(&hash, slash == std::string::npos ? model : model.substr(slash + 1));
        if (!hashFile(&hash, model, problem)) {
            return false;
        }
    }
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&hash, sizeof digest, digest);
    key->clear();
    for (uint8_t byte : digest) {
        const char* hex = "0123456789abcdef";
        key->push_back(hex[byte >> 4]);
        key->push_back(hex[byte & 15]);
    }
    return true;
}

std::vector<CachedHouse> listCache(const Cache& cache) {
    std::vector<CachedHouse> houses;
    DIR* dir = opendir(cache.folder.c_str());
    if (!dir) {
        return houses;
    }
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name, path = cache.folder + "/" + name;
        struct stat info, stamp;
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            continue;
        }
        if (name[0] == '.') {
            // An import in progress (the importer's folder beside its
            // target), unless it was killed long ago.
            if (name.find(".import-") != std::string::npos &&
                nowNanos() - nanosOf(info.st_mtim) > staleImportNanos) {
                removeTree(path);
            }
            continue;
        }
        treeBytes = 0;
        nftw(path.c_str(), addBytes, 16, FTW_PHYS);
        bool stamped = stat((path + "/" + stampName).c_str(), &stamp) == 0;
        houses.push_back({name, treeBytes, nanosOf(stamped ? stamp.st_mtim : info.st_mtim)});
    }
    closedir(dir);
    return houses;
}

std::vector<std::string> housesToEvict(std::vector<CachedHouse> houses, uint64_t maxBytes,
                                       const std::string& keep) {
    std::sort(houses.begin(), houses.end(), [](const CachedHouse& a, const CachedHouse& b) {
        return a.walkedNanos < b.walkedNanos;
    });
    uint64_t total = 0;
    for (const CachedHouse& house : houses) {
        total += house.bytes;
    }
    std::vector<std::string> evicted;
    for (const CachedHouse& house : houses) {
        if (total <= maxBytes) {
            break;
        }
        if (house.name != keep) {
            evicted.push_back(house.name);
            total -= house.bytes;
        }
    }
    return evicted;
}

void markWalkedAndEvict(const Cache& cache, const std::string& key) {
    std::vector<CachedHouse> houses = listCache(cache);
    // File times may come from a clock that ticks in milliseconds: a walk
    // right after another must still count as the later one.
    int64_t walked = nowNanos();
    for (const CachedHouse& house : houses) {
        walked = std::max(walked, house.walkedNanos + 1);
    }
    std::string stamp = cache.folder + "/" + key + "/" + stampName;
    int fd = open(stamp.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        timespec times[2] = {{walked / 1000000000, walked % 1000000000},
                             {walked / 1000000000, walked % 1000000000}};
        futimens(fd, times);
        close(fd);
    }
    for (CachedHouse& house : houses) {
        if (house.name == key) {
            house.walkedNanos = walked;
        }
    }
    for (const std::string& name : housesToEvict(houses, cache.maxBytes, key)) {
        removeTree(cache.folder + "/" + name);
    }
}
