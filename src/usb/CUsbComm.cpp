#include "usb/CUsbComm.h"

#include <algorithm>
#include <optional>

#include "platform/base/PlatformClock.h"
#include "platform/base/Threads.h"
#include "platform/base/WinError.h"
#include "usb/SystemErrorText.h"

namespace CUsbController {

namespace {

constexpr DWORD maxWriteLength = 0x7FFFFFFF;
constexpr ULONG packetSize = 8;
// How soon a stop aborts the receive loop's read again while the loop has not ended.
constexpr DWORD abortRetryInterval = 1;

} // namespace

CUsbComm::CUsbComm() : rxEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&rxLock);
}

CUsbComm::~CUsbComm() {
    Close();
    receiver.reset();
    CloseHandle(rxEvent);
    DeleteCriticalSection(&rxLock);
}

bool CUsbComm::IsOpen() const {
    return link.device && !link.disconnected;
}

BOOL CUsbComm::WriteRaw(const BYTE* data, DWORD length) {
    if (!IsOpen() || length > maxWriteLength) {
        return FALSE;
    }
    CWinUsbDevice& device = *link.device;
    if (device.winUsbHandle == INVALID_HANDLE_VALUE) {
        device.errorText = winUsbNotInitializedText;
        return FALSE;
    }
    ULONG transferred = 0;
    if (!WinUsb_WritePipe(device.winUsbHandle, link.outPipeId, const_cast<BYTE*>(data), length, &transferred,
                          nullptr)) {
        device.errorText = SystemErrorText(GetLastError());
        return FALSE;
    }
    return TRUE;
}

void CUsbComm::StartReceiver() {
    if (receiving) {
        return;
    }
    receiving = TRUE;
    auto worker = std::make_unique<Threading::ThreadHandler<CUsbComm, void*>>();
    CWinThread* const thread = worker->Start();
    if (thread == nullptr) {
        // Without a thread nothing would ever be received; a later start tries again.
        receiving = FALSE;
        return;
    }
    thread->ResumeThread();
    receiver = std::move(worker);
    rxContext = link.device ? std::make_unique<ReceiveContext>(ReceiveContext{
                                  {}, link.device->winUsbHandle, link.inPipeId, link.outPipeId})
                            : nullptr;
    receiver->Post(&CUsbComm::ReceiveLoop, this, nullptr);
}

void CUsbComm::StopReceiver() {
    receiving = FALSE;
    AbortReceiverRead();
    // The worker's destructor waits for the loop to see `receiving` cleared.
    receiver.reset();
    rxContext.reset();
}

void CUsbComm::AbortReceiverRead() {
    if (!receiver || !rxContext) {
        return;
    }
    // An abort ends only a read that is already waiting, and the loop may have tested `receiving` just
    // before it was cleared: its read, started after the abort, would wait out the pipe's whole time-out.
    // So the abort is repeated as long as the loop may still read. `busy` is set before the loop first tests
    // `receiving` and cleared only after the loop has ended; seen clear after `receiving` was cleared, it
    // means that no read is under way and none will start. A late read thus waits abortRetryInterval at most.
    // A failing abort (the device is gone) changes nothing: the loop then ends by itself.
    WinUsb_AbortPipe(rxContext->winUsbHandle, rxContext->inPipeId);
    while (receiver->busy) {
        Sleep(abortRetryInterval);
        WinUsb_AbortPipe(rxContext->winUsbHandle, rxContext->inPipeId);
    }
}

