// The installation run, on the dialog's worker: everything between the click on "Install Software Now" and
// the result box.

#include <exception>
#include <memory>
#include <string>

#include "app/CUserInstallerDlg.h"
#include "app/OpenAnyAvailableDeviceCallback.h"
#include "platform/base/TextConversion.h"
#include "programming/CUsbProgrammer.h"
#include "threading/RegisteredMessages.h"
#include "threading/WndMsgQueue.h"
#include "ui/CCheckForUsbSubDlg.h"
#include "ui/CSelectCustomizationsDlg.h"
#include "ui/ProductTexts.h"

using CUsbController::CUsbProgrammer;
using CUsbController::Progress;

namespace {

// A run is abandoned with an exception that carries nothing: its reason is the line logged just before.
[[noreturn]] void Fail() {
    throw std::exception();
}

} // namespace

int CUserInstallerDlg::InstallProc(Progress* progress) {
    std::exception_ptr unexpected;
    try {
        RunInstallation(*progress);
    } catch (const std::exception&) {
        success = FALSE;
    } catch (...) {
        // Not a failure the run knows: the worker's task runner still reports it, but the dialog must not
        // stay in its running state for want of UM_DONE.
        success = FALSE;
        unexpected = std::current_exception();
    }
    // The run's objects are gone by now: the amplifier is closed before the dialog hears of the result.
    WndMsgQueue::Post(new Threading::WND_MSG(m_hWnd, Threading::UM_DONE, 0, 0));
    if (unexpected) {
        std::rethrow_exception(unexpected);
    }
    return 0;
}

// The run's objects are made in this order and destroyed in the reverse one as it returns or fails.
void CUserInstallerDlg::RunInstallation(Progress& progress) {
    CUsbProgrammer programmer(&progress);
    const std::wstring models = GetProductModels();
    progress.MessageF(L"Finding %s...", models);
    CUsbController::OpenAnyAvailableDeviceCallback callback(&programmer);
    CCheckForUsbSubDlg notFound(this, GetConfiguratorName(), &callback);
    if (!notFound.CheckDevice() && notFound.DoModal() != IDOK) {
        progress.MessageF(L"Failed to find a %s.", models);
        Fail();
    }
    if (!programmer.IsOpen()) {
        programmer.OpenAnyAvailableDevice();
    }
    if (!programmer.IsOpen() || programmer.config == nullptr) {
        progress.MessageF(
            L"Failed to find a %s. If your %s is connected via USB to the PC please check that it "
            L"is also connected to AC power and try again.",
            models, models);
        Fail();
    }
    progress.MessageF(L"Found %s", AnsiToWide(programmer.config->appName).c_str());
    const int customization = ChooseCustomization(programmer, progress);
    if (!programmer.ProgramFirmware(customization)) {
        Fail();
    }
    programmer.SendCommand("t1");
    programmer.SendCommand("t0");
}

// -1 keeps a model without customizations as it is; a model with one always gets it; with more, the
// amplifier's current one, unless the user asked to choose or the amplifier cannot tell.
int CUserInstallerDlg::ChooseCustomization(CUsbProgrammer& programmer, Progress& progress) {
    int customization = -1;
    const DWORD count = programmer.config->NumberOfCustomizations();
    if (count == 0) {
        return customization;
    }
    bool known = false;
    if (!changeCustomizations) {
        DWORD current = static_cast<DWORD>(customization);
        known = programmer.GetCurrentCustomization(current);
        customization = static_cast<int>(current);
    }
    if (count == 1) {
        return 0;
    }
    if (known) {
        return customization;
    }
    progress.MessageF(L"Prompting user for desired configuration.");
    unsigned chosen = static_cast<unsigned>(customization);
    CSelectCustomizationsDlg chooser(progress.GetParentWnd(), programmer.config, &chosen);
    if (chooser.DoModal() != IDOK) {
        progress.MessageF(L"User abort.");
        Fail();
    }
    return static_cast<int>(chosen);
}
