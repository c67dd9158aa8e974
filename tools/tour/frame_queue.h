// Frames handed from the drawing to the encoding thread: a few buffers go
// round, so that memory stays that of a few pictures however long the tour.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct FrameQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<uint8_t>> full; // drawn, waiting to be encoded
    std::vector<std::vector<uint8_t>> spare;
    bool drawingDone = false;
    bool encodingFailed = false;
    std::string reason;
};

// Gives the queue its buffers, each of bytes.
void fillQueue(FrameQueue* queue, int buffers, size_t bytes);
// A buffer to draw into; false once the encoding has failed.
bool takeSpare(FrameQueue* queue, std::vector<uint8_t>* buffer);
void putDrawn(FrameQueue* queue, std::vector<uint8_t>* buffer);
// The next drawn frame; false when the drawing is done and all are taken.
bool takeDrawn(FrameQueue* queue, std::vector<uint8_t>* buffer);
void putSpare(FrameQueue* queue, std::vector<uint8_t>* buffer);
void endDrawing(FrameQueue* queue);
void failEncoding(FrameQueue* queue, const std::string& reason);
