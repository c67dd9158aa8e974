#include "test_support.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

std::string testNameOf(const char* description) {
    std::string name;
    for (const char* p = description; *p; p++) {
        name += isalnum((unsigned char)*p) ? *p : '_';
    }
    return name;
}

std::string tempDir() {
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/roomwalk-test-XXXXXX";
        if (!mkdtemp(pattern)) {
            ADD_FAILURE() << "cannot make a temporary folder";
            return "/tmp";
        }
        dir = pattern;
    }
    return dir;
}

std::string writeTempFile(const std::string& name, const std::string& contents) {
    std::string path = tempDir() + "/" + name;
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        mkdir(path.substr(0, slash).c_str(), 0755);
    }
    FILE* file = fopen(path.c_str(), "wb");
    if (!file) {
        ADD_FAILURE() << "cannot write " << path;
        return path;
    }
    fwrite(contents.data(), 1, contents.size(), file);
    fclose(file);
    return path;
}

ToolRun runTool(int (*toolMain)(int, char**), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = toolMain((int)args.size(), argv.data());
    ToolRun run = {status, "", ""};
    run.out = testing::internal::GetCapturedStdout();
    run.err = testing::internal::GetCapturedStderr();
    return run;
}

std::string readWholeFile(const std::string& path) {
    std::string out;
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) {
        return out;
    }
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        out.append(chunk, got);
    }
    fclose(file);
    return out;
}
