/*
 * Keeps one process-wide flag: two starts with no end between them answer true, then false.
 */
#include "Capture/KZTCaptureState.h"

namespace {
bool gRunning = false;
}  // namespace

bool KZTCaptureState::running() { return gRunning; }

bool KZTCaptureState::setRunning(bool running) {
    if (running && gRunning) return false;
    gRunning = running;
    return true;
}
