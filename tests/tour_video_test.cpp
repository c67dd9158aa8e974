// roomwalk-tour as a program: the videos it writes read back through
// libavformat (codec, size, frames, duration, the index at the front), the
// first frame against roomwalk-shot's picture at the same pose, the
// refusals, and a stop in the middle of a tour. No display: both draw on
// EGL's surfaceless platform.
#include <gtest/gtest.h>

#include "plan_house.h"
#include "test_support.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

struct ProgramRun {
    int status = -1; // exit status, 128 + N for a signal
    std::string out, err;
};

pid_t startProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::string& outPath, const std::string& errPath) {
    std::vector<char*> argv;
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& arg : all) {
        argv.push_back(&arg[0]);
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t child = -1;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        child = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int waitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

ProgramRun run(const std::string& program, const std::vector<std::string>& args) {
    std::string out = tempDir() + "/run.out", err = tempDir() + "/run.err";
    ProgramRun result;
    pid_t child = startProgram(program, args, out, err);
    if (child > 0) {
        result.status = waitFor(child);
    }
    result.out = readWholeFile(out);
    result.err = readWholeFile(err);
    return result;
}

// A fresh folder under the test's temporary one.
std::string freshFolder(const std::string& name) {
    std::string folder = tempDir() + "/" + name;
    mkdir(folder.c_str(), 0755);
    return folder;
}

struct Video {
    bool read = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    int width = 0, height = 0;
    int frames = 0;
    double seconds = 0, fps = 0;
    std::vector<uint8_t> firstFrame; // RGB
};

// The video as a player reads it: every packet counted, the first decoded.
Video readVideo(const std::string& path) {
    Video video;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        return video;
    }
    int stream = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0) {
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    }
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    if (stream >= 0) {
        AVCodecParameters* parameters = format->streams[stream]->codecpar;
        video.codec = parameters->codec_id;
        video.width = parameters->width;
        video.height = parameters->height;
        video.fps = av_q2d(format->streams[stream]->avg_frame_rate);
        codec = avcodec_find_decoder(parameters->codec_id);
        decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, parameters);
        avcodec_open2(decoder, codec, nullptr);
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int64_t lastEnd = 0;
    while (stream >= 0 && av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == stream) {
            video.frames++;
            lastEnd = std::max(lastEnd, packet->pts + packet->duration);
            if (video.firstFrame.empty() && avcodec_send_packet(decoder, packet) >= 0 &&
                avcodec_receive_frame(decoder, frame) >= 0) {
                SwsContext* convert =
                    sws_getContext(frame->width, frame->height, (AVPixelFormat)frame->format,
                                   frame->width, frame->height, AV_PIX_FMT_RGB24,
                                   SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
                sws_setColorspaceDetails(convert, sws_getCoefficients(SWS_CS_ITU709), 0,
                                         sws_getCoefficients(SWS_CS_ITU709), 1, 0, 1 << 16,
                                         1 << 16);
                video.firstFrame.resize((size_t)frame->width * frame->height * 3);
                uint8_t* rows[1] = {video.firstFrame.data()};
                int stride[1] = {frame->width * 3};
                sws_scale(convert, frame->data, frame->linesize, 0, frame->height, rows, stride);
                sws_freeContext(convert);
            }
        }
        av_packet_unref(packet);
    }
    if (stream >= 0) {
        video.seconds = lastEnd * av_q2d(format->streams[stream]->time_base);
        video.read = true;
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return video;
}

// The number after "frames: " in --stats' first line.
int statedFrames(const std::string& out) {
    size_t at = out.find("frames: ");
    return at == std::string::npos ? -1 : atoi(out.c_str() + at + 8);
}

// Where the named MP4 box starts in the file, or npos.
size_t boxAt(const std::string& bytes, const char* name) {
    return bytes.find(name);
}

// Peak signal to noise over RGB, in dB.
double psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); i++) {
        double d = (double)a[i] - b[i];
        sum += d * d;
    }
    double mse = sum / a.size();
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class TourVideo : public testing::Test {
  protected:
    static std::string house;
    static void SetUpTestSuite() {
        house = freshFolder("row-house");
        ASSERT_TRUE(planhouse::roomsInARow().writeFolder(house, 1.0, 1.0, 90));
    }
};
std::string TourVideo::house;

