/*
 * Holds one write made through the wrapped host until the test lets it go. Carry counts each
 * write, and at the holdAt-th one it sets held and blocks until released is set. It then returns
 * the written bytes unchanged. Both events are manual-reset, so they stay set once signalled.
 */
#include "GatedHost.h"

#include <utility>

#include "platform/base/Synchronization.h"

namespace qttest {

GatedHost::GatedHost(std::shared_ptr<platform::usb::UsbHost> wrapped, int holdAt)
    : CableHost(std::move(wrapped)), holdAt(holdAt), held(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      released(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

GatedHost::~GatedHost() {
    CloseHandle(held);
    CloseHandle(released);
}

std::vector<BYTE> GatedHost::Carry(std::span<const BYTE> written) {
    // The atomic count gives each write a distinct number, so exactly one write matches holdAt.
    if (++writes == holdAt) {
        SetEvent(held);
        WaitForSingleObject(released, INFINITE);
    }
    return {written.begin(), written.end()};
}

bool GatedHost::WaitUntilHeld(DWORD milliseconds) {
    return WaitForSingleObject(held, milliseconds) == WAIT_OBJECT_0;
}

void GatedHost::Release() {
    SetEvent(released);
}

} // namespace qttest
