/*
 * Passes frame buffers between two threads through one lock and one condition. A buffer goes from
 * spare to the drawer, into full, to the encoder and back to spare, swapped rather than copied.
 * Drawn frames leave in the order they came.
 */
#include "frame_queue.h"

// Takes no lock, so it must run before a second thread uses the queue.
void fillQueue(FrameQueue* queue, int buffers, size_t bytes) {
    for (int i = 0; i < buffers; i++) {
        queue->spare.emplace_back(bytes);
    }
}

bool takeSpare(FrameQueue* queue, std::vector<uint8_t>* buffer) {
    std::unique_lock<std::mutex> hold(queue->lock);
    queue->changed.wait(hold, [&] { return !queue->spare.empty() || queue->encodingFailed; });
    // Failure wins even when a spare buffer is at hand.
    if (queue->encodingFailed) {
        return false;
    }
    buffer->swap(queue->spare.back());
    queue->spare.pop_back();
    return true;
}

void putDrawn(FrameQueue* queue, std::vector<uint8_t>* buffer) {
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->full.emplace_back();
    queue->full.back().swap(*buffer);
    queue->changed.notify_all();
}

bool takeDrawn(FrameQueue* queue, std::vector<uint8_t>* buffer) {
    std::unique_lock<std::mutex> hold(queue->lock);
    queue->changed.wait(hold, [&] { return !queue->full.empty() || queue->drawingDone; });
    // Frames still queued after endDrawing are handed out first.
    if (queue->full.empty()) {
        return false;
    }
    buffer->swap(queue->full.front());
    queue->full.pop_front();
    return true;
}

void putSpare(FrameQueue* queue, std::vector<uint8_t>* buffer) {
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->spare.emplace_back();
    queue->spare.back().swap(*buffer);
    queue->changed.notify_all();
}

void endDrawing(FrameQueue* queue) {
    std::lock_guard<std::mutex> hold(queue->lock);
    queue->drawingDone = true;
    queue->changed.notify_all();
}

void failEncoding(FrameQueue* queue, const std::string& reason) {
    std::lock_guard<std::mutex> hold(queue->lock);
    // The first reason is kept; later failures only wake the waiters.
    if (!queue->encodingFailed) {
        queue->encodingFailed = true;
        queue->reason = reason;
    }
    queue->changed.notify_all();
}
