#include "test_support.h"

#include "app/state.h"
#include "platform/fake_platform.h"

#include <GL/glut.h>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

void resetState() {
    viewPosX = 0.0f;
    viewPosY = -5.5f;
    viewPosZ = 0.0f;
    pitch = 0.0f;
    yaw = 0.0f;
    anchorX = 50;
    anchorY = 50;
    lastTicks = 0.0f;
    cullFaces = 1;
    wireframe = 0;
    lampMode = 0;
    light0On = 0;
    light1On = 1;
    light2On = 1;
    light3On = 1;
    smoothShading = 1;
    const float ambient[4] = {0.6f, 0.6f, 0.6f, 1.0f};
    memcpy(ambientLight, ambient, sizeof ambient);
    theMap = nullptr;
    textureIds = nullptr;
    fakeReset();
}

std::string testNameOf(const char* description) {
    std::string name;
    for (const char* p = description; *p; p++) {
        name += isalnum((unsigned char)*p) ? *p : '_';
    }
    return name;
}

void setLightSwitches(int lamp, const int switches[4]) {
    lampMode = lamp;
    light0On = switches[0];
    light1On = switches[1];
    light2On = switches[2];
    light3On = switches[3];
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

void ensureGlWindow(int width, int height) {
    static int window = 0;
    if (window == 0) {
        int argc = 1;
        char name[] = "roomwalk-test";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        // Clear of the programs' windows and pointer anchors, so that GL tests
        // can run beside the end-to-end ones on the same display.
        glutInitWindowPosition(800, 640);
        glutInitWindowSize(width, height);
        window = glutCreateWindow("roomwalk-test");
    }
    glutSetWindow(window);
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
