// Videos written with FFmpeg's libraries: H.264 in MP4, its index at the
// front so that it plays while it downloads, or VP9 in WebM; both in
// yuv420p, which every player takes.
#pragma once

#include <cstdint>
#include <string>

enum class VideoKind { Mp4, WebM };

struct VideoSettings {
    VideoKind kind = VideoKind::Mp4;
    int width = 1280, height = 720;
    int fps = 30;
};

// The kind a file name asks for by its extension; false for any other.
bool videoKindOf(const std::string& path, VideoKind* kind);
// The codec's name as a person knows it: "H.264" or "VP9".
const char* codecName(VideoKind kind);

struct VideoEncoder;

// Opens path for writing and the codec at the settings; null with the
// reason (a size the codec cannot take among them).
VideoEncoder* openVideo(const std::string& path, const VideoSettings& settings,
                        std::string* reason);
// Encodes one frame of RGBA rows from the top down, width * 4 bytes each.
bool encodeFrame(VideoEncoder* video, const uint8_t* rgba, std::string* reason);
// Flushes the codec, writes the container's index and closes the file;
// the encoder is freed whatever comes of it.
bool finishVideo(VideoEncoder* video, std::string* reason);
// Closes and frees without finishing: the caller removes the file.
void abandonVideo(VideoEncoder* video);
