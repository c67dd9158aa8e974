// Assimp reads what prepareModel made through its own file-system
// interface: the files made in memory first, the disk for everything else,
// so that a rewritten model still finds the buffers and images beside it.
#include "prepare_model.h"

#include <assimp/DefaultIOSystem.h>
#include <assimp/MemoryIOWrapper.h>
#include <cstring>

namespace {

class OverlayFileSystem : public Assimp::DefaultIOSystem {
  public:
    explicit OverlayFileSystem(const std::vector<MemoryFile>* files) : files(files) {}

    bool Exists(const char* path) const override {
        return find(path) || Assimp::DefaultIOSystem::Exists(path);
    }

    // DefaultIOSystem::Close deletes the stream, which leaves the bytes
    // alone: they belong to the prepared model.
    Assimp::IOStream* Open(const char* path, const char* mode) override {
        const MemoryFile* file = find(path);
        if (!file) {
            return Assimp::DefaultIOSystem::Open(path, mode);
        }
        if (!mode || strchr(mode, 'w') || strchr(mode, 'a')) {
            return nullptr;
        }
        return new Assimp::MemoryIOStream(file->bytes.data(), file->bytes.size());
    }

  private:
    const MemoryFile* find(const char* path) const {
        for (const MemoryFile& file : *files) {
            if (path && file.path == path) {
                return &file;
            }
        }
        return nullptr;
    }

    const std::vector<MemoryFile>* files;
};

} // namespace

Assimp::IOSystem* newOverlayFileSystem(const std::vector<MemoryFile>* files) {
    return new OverlayFileSystem(files);
}
