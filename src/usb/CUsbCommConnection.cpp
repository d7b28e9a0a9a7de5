/*
 * Finds, opens and identifies an amplifier over the WinUSB link, and switches it between its
 * bootloader and its application. Opening walks the devices by index, takes each up with a vendor
 * request and keeps the first whose reply to V2 classifies as a registered model, leaving config
 * on that model. The mode switches save the selection cache and forget the position before trying,
 * and on failure put back the old mode with the position still forgotten.
 */
#include <string>

#include "models/BaseConfig.h"
#include "models/VersionStrings.h"
#include "platform/base/TextConversion.h"
#include "platform/base/Threads.h"
#include "usb/CUsbComm.h"
#include "usb/Commands.h"
#include "usb/CountWinUsbDevices.h"

namespace CUsbController {

namespace {

// The vendor requests: the host lets the amplifier go, takes it up, or makes it restart in its bootloader
// whatever it was doing.
constexpr USHORT releaseRequest = 0x0000;
constexpr USHORT takeUpRequest = 0x0080;
constexpr USHORT recoveryRequest = 0x0280;

// Stands for an unreadable revision; a device that really reports 0xFFFF looks the same, and Fits
// rejects both.
constexpr DWORD unreadableRevision = 0xFFFF;
constexpr int identifyAttempts = 4;

// Fixed waits, in milliseconds, that give the amplifier time to follow a vendor request or a restart.
constexpr DWORD openRequestWait = 50;
// The recovery request goes out this many times, 100 ms apart, then 200 ms more: 700 ms in all.
constexpr DWORD recoveryRequests = 5;
constexpr DWORD recoveryRequestWait = 100;
constexpr DWORD afterRecoveryWait = 200;
constexpr DWORD reattachWait = 500;

// Replies that only echo what was sent identify nothing.
bool IsEcho(const std::string& ident) {
    return ident.find(Commands::o0) != std::string::npos || ident.find(Commands::V2) != std::string::npos;
}

} // namespace

void CUsbComm::Close() {
    StopReceiver();
    if (link.device) {
        link.SendVendorRequest(releaseRequest);
        link.Close();
    }
}

// Each index is counted exactly once: as in use when it cannot be opened, otherwise by whether its
// revision matches a model. The result is TRUE when any device is recognized; for example, total
// 3, inUse 1 and unrecognized 1 leave 1.
BOOL CUsbComm::CountDevices(DWORD& total, DWORD& inUse, DWORD& unrecognized, DWORD& recognized) {
    Close();
    total = inUse = unrecognized = recognized = 0;
    total = CountWinUsbDevices();
    for (DWORD index = 0; index < total; ++index) {
        std::wstring status;
        if (!link.Open(index, status)) {
            ++inUse;
        } else if (FindConfigByRevision() != nullptr) {
            ++recognized;
        } else {
            ++unrecognized;
        }
    }
    Close();
    return total - inUse - unrecognized != 0;
}

DWORD CUsbComm::ReadRevision() {
    USHORT revision = 0;
    return link.GetDeviceRevision(revision) ? revision : unreadableRevision;
}

// The current config is tried only after the registry, so it matters just for a model the registry
// lacks; the revision is read afresh for each comparison.
const BaseConfig* CUsbComm::FindConfigByRevision() {
    if (!IsOpen()) {
        return nullptr;
    }
    for (const BaseConfig* model : ObjectRegistry<BaseConfig>::All()) {
        if (ReadRevision() == model->revision) {
            return model;
        }
    }
    if (config != nullptr && ReadRevision() == config->revision) {
        return config;
    }
    return nullptr;
}

bool CUsbComm::Fits(const BaseConfig& model) {
    if (!IsOpen()) {
        return false;
    }
    const DWORD revision = ReadRevision();
    return revision != unreadableRevision && revision == model.revision;
}

// Both results need the revision to fit. When the bootloader is expected but another name comes
// back, the reply still counts as the application, so Identify fails on the mismatch rather than
// in classification.
int CUsbComm::ClassifyAs(const BaseConfig& model, const std::string& ident, int expected) {
    if (ident == model.bootName && Fits(model)) {
        return classifiedBootloader;
    }
    // Only an application that must run has to say so by name; otherwise whatever a model of the right
    // release number answers, short of its bootloader's name, is its application.
    if ((expected != expectApplication || ident == model.appName) && Fits(model)) {
        return classifiedApplication;
    }
    return classifiedNone;
}

// config is set to each candidate before it is tried, so a match leaves config on the matched
// model; only a full miss restores the previous one.
int CUsbComm::Classify(const std::string& ident, int expected) {
    if (config != nullptr) {
        if (const int result = ClassifyAs(*config, ident, expected); result != classifiedNone) {
            return result;
        }
    }
    const BaseConfig* const remembered = config;
    for (const BaseConfig* model : ObjectRegistry<BaseConfig>::All()) {
        config = model;
        if (const int result = ClassifyAs(*model, ident, expected); result != classifiedNone) {
            return result;
        }
    }
    config = remembered;
    return classifiedNone;
}

// Each try resyncs twice and sends V2; replies that only echo are retried, identifyAttempts tries
// in all. A non-empty reply must be followed by a working V0, and unless expectEither is asked
// for, the classification must equal expected.
BOOL CUsbComm::Identify(int expected) {
    std::string ident;
    for (int attempt = 1;; ++attempt) {
        Resync();
        Resync();
        if (!SendCommand(Commands::V2, &ident)) {
            return FALSE;
        }
        if (!IsEcho(ident)) {
            break;
        }
        if (attempt == identifyAttempts) {
            return FALSE;
        }
        Sleep(echoRetryWait);
    }
    if (ident.empty() || !SendCommand(Commands::V0)) {
        return FALSE;
    }
    const int result = Classify(ident, expected);
    if (result == classifiedNone) {
        return FALSE;
    }
    return expected == expectEither || result == expected;
}

BOOL CUsbComm::Probe() {
    const BYTE terminator = ';';
    return IsOpen() && WriteRaw(&terminator, 1) && Identify(expectEither);
}

// A device that fails its probe after take-up gets the recovery request and a second probe, then
// is released. With names, each revision-matching device adds its display name even if its probe
// fails. The first device that answers stays open with its receiver running.
BOOL CUsbComm::OpenAnyAvailableDevice(std::vector<std::wstring>* names) {
    Close();
    config = nullptr;
    const DWORD count = CountWinUsbDevices();
    for (DWORD index = 0; index < count; ++index) {
        std::wstring status;
        if (!link.Open(index, status)) {
            continue;
        }
        if (names != nullptr) {
            if (const BaseConfig* model = FindConfigByRevision()) {
                names->push_back(model->displayName);
            }
        }
        link.SendVendorRequest(takeUpRequest);
        Sleep(openRequestWait);
        StartReceiver();
        if (Probe()) {
            return TRUE;
        }
        link.SendVendorRequest(recoveryRequest);
        Sleep(openRequestWait);
        if (Probe()) {
            return TRUE;
        }
        link.SendVendorRequest(releaseRequest);
        StopReceiver();
    }
    Close();
    return FALSE;
}

BOOL CUsbComm::ReadFirmwareVersion(FirmwareVersion& version) {
    std::string reply;
    if (!SendCommand(Commands::V0, &reply)) {
        return FALSE;
    }
    return ParseFirmwareVersion(AnsiToWide(reply), config, version);
}

void CUsbComm::ForgetSelection() {
    selection.block = selection.page = selection.wordOffset = unsetValue;
}

void CUsbComm::Reattach() {
    Sleep(reattachWait);
    link.SendVendorRequest(releaseRequest);
    Sleep(reattachWait);
    link.SendVendorRequest(takeUpRequest);
    Sleep(reattachWait);
}

// Returns TRUE at once when the cache already says flash mode, without asking the device. If b
// gets no reply, recovery requests are sent; identification is then tried, and once more after
// Reattach.
BOOL CUsbComm::EnterFlashMode() {
    if (selection.mode == ModeFlash) {
        return TRUE;
    }
    const SelectionCache before = selection;
    selection.mode = ModeFlash;
    ForgetSelection();
    if (!SendCommand(Commands::b)) {
        for (DWORD request = 0; request < recoveryRequests; ++request) {
            link.SendVendorRequest(recoveryRequest);
            Sleep(recoveryRequestWait);
        }
        Sleep(afterRecoveryWait);
    }
    if (Identify(expectBootloader)) {
        return TRUE;
    }
    Reattach();
    if (Identify(expectBootloader)) {
        return TRUE;
    }
    selection = before;
    ForgetSelection();
    return FALSE;
}

// Identification comes first, since the application may already be running; B is sent only after
// that fails, repeated once after Reattach when unanswered, and a last identification follows
// another Reattach.
BOOL CUsbComm::BootApplication() {
    if (selection.mode == ModeApplication) {
        return TRUE;
    }
    const SelectionCache before = selection;
    selection.mode = ModeApplication;
    ForgetSelection();
    if (Identify(expectApplication)) {
        return TRUE;
    }
    if (!SendCommand(Commands::B)) {
        Reattach();
        SendCommand(Commands::B);
    }
    if (Identify(expectApplication)) {
        return TRUE;
    }
    Reattach();
    if (Identify(expectApplication)) {
        return TRUE;
    }
    selection = before;
    ForgetSelection();
    return FALSE;
}

} // namespace CUsbController
