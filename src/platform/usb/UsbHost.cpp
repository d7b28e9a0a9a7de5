#include "platform/usb/UsbHost.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "platform/usb/sim/SimUsbHost.h"

namespace platform::usb {
namespace {

std::mutex hostMutex;
std::shared_ptr<UsbHost> currentHost;

// The one place that reads the environment: the platform tells the simulated host what is plugged in.
std::shared_ptr<UsbHost> MakeDefaultHost() {
    const char* const description = std::getenv("AMP_SIM");
    try {
        return SimUsbHost::FromDescription(description == nullptr ? "" : description);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "AMP_SIM cannot be read, so no simulated amplifier is plugged in: %s\n",
                     error.what());
        std::fflush(stderr);
        return std::make_shared<SimUsbHost>();
    }
}

} // namespace

void SetHost(std::shared_ptr<UsbHost> host) {
    std::shared_ptr<UsbHost> previous;
    std::lock_guard lock(hostMutex);
    previous = std::exchange(currentHost, std::move(host));
}

std::shared_ptr<UsbHost> CurrentHost() {
    std::lock_guard lock(hostMutex);
    if (!currentHost) {
        currentHost = MakeDefaultHost();
    }
    return currentHost;
}

} // namespace platform::usb
