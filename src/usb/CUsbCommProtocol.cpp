#include <cstdio>
#include <functional>

#include "platform/base/PlatformClock.h"
#include "usb/CUsbComm.h"
#include "usb/Commands.h"
#include "usb/FormatHex.h"

namespace CUsbController {

namespace {

const std::string lineEnd = "\n";

// A reply's leading hexadecimal number, as the formatted-input conversion "%8X" reads it: leading white
// space, a sign and a 0x prefix allowed, at most 8 characters in all, anything after it ignored.
bool ParseNumber(const std::string& reply, DWORD& value) {
    unsigned int number = 0;
    if (std::sscanf(reply.c_str(), "%8X", &number) != 1) {
        return false;
    }
    value = number;
    return true;
}

BOOL Retry(CUsbComm& comm, const std::function<BOOL()>& attempt) {
    for (int count = 0; count < retryAttempts; ++count) {
        if (attempt()) {
            return TRUE;
        }
        comm.Resync();
    }
    return FALSE;
}

} // namespace

BOOL CUsbComm::WriteCommand(std::string_view command) {
    std::string line(command);
    line += Commands::terminator;
    return WriteRaw(reinterpret_cast<const BYTE*>(line.data()), static_cast<DWORD>(line.size()));
}

BOOL CUsbComm::ReadReply(std::string& reply) {
    return IsOpen() && ReadLine(reply, replyTimeout, lineEnd);
}

BOOL CUsbComm::SendCommand(std::string_view command, std::string* reply) {
    if (!WriteCommand(command)) {
        return FALSE;
    }
    std::string line;
    // A slow reply gets a second wait; the command is not sent twice.
    if (!ReadReply(line) && !ReadReply(line)) {
        return FALSE;
    }
    if (reply != nullptr) {
        *reply = std::move(line);
    }
    return TRUE;
}

BOOL CUsbComm::SendCommandRetry(std::string_view command, std::string* reply) {
    return Retry(*this, [&] { return SendCommand(command, reply); });
}

BOOL CUsbComm::QueryValue(std::string_view command, DWORD& value) {
    std::string reply;
    if (!WriteCommand(command) || !ReadReply(reply)) {
        return FALSE;
    }
    value = 0;
    return ParseNumber(reply, value);
}

BOOL CUsbComm::QueryValueRetry(std::string_view command, DWORD& value) {
    return Retry(*this, [&] { return QueryValue(command, value); });
}

BOOL CUsbComm::SendValue(std::string_view command, DWORD value) {
    if (!WriteCommand(std::string(command) + FormatHex(value))) {
        return FALSE;
    }
    // The amplifier's answer to a setting carries nothing: its read-back command tells whether it took it.
    std::string ignored;
    ReadReply(ignored);
    return TRUE;
}

BOOL CUsbComm::SetValueVerified(std::string_view setCommand, std::string_view readCommand, DWORD value) {
    DWORD readBack = 0;
    return SendValue(setCommand, value) && QueryValue(readCommand, readBack) && readBack == value;
}

BOOL CUsbComm::SetValueVerifiedRetry(std::string_view setCommand, std::string_view readCommand, DWORD value) {
    return Retry(*this, [&] { return SetValueVerified(setCommand, readCommand, value); });
}

void CUsbComm::Resync() {
    WriteCommand("");
    if (!IsOpen()) {
        return;
    }
    BYTE scratch[8];
    DWORD got = 0;
    // A device that never falls silent must not hold the installation for ever.
    const ULONGLONG giveUp = GetTickCount64() + replyTimeout;
    do {
        ReadBytes(scratch, resyncSilence, sizeof scratch, got);
    } while (got != 0 && GetTickCount64() < giveUp);
}

} // namespace CUsbController
