#pragma once
// One libusb session and the thread that handles its events: every transfer's completion is reported on
// that thread (LibusbTransfer.h). The devices opened through it hold it, so that it ends after the last of
// them has been closed.
//
// libusb waits on the wall clock: a program that uses it runs on real time, never on virtual time.

#include <libusb.h>

#include <atomic>
#include <memory>
#include <thread>

namespace platform::usb {

class LibusbContext {
public:
    // A session with its event thread; null, with the reason on standard error, when libusb cannot start
    // on this machine. Called on any thread; blocks only while libusb starts.
    static std::shared_ptr<LibusbContext> Start();

    explicit LibusbContext(libusb_context* context);
    LibusbContext(const LibusbContext&) = delete;
    LibusbContext& operator=(const LibusbContext&) = delete;
    // Stops the event thread and ends the session; every device of it has been closed by then.
    ~LibusbContext();

    libusb_context* Get() const { return context; }

private:
    void HandleEvents();

    libusb_context* const context;
    std::atomic<bool> stopping = false;
    std::thread events;
};

} // namespace platform::usb
