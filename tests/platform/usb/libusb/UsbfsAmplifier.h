#pragma once
// A simulated amplifier (sim/) plugged into a umockdev testbed as a USB device: udev's record of it (with
// the driver package's mark or without), the descriptors the system reads when it arrives, and its device
// node, whose usbdevfs requests are answered as the kernel answers them for such a device. libusb thus
// drives it as it drives a real amplifier; the amplifier answers at once.
//
// The requests are answered on umockdev's own thread; tests act on the amplifier from theirs.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "platform/usb/SetupApi.h"
#include "sim/Amplifier.h"

// umockdev's types, declared as umockdev declares them: GLib, which umockdev.h brings, defines TRUE and FALSE
// as macros, so that it comes only after the platform's own types, in the sources that need it.
typedef struct _UMockdevTestbed UMockdevTestbed;
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;
typedef struct _UMockdevIoctlClient UMockdevIoctlClient;
typedef struct _UMockdevIoctlData UMockdevIoctlData;

namespace libusbtest {

// An interface class as the driver package's rule writes it: in braces, upper case.
std::string GuidText(const GUID& guid);

class UsbfsAmplifier {
public:
    // Plugged in at bus 1 with that device address (and port), marked with the amplifiers' interface class
    // when `marked`, as the driver package's rule marks the devices it names.
    UsbfsAmplifier(UMockdevTestbed* testbed, std::uint8_t address, sim::Amplifier amplifier, bool marked);
    UsbfsAmplifier(const UsbfsAmplifier&) = delete;
    UsbfsAmplifier& operator=(const UsbfsAmplifier&) = delete;
    ~UsbfsAmplifier();

    // Pulled out: what waits for a packet ends as the kernel ends it (the device has shut down), every
    // later request finds no device, and udev forgets it.
    void Unplug();
    // Runs the action on the amplifier (faults, trace, flash) while no request is being answered.
    void Access(const std::function<void(sim::Amplifier&)>& action);
    // How often its device node has been opened.
    int Openings();
    // Returns once `count` reads wait for a packet on the IN pipe.
    void WaitForWaitingReads(std::size_t count);

private:
    // A request block the host submitted, as the host's memory holds it, with its buffer.
    struct Urb {
        UMockdevIoctlData* urb;
        UMockdevIoctlData* buffer;
    };

    // umockdev's signal handlers (the first answers whether it took the request).
    static int OnIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);
    static void OnConnected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, void* self);

    // Each answers one request under the lock and completes it.
    void Submit(UMockdevIoctlClient* client);
    void Reap(UMockdevIoctlClient* client);
    void Discard(UMockdevIoctlClient* client);
    void Claim(UMockdevIoctlClient* client);

    // A control request: the standard request for the device descriptor, or the amplifier's own.
    void Control(Urb urb);
    // Hands the packets that are due to the IN requests waiting for them, in order; once the amplifier has
    // left, ends them all.
    void Deliver();
    void Finish(Urb urb, int status, int actualLength);
    std::uint64_t Now() const;

    UMockdevTestbed* const testbed;
    const std::string sysPath;
    const std::string devNode;
    UMockdevIoctlBase* const handler;
    std::mutex mutex;
    sim::Amplifier amplifier;
    int openings = 0;
    std::deque<Urb> waitingIn;
    std::condition_variable readWaits;
    std::deque<Urb> finished;
};

} // namespace libusbtest