void CUsbComm::ReceiveLoop(void*) {
    // Without a device there is nothing to read: the loop would only spin on failing reads.
    ReceiveContext* const context = rxContext.get();
    while (context != nullptr && receiving) {
        BYTE packet[packetSize];
        ULONG transferred = 0;
        if (WinUsb_ReadPipe(context->winUsbHandle, context->inPipeId, packet, packetSize, &transferred,
                            nullptr)) {
            if (transferred != 0) {
                EnterCriticalSection(&rxLock);
                rxBuffer.insert(rxBuffer.end(), packet, packet + std::min(transferred, packetSize));
                SetEvent(rxEvent);
                LeaveCriticalSection(&rxLock);
            }
            continue;
        }
        const DWORD error = GetLastError();
        context->errorText = SystemErrorText(error);
        if (error == ERROR_DEVICE_NOT_CONNECTED) {
            link.disconnected = TRUE;
            while (receiving) {
                Sleep(pollInterval);
            }
            break;
        }
        // A time-out has already waited, and an abort comes only from a stop, which has cleared `receiving`;
        // any other failure comes back at once and would spin.
        if (error != ERROR_SEM_TIMEOUT && error != ERROR_OPERATION_ABORTED) {
            Sleep(pollInterval);
        }
    }
}

BOOL CUsbComm::ReadLine(std::string& out, DWORD timeout, std::string terminator) {
    std::string line;
    bool overlong = false;
    // A line that has outgrown any reply is skipped to its end, but not for ever: a device that never
    // ends it would hold the reader without end.
    std::optional<ULONGLONG> overlongSince;
    for (;;) {
        if (overlong && !overlongSince) {
            overlongSince = GetTickCount64();
        } else if (overlongSince && GetTickCount64() - *overlongSince >= timeout) {
            break;
        }
        EnterCriticalSection(&rxLock);
        if (rxBuffer.empty()) {
            // Reset under the lock: a chunk appended after this still signals before our wait.
            ResetEvent(rxEvent);
            LeaveCriticalSection(&rxLock);
            if (WaitForSingleObject(rxEvent, timeout) != WAIT_OBJECT_0) {
                break;
            }
            continue;
        }
        const bool ended = TakeLineBytes(line, terminator, overlong);
        LeaveCriticalSection(&rxLock);
        if (ended) {
            out = std::move(line);
            return !overlong;
        }
    }
    if (overlong) {
        line.resize(maxReplyLine);
    }
    out = std::move(line);
    return FALSE;
}

bool CUsbComm::TakeLineBytes(std::string& line, const std::string& terminator, bool& overlong) {
    // Bytes are taken one by one up to the terminator, so that nothing after it is taken.
    while (!rxBuffer.empty()) {
        line.push_back(static_cast<char>(rxBuffer.front()));
        rxBuffer.pop_front();
        // Searched after every byte, the terminator first shows at the end (an empty one at the start).
        if (terminator.empty() || line.ends_with(terminator)) {
            line.resize(overlong ? maxReplyLine : terminator.empty() ? 0 : line.size() - terminator.size());
            return true;
        }
        // Past the bound the line is no reply: the rest of it is taken up to its terminator, so that no
        // part of it is read as the next reply, but no longer kept beyond what shows the terminator.
        if (line.size() == maxReplyLine) {
            overlong = true;
        } else if (overlong && line.size() > maxReplyLine + terminator.size()) {
            line.erase(maxReplyLine, 1);
        }
    }
    return false;
}

BOOL CUsbComm::ReadBytes(BYTE* buffer, DWORD timeout, DWORD wanted, DWORD& got) {
    got = 0;
    for (;;) {
        EnterCriticalSection(&rxLock);
        const DWORD taken = static_cast<DWORD>(std::min<std::size_t>(rxBuffer.size(), wanted - got));
        std::copy_n(rxBuffer.begin(), taken, buffer + got);
        rxBuffer.erase(rxBuffer.begin(), rxBuffer.begin() + taken);
        if (rxBuffer.empty()) {
            ResetEvent(rxEvent);
        }
        LeaveCriticalSection(&rxLock);
        got += taken;
        if (got == wanted) {
            return TRUE;
        }
        if (taken == 0 && WaitForSingleObject(rxEvent, timeout) != WAIT_OBJECT_0) {
            return FALSE;
        }
    }
}

} // namespace CUsbController