TEST_F(TourVideo, WritesTheVideoAsAskedWhoseFirstFrameIsTheShotAtTheStart) {
    struct {
        const char* name;
        AVCodecID codec;
        const char* size;
        int width, height, fps;
    } cases[] = {
        {"tour.mp4", AV_CODEC_ID_H264, "320x240", 320, 240, 12},
        {"tour.webm", AV_CODEC_ID_VP9, "256x144", 256, 144, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = freshFolder(std::string("written-") + c.name);
        std::string out = folder + "/" + c.name;
        ProgramRun tour = run(ROOMWALK_TOUR, {"--size", c.size, "--fps", std::to_string(c.fps),
                                              "--stats", house, out});
        ASSERT_EQ(0, tour.status) << tour.err;
        EXPECT_EQ("", tour.err);
        EXPECT_EQ(std::vector<std::string>{c.name}, entries(folder)) << "nothing else is left";
        Video video = readVideo(out);
        ASSERT_TRUE(video.read);
        EXPECT_EQ(c.codec, video.codec);
        EXPECT_EQ(c.width, video.width);
        EXPECT_EQ(c.height, video.height);
        EXPECT_EQ(statedFrames(tour.out), video.frames) << tour.out;
        // Three rooms, each looked round for several seconds.
        EXPECT_GT(video.frames, 3 * 5 * c.fps);
        EXPECT_NEAR((double)video.frames / c.fps, video.seconds, 1.0 / c.fps);
        EXPECT_NEAR(c.fps, video.fps, 1e-6);
        if (c.codec == AV_CODEC_ID_H264) {
            std::string bytes = readWholeFile(out);
            ASSERT_NE(std::string::npos, boxAt(bytes, "mdat"));
            EXPECT_LT(boxAt(bytes, "moov"), boxAt(bytes, "mdat")) << "the index is at the front";
        }

        std::string png = folder + "/start.png";
        ProgramRun shot = run(ROOMWALK_SHOT, {"--fullscreen", "--size", c.size, house, png});
        ASSERT_EQ(0, shot.status) << shot.err;
        int w = 0, h = 0, channels = 0;
        uint8_t* pixels = stbi_load(png.c_str(), &w, &h, &channels, 3);
        ASSERT_TRUE(pixels);
        std::vector<uint8_t> picture(pixels, pixels + (size_t)w * h * 3);
        stbi_image_free(pixels);
        ASSERT_EQ(picture.size(), video.firstFrame.size());
        // The codec's error on flat-coloured walls is small; another pose
        // (the second room's, the walk's first step turned) is far below.
        EXPECT_GT(psnr(picture, video.firstFrame), 30.0);
    }
}

TEST_F(TourVideo, RefusesWhatItCannotWriteOrRead) {
    std::string folder = freshFolder("refusals");
    std::string broken = freshFolder("refusals-broken-house");
    writeTempFile("refusals-broken-house/map_info/house.txt", "0 0 0 0 0\nNUM TEXTURES = x\n");
    struct {
        const char* name;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"an unknown extension", {house, folder + "/tour.avi"}, ".mp4 (H.264) or .webm (VP9)"},
        {"an odd width for H.264",
         {"--size", "641x480", house, folder + "/tour.mp4"},
         "--size: H.264 in yuv420p takes even widths and heights, not 641x480"},
        {"a size past the drawing's",
         {"--size", "10000x720", house, folder + "/tour.webm"},
         "at most 8192 pixels"},
        {"a house that cannot be read", {broken, folder + "/tour.mp4"}, "house.txt:2: error"},
        {"no house at all", {folder + "/none", folder + "/tour.mp4"}, "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramRun tour = run(ROOMWALK_TOUR, c.args);
        EXPECT_EQ(2, tour.status);
        EXPECT_NE(std::string::npos, tour.err.find(c.says)) << tour.err;
        EXPECT_EQ(0u, tour.err.find("roomwalk-tour: ")) << tour.err;
        EXPECT_TRUE(entries(folder).empty());
    }
    // An existing video is replaced only when asked.
    writeTempFile("refusals/tour.mp4", "old");
    ProgramRun kept =
        run(ROOMWALK_TOUR, {"--size", "64x48", "--fps", "2", house, folder + "/tour.mp4"});
    EXPECT_EQ(2, kept.status);
    EXPECT_EQ("old", readWholeFile(folder + "/tour.mp4"));
    ProgramRun replaced = run(
        ROOMWALK_TOUR, {"--size", "64x48", "--fps", "2", "--force", house, folder + "/tour.mp4"});
    EXPECT_EQ(0, replaced.status) << replaced.err;
    EXPECT_TRUE(readVideo(folder + "/tour.mp4").read);
    EXPECT_EQ(std::vector<std::string>{"tour.mp4"}, entries(folder));
}

// The temporary folder the tour writes into, holding some of the video.
bool videoUnderWay(const std::string& folder) {
    for (const std::string& name : entries(folder)) {
        struct stat info;
        std::string inside = folder + "/" + name + "/tour.mp4";
        if (name[0] == '.' && stat(inside.c_str(), &info) == 0 && info.st_size > 0) {
            return true;
        }
    }
    return false;
}

TEST_F(TourVideo, AStopInTheMiddleLeavesNothing) {
    std::string folder = freshFolder("stopped");
    std::string out = tempDir() + "/stopped.out", err = tempDir() + "/stopped.err";
    pid_t child =
        startProgram(ROOMWALK_TOUR, {"--size", "640x360", house, folder + "/tour.mp4"}, out, err);
    ASSERT_GT(child, 0);
    // Waits for frames to be written, however slow the machine; a tour
    // that ends first has failed the test by then.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    bool underWay = false;
    int status = 0;
    while (!(underWay = videoUnderWay(folder)) && std::chrono::steady_clock::now() < deadline &&
           waitpid(child, &status, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(underWay) << readWholeFile(err);
    kill(child, SIGINT);
    EXPECT_EQ(128 + SIGINT, waitFor(child));
    EXPECT_TRUE(entries(folder).empty());
    EXPECT_EQ("", readWholeFile(err));
}

} // namespace
