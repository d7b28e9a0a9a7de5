#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/MemoryRegion.h"
#include "platform/base/Synchronization.h"
#include "platform/base/WinTypes.h"
#include "platform/usb/WinUsb.h"
#include "threading/ThreadHandler.h"
#include "usb/CWinUsbLink.h"
#include "usb/SelectionCache.h"

namespace CUsbController {

class BaseConfig;
struct FirmwareVersion;

// What the receive loop reads with: copies taken when the receiver starts, so that it never touches the
// device object the worker thread owns.
struct ReceiveContext {
    std::wstring errorText;
    WINUSB_INTERFACE_HANDLE winUsbHandle;
    BYTE inPipeId;
    BYTE outPipeId;
};

// Timing of the conversation with an amplifier, in milliseconds.
inline constexpr DWORD replyTimeout = 5000;
inline constexpr DWORD resyncSilence = 500;
inline constexpr int retryAttempts = 4;
// How often a receive loop that cannot read (after a failed read, or an unplug) looks whether it may end
// or read again.
inline constexpr DWORD pollInterval = 10;
// The pause of an identification after a reply that only echoed the command.
inline constexpr DWORD echoRetryWait = 500;
// What an identification is expected to show, and what it showed.
inline constexpr int expectBootloader = 0;
inline constexpr int expectApplication = 1;
inline constexpr int expectEither = 2;
inline constexpr int classifiedBootloader = 0;
inline constexpr int classifiedApplication = 1;
inline constexpr int classifiedNone = 3;

// Far above any reply the amplifier sends: a device that never ends its line cannot make a reader grow
// without limit.
inline constexpr std::size_t maxReplyLine = 4096;

// The host's end of the conversation with one amplifier. A receive thread collects whatever the amplifier
// sends into a buffer, whether or not anybody waits for it; the installation worker thread writes commands
// and takes replies out of the buffer. Every operation but ReceiveLoop runs on the worker thread, one at a
// time.
class CUsbComm {
public:
    CUsbComm();
    CUsbComm(const CUsbComm&) = delete;
    CUsbComm& operator=(const CUsbComm&) = delete;
    virtual ~CUsbComm();

    // Connection and identification.
    //
    // Stops receiving and closes the amplifier, telling it so first. The recognised model, the selection
    // cache and the receive buffer stay as they are.
    void Close();
    // Opens each present amplifier in turn, without a command, and sorts it: in use by another program
    // (cannot be opened), unrecognised (its release number is no model's) or recognised. Ends closed; true
    // when at least one is neither in use nor unrecognised.
    BOOL CountDevices(DWORD& total, DWORD& inUse, DWORD& unrecognized, DWORD& recognized);
    // The first registered model with the open amplifier's release number, else `config` if it has it.
    const BaseConfig* FindConfigByRevision();
    // How an identification text from the open amplifier fits the registered models (classifiedBootloader,
    // classifiedApplication or classifiedNone); sets `config` to the model that fits.
    int Classify(const std::string& ident, int expected);
    // Asks the open amplifier who it is; true when it answers as a known model in the expected mode.
    BOOL Identify(int expected);
    BOOL Probe();
    // Opens the first amplifier that answers and is recognised, leaving it open and its receiver running.
    // `names` receives the display names of the recognised models among those opened, in order.
    BOOL OpenAnyAvailableDevice(std::vector<std::wstring>* names = nullptr);
    BOOL ReadFirmwareVersion(FirmwareVersion& version);
    // Switches the amplifier to its bootloader or its application; on failure the mode is as it was. Either
    // way the cached block, page and word offset are forgotten (ForgetSelection).
    BOOL EnterFlashMode();
    BOOL BootApplication();

    // Byte transport.
    BOOL WriteRaw(const BYTE* data, DWORD length);
    void StartReceiver();
    // Ends the receive loop and waits for it. Its pending read is aborted, so that the stop takes a
    // millisecond or two instead of the pipe's time-out; the amplifier is sent nothing. After an unplug the
    // loop ends within its poll interval.
    void StopReceiver();
    void ReceiveLoop(void* unused);
    // True when the terminator came; `out` receives the text before it, or after a time-out (an inactivity
    // limit, applied afresh to every byte) whatever came. Nothing after the terminator is taken. A line
    // longer than maxReplyLine fails: it is taken whole, up to its terminator but for no longer than
    // `timeout` once it has outgrown the bound, and `out` keeps its first maxReplyLine bytes.
    BOOL ReadLine(std::string& out, DWORD timeout, std::string terminator);
    // True when exactly `wanted` bytes were stored; `got` tells how many were.
    BOOL ReadBytes(BYTE* buffer, DWORD timeout, DWORD wanted, DWORD& got);

