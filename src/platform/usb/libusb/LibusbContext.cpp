#include "platform/usb/libusb/LibusbContext.h"

#include <cstdio>

namespace platform::usb {

std::shared_ptr<LibusbContext> LibusbContext::Start() {
    libusb_context* context = nullptr;
    if (const int result = libusb_init(&context); result != LIBUSB_SUCCESS) {
        std::fprintf(stderr, "USB devices cannot be reached: libusb does not start (%s)\n",
                     libusb_strerror(result));
        std::fflush(stderr);
        return nullptr;
    }
    try {
        return std::make_shared<LibusbContext>(context);
    } catch (...) {
        libusb_exit(context);
        throw;
    }
}

LibusbContext::LibusbContext(libusb_context* context)
    : context(context), events([this] { HandleEvents(); }) {}

LibusbContext::~LibusbContext() {
    stopping = true;
    // Ends a wait in progress; a wait that starts afterwards sees the interruption as well, so the flag
    // is never missed.
    libusb_interrupt_event_handler(context);
    events.join();
    libusb_exit(context);
}

void LibusbContext::HandleEvents() {
    while (!stopping) {
        libusb_handle_events(context);
    }
}

} // namespace platform::usb
