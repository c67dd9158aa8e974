/*
 * Turns RGBA pictures into an H.264 or VP9 video through FFmpeg, with all state held in one
 * VideoEncoder. openVideo sets up the container, codec, colour conversion and file. Each
 * encodeFrame then converts a picture, sends it to the codec and writes whatever packets come out.
 * finishVideo or abandonVideo must come last, and only one of them, since both free the encoder.
 */
#include "video_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <strings.h>

struct VideoEncoder {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // The timestamp of the next frame, counted in frames: the codec's time base is 1/fps, so at 30
    // fps frame 45 is shown at 1.5 s.
    int64_t next = 0;
};

namespace {

// A frame every two seconds starts a group, so that a player seeks within
// two seconds of where it is asked; the quality is that of a walk shown
// full screen, a little better than streaming sites keep. x264's superfast
// preset encodes 1280 x 720 about 1.6 times as fast as veryfast on two
// cores for twice the bytes (about 6 Mbit/s), so that the encoding shares
// the machine with the drawing without slowing the tour much.
const int keyFrameSeconds = 2;
const char* const x264Preset = "superfast";
// Constant-quality levels, each on its own encoder's scale: lower is better and larger, and 21 for
// one does not compare with 31 for the other.
const char* const x264Quality = "21";
const char* const vp9Quality = "31";

std::string ffmpegError(const char* what, int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Also takes an encoder that openVideo built only in part, as FFmpeg's free functions accept null.
// The file is closed first, because freeing the format context does not close it.
void freeEncoder(VideoEncoder* video) {
    if (video->format && video->format->pb) {
        avio_closep(&video->format->pb);
    }
    avformat_free_context(video->format);
    avcodec_free_context(&video->codec);
    sws_freeContext(video->convert);
    av_frame_free(&video->frame);
    av_packet_free(&video->packet);
    delete video;
}

// The named libraries come first because codecOptions is written in their terms; otherwise any
// encoder FFmpeg has for the format will do, and null means there is none.
const AVCodec* encoderFor(VideoKind kind) {
    const AVCodec* codec =
        avcodec_find_encoder_by_name(kind == VideoKind::Mp4 ? "libx264" : "libvpx-vp9");
    return codec
               ? codec
               : avcodec_find_encoder(kind == VideoKind::Mp4 ? AV_CODEC_ID_H264 : AV_CODEC_ID_VP9);
}

// The codec's options: fast enough to keep up with the drawing on a small
// machine, which is what bounds a tour's time.
AVDictionary* codecOptions(VideoKind kind) {
    AVDictionary* options = nullptr;
    if (kind == VideoKind::Mp4) {
        av_dict_set(&options, "preset", x264Preset, 0);
        av_dict_set(&options, "crf", x264Quality, 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", vp9Quality, 0);
        // With libvpx, a bit rate of zero makes crf a constant quality; otherwise the rate would
        // cap it.
        av_dict_set(&options, "b", "0", 0);
    }
    return options;
}

bool openCodec(VideoEncoder* video, const VideoSettings& settings, std::string* reason) {
    const AVCodec* codec = encoderFor(settings.kind);
    if (!codec) {
        *reason = std::string("this FFmpeg has no ") + codecName(settings.kind) + " encoder";
        return false;
    }
    AVCodecContext* c = video->codec = avcodec_alloc_context3(codec);
    if (!c) {
        *reason = "out of memory";
        return false;
    }
    c->width = settings.width;
    c->height = settings.height;
    c->time_base = {1, settings.fps};
    c->framerate = {settings.fps, 1};
    // The longest distance between key frames, in frames: 30 fps * 2 s = 60.
    c->gop_size = settings.fps * keyFrameSeconds;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // These four only tag the stream so that players decode the colours rightly. The conversion to
    // match is set up in openConversion, so the matrix and range must change in both places.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_IEC61966_2_1;
    // Zero lets the codec choose its thread count from the machine's cores.
    c->thread_count = 0;
    // Containers such as MP4 keep the codec's parameters in their header, not in the packets. The
    // flag has to be set before the codec opens, as that is when it produces them.
    if (video->format->oformat->flags & AVFMT_GLOBALHEADER) {
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = codecOptions(settings.kind);
    int error = avcodec_open2(c, codec, &options);
    // avcodec_open2 leaves the options it did not recognise in the dictionary, so it is freed on
    // success too.
    av_dict_free(&options);
    if (error < 0) {
        *reason = ffmpegError(codecName(settings.kind), error);
        return false;
    }
    return true;
}

bool openStream(VideoEncoder* video, const std::string& path, const VideoSettings& settings,
                std::string* reason) {
    video->stream = avformat_new_stream(video->format, nullptr);
    if (!video->stream ||
        avcodec_parameters_from_context(video->stream->codecpar, video->codec) < 0) {
        *reason = "out of memory";
        return false;
    }
    // Only a request: writing the header may replace it with a time base the container prefers,
    // which is why drainPackets rescales.
    video->stream->time_base = video->codec->time_base;
    video->stream->avg_frame_rate = {settings.fps, 1};
    int error = avio_open(&video->format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (error < 0) {
        *reason = ffmpegError("cannot write", error);
        return false;
    }
    AVDictionary* options = nullptr;
    if (settings.kind == VideoKind::Mp4) {
        // The index moves to the front once all is written: the file plays
        // while it downloads.
        av_dict_set(&options, "movflags", "+faststart", 0);
    }
    error = avformat_write_header(video->format, &options);
    av_dict_free(&options);
    if (error < 0) {
        *reason = ffmpegError("cannot write the header", error);
        return false;
    }
    return true;
}

bool openConversion(VideoEncoder* video, const VideoSettings& settings, std::string* reason) {
    int w = settings.width, h = settings.height;
    video->convert = sws_getContext(w, h, AV_PIX_FMT_RGBA, w, h, AV_PIX_FMT_YUV420P,
                                    SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    video->frame = av_frame_alloc();
    video->packet = av_packet_alloc();
    if (!video->convert || !video->frame || !video->packet) {
        *reason = "out of memory";
        return false;
    }
    // The picture's colours in the BT.709 the stream is tagged with, in the
    // limited range players expect.
    sws_setColorspaceDetails(video->convert, sws_getCoefficients(SWS_CS_ITU709), 1,
                             sws_getCoefficients(SWS_CS_ITU709), 0, 0, 1 << 16, 1 << 16);
    video->frame->format = AV_PIX_FMT_YUV420P;
    video->frame->width = w;
    video->frame->height = h;
    // Allocates the planes from the format, width and height, so those must be set first.
    if (av_frame_get_buffer(video->frame, 0) < 0) {
        *reason = "out of memory";
        return false;
    }
    return true;
}

// Writes every packet the codec has ready.
bool drainPackets(VideoEncoder* video, std::string* reason) {
    for (;;) {
        int error = avcodec_receive_packet(video->codec, video->packet);
        // EAGAIN means that the codec wants another frame before it gives more, EOF that it has
        // been flushed. Both are normal ends: one frame may yield no packet or several.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF) {
            return true;
        }
        if (error < 0) {
            *reason = ffmpegError("cannot encode", error);
            return false;
        }
        // From frames to the stream's units: with a time base of 1/1000, frame 45 at 30 fps
        // becomes 1500.
        av_packet_rescale_ts(video->packet, video->codec->time_base, video->stream->time_base);
        video->packet->stream_index = video->stream->index;
        // This takes over the packet's data and leaves the packet blank, ready for the next round.
        error = av_interleaved_write_frame(video->format, video->packet);
        if (error < 0) {
            *reason = ffmpegError("cannot write", error);
            return false;
        }
    }
}

} // namespace

bool videoKindOf(const std::string& path, VideoKind* kind) {
    size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory, as in "out.d/tour", which
    // has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) {
        return false;
    }
    const char* extension = path.c_str() + dot + 1;
    if (strcasecmp(extension, "mp4") == 0) {
        *kind = VideoKind::Mp4;
    } else if (strcasecmp(extension, "webm") == 0) {
        *kind = VideoKind::WebM;
    } else {
        return false;
    }
    return true;
}

const char* codecName(VideoKind kind) {
    return kind == VideoKind::Mp4 ? "H.264" : "VP9";
}

VideoEncoder* openVideo(const std::string& path, const VideoSettings& settings,
                        std::string* reason) {
    av_log_set_level(AV_LOG_ERROR);
    // yuv420p keeps one colour sample for each 2 x 2 block of pixels, so 1280 x 720 has colour
    // planes of 640 x 360.
    if (settings.width % 2 || settings.height % 2) {
        *reason = std::string(codecName(settings.kind)) +
                  " in yuv420p takes even widths and heights only";
        return nullptr;
    }
    VideoEncoder* video = new VideoEncoder;
    const char* container = settings.kind == VideoKind::Mp4 ? "mp4" : "webm";
    // The order matters: openCodec reads the container's flags, and openStream copies the opened
    // codec's parameters. The file is opened last, so a codec that refuses the settings leaves an
    // existing file at path untouched.
    if (avformat_alloc_output_context2(&video->format, nullptr, container, path.c_str()) < 0 ||
        !openCodec(video, settings, reason) || !openConversion(video, settings, reason) ||
        !openStream(video, path, settings, reason)) {
        // Only a failed allocation of the container gets here without a reason, the other steps
        // set their own.
        if (reason->empty()) {
            *reason = "out of memory";
        }
        freeEncoder(video);
        return nullptr;
    }
    return video;
}

bool encodeFrame(VideoEncoder* video, const uint8_t* rgba, std::string* reason) {
    // The codec may still hold the previous frame's buffer; this gives the frame a fresh one in
    // that case, so that the scaling does not overwrite a picture yet to be encoded.
    if (av_frame_make_writable(video->frame) < 0) {
        *reason = "out of memory";
        return false;
    }
    const uint8_t* rows[1] = {rgba};
    const int stride[1] = {video->codec->width * 4};
    sws_scale(video->convert, rows, stride, 0, video->codec->height, video->frame->data,
              video->frame->linesize);
    video->frame->pts = video->next++;
    int error = avcodec_send_frame(video->codec, video->frame);
    if (error < 0) {
        *reason = ffmpegError("cannot encode", error);
        return false;
    }
    // Emptying the codec after each frame keeps it ready to accept the next one.
    return drainPackets(video, reason);
}

bool finishVideo(VideoEncoder* video, std::string* reason) {
    // A null frame tells the codec that no more will come, so that it releases the frames it has
    // held back.
    int error = avcodec_send_frame(video->codec, nullptr);
    bool done = error >= 0 ? drainPackets(video, reason)
                           : (*reason = ffmpegError("cannot encode", error), false);
    if (done) {
        error = av_write_trailer(video->format);
        if (error < 0) {
            *reason = ffmpegError("cannot write the index", error);
            done = false;
        }
    }
    if (done) {
        // Closed here and not left to freeEncoder, because the last buffered bytes may fail to be
        // written and that must be reported. The pointer becomes null, so freeEncoder does not
        // close it again.
        error = avio_closep(&video->format->pb);
        if (error < 0) {
            *reason = ffmpegError("cannot write", error);
            done = false;
        }
    }
    freeEncoder(video);
    return done;
}

// Null is accepted, so the result of a failed openVideo can be passed. No trailer is written,
// which leaves an MP4 without its index.
void abandonVideo(VideoEncoder* video) {
    if (video) {
        freeEncoder(video);
    }
}