    // Command protocol. Every operation answers by its result and throws nothing; the retried ones make at
    // most retryAttempts attempts and resynchronise after every failed one.
    BOOL SendCommand(std::string_view command, std::string* reply = nullptr);
    BOOL SendCommandRetry(std::string_view command, std::string* reply = nullptr);
    BOOL QueryValue(std::string_view command, DWORD& value);
    BOOL QueryValueRetry(std::string_view command, DWORD& value);
    BOOL SendValue(std::string_view command, DWORD value);
    BOOL SetValueVerified(std::string_view setCommand, std::string_view readCommand, DWORD value);
    BOOL SetValueVerifiedRetry(std::string_view setCommand, std::string_view readCommand, DWORD value);
    // Throws away whatever a failed exchange left coming: ends once the amplifier is silent for
    // resyncSilence, or once it has kept sending for replyTimeout.
    void Resync();

    // Memory selection and block transfer through the amplifier's page buffer.
    BOOL SelectBlock(DWORD index);
    BOOL SelectRegion(const MemoryRegion& region);
    BOOL ReadDigest(const MemoryRegion& region, DWORD& digest);
    BOOL UploadBlock(const BYTE* data, const MemoryRegion& region);
    BOOL DownloadBlock(BYTE* buffer, const MemoryRegion& region);

    CWinUsbLink link;

    // An amplifier is open: the link has a device that has not been found unplugged.
    bool IsOpen() const;

protected:
    // The region is the whole page, as the amplifier reported the page's size.
    bool IsWholePage(const MemoryRegion& region) const;
    // The command for a region of the page buffer: bare for the whole page, else with the word count.
    std::string RegionCommand(std::string_view command, const MemoryRegion& region) const;

private:
    // Ends the read the receive loop waits in, and any it starts until it sees `receiving` cleared.
    void AbortReceiverRead();
    // Moves buffered bytes into `line` up to and including the terminator (dropped); true when it came.
    // Called inside rxLock.
    bool TakeLineBytes(std::string& line, const std::string& terminator, bool& overlong);
    // The release number of the open amplifier, or unreadableRevision.
    DWORD ReadRevision();
    // Whether `model` is the open amplifier's model by its release number.
    bool Fits(const BaseConfig& model);
    // The classification of `ident` as an identification of `model`, or classifiedNone.
    int ClassifyAs(const BaseConfig& model, const std::string& ident, int expected);
    // The pause, the vendor requests 0x0000 and 0x0080 and the pause after each, that give a confused
    // amplifier a fresh start.
    void Reattach();
    // A switch of mode may restart the amplifier ("b", the requests 0x0280, a reattach), which then starts
    // again at block 0, page 0, word 0: the block, page and word offset the cache shows no longer hold.
    // The counts and the mode stay.
    void ForgetSelection();
    // Writes the command and its terminator in one write.
    BOOL WriteCommand(std::string_view command);
    // Reads the reply line of a command that was just written; false when none came.
    BOOL ReadReply(std::string& reply);
    // The cache shows the region's block, page and word offset selected on a known geometry.
    bool IsSelected(const MemoryRegion& region) const;

    // Written by the worker thread, polled by the receive loop.
    std::atomic<BOOL> receiving = FALSE;
    CRITICAL_SECTION rxLock;
    HANDLE rxEvent;
    std::deque<BYTE> rxBuffer;
    std::unique_ptr<Threading::ThreadHandler<CUsbComm, void*>> receiver;
    // Made by StartReceiver and released by StopReceiver once the loop has ended, both on the worker.
    std::unique_ptr<ReceiveContext> rxContext;

public:
    SelectionCache selection;
    // The recognised model, not owned; null until one is recognised.
    const BaseConfig* config = nullptr;
};

} // namespace CUsbController
