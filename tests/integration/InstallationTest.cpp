// Whole installations as a person runs them, against simulated amplifiers: what the amplifier holds
// afterwards, what the log and the progress bar showed and what the result box said.

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "InstallerFixture.h"
#include "platform/window/Robot.h"
#include "resources/strings/ResourceIds.h"

namespace integrationtest {
namespace {

// Success is judged by the result box's whole text, so any change to this wording breaks every
// test that compares against it.
const std::wstring succeeded = L"Installation completed successfully!";
// Failure texts are this prefix followed by the reason, which the tests below also expect as the
// log's last line, e.g. "User abort.".
const std::wstring failedBecause = L"Installation failed!\r\n\r\nReason:\r\n";

// Lines as the log shows them.
std::wstring Lines(std::initializer_list<std::wstring> lines) {
    std::wstring text;
    for (const std::wstring& line : lines) {
        // Every line, the last included, ends in "\r\n", so Lines({L"a", L"b"}) is "a\r\nb\r\n"
        // and an empty list gives an empty string; a log compared with it must therefore end in a
        // line break.
        text += line + L"\r\n";
    }
    return text;
}

// The log of an update that finds the amplifier at once and keeps the customization named.
std::wstring UpdateLog(const std::wstring& model, const std::wstring& customization) {
    // Eleven lines in fixed order; only the second and fifth take the arguments, so a run that
    // searches twice or prompts for a customization does not match this.
    return Lines({L"Finding Tarn and Vale...", L"Found " + model, L"Programming Code",
                  L"Code Programming Done", L"Configuring for: " + customization,
                  L"Done programming customization pages.", L"Programming boot page...",
                  L"Done programming boot page.", L"Booting application.", L"Done booting application.",
                  L"Firmware Install Completed Successfully!"});
}

class Installation : public InstallerFixture {};

// One row of the parameterised test: amplifier is passed to Plug, model selects the firmware image
// and the "Found" line, customization is the index expected in the written firmware, and
// customizationName is the text of the "Configuring for:" line.
struct Update {
    const char* amplifier;
    std::string model;
    std::size_t customization;
    std::wstring customizationName;
};

// gtest prints the parameter with this in failure messages; only the amplifier string is shown.
void PrintTo(const Update& update, std::ostream* out) {
    *out << update.amplifier;
}

class ModelUpdate : public Installation, public testing::WithParamInterface<Update> {};

TEST_P(ModelUpdate, WritesTheCarriedFirmwareKeepsTheCustomizationAndLogsEveryStep) {
    const Update& update = GetParam();
    const auto amplifier = Plug(update.amplifier);
    Person::Result result;
    std::wstring log;
    platform::window::ProgressBarState bar;
    // Steps run inside the installer's lifetime; results are captured by reference and checked
    // only after it exits, with closing the window ending the run.
    const int exitCode = RunInstaller([&](Person& person) {
        result = person.Install();
        log = person.Log();
        bar = person.Bar();
        person.CloseInstaller();
    });
    EXPECT_EQ(FirmwareIn(amplifier.id, update.model), InstalledFirmware(update.model, update.customization));
    EXPECT_EQ(log,
              UpdateLog(std::wstring(update.model.begin(), update.model.end()), update.customizationName));
    const std::vector<std::string> commands = Commands(amplifier.id);
    // ASSERT rather than EXPECT: with fewer than two commands the iterator arithmetic below would
    // step before begin.
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(commands.end() - 2, commands.end()),
              (std::vector<std::string>{"t1", "t0"}));
    EXPECT_EQ(result.text, succeeded);
    // A success box carries no icon flag, while every failure below expects MB_ICONERROR.
    EXPECT_EQ(result.icon, 0u);
    EXPECT_GT(bar.high, 0);
    EXPECT_EQ(bar.position, bar.high) << "one step per code page fills the bar";
    EXPECT_EQ(exitCode, 0);
}

// The name generator uses the model, so each model may appear only once; gtest rejects duplicate
// test names.
INSTANTIATE_TEST_SUITE_P(Models, ModelUpdate,
                         testing::Values(Update{"Vale:custom=1", "Vale", 1, L"Larch without backbox"},
                                         Update{"Tarn:custom=3", "Tarn", 3, L"Larch without backbox"}),
                         [](const auto& info) { return info.param.model; });

TEST_F(Installation, ASecondRunEmptiesTheBarKeepsTheFirstRunsLogAndRetriesOnceTheAmplifierIsBack) {
    const auto vale = Plug("Vale");
    std::wstring logAtSearch;
    platform::window::ProgressBarState barAtSearch;
    std::wstring log;
    Person::Result second;
    RunInstaller([&](Person& person) {
        EXPECT_EQ(person.Install().text, succeeded);
        // Unplugging makes the second run's search fail, so the not-found dialog stays open while
        // the log and bar are sampled.
        host->Unplug(vale.id);
        person.ClickInstall();
        const HWND notFound = person.WaitForDialog(IDD_CHECK_FOR_USB_SUB);
        EXPECT_FALSE(Robot::IsEnabled(person.MainWindow())) << "the dialog's owner takes no input meanwhile";
        // The main thread delivers what the run posted on its next timer tick.
        Robot::WaitUntil([&] { return person.Bar().high == 0 && person.Log().ends_with(L"Vale...\r\n"); },
                         patience);
        logAtSearch = person.Log();
        barAtSearch = person.Bar();
        // The amplifier must be back before Retry, otherwise the retried search fails again.
        host->Replug(vale.id);
        EXPECT_TRUE(Robot::Click(Robot::Child(notFound, IDC_RETRY)));
        second = person.AnswerResultBox();
        log = person.Log();
    });
    const std::wstring firstRun = UpdateLog(L"Vale", L"Larch with backbox");
    EXPECT_EQ(logAtSearch, firstRun + Lines({L"Finding Tarn and Vale..."}));
    EXPECT_EQ(barAtSearch.position, 0);
    EXPECT_EQ(barAtSearch.high, 0) << "the new run's progress starts from an empty range";
    EXPECT_EQ(second.text, succeeded);
    // The second run appends to the log: the first run's lines stay in front of it.
    EXPECT_EQ(log, firstRun + UpdateLog(L"Vale", L"Larch with backbox"));
    EXPECT_EQ(FirmwareIn(vale.id, "Vale"), InstalledFirmware("Vale", 0));
}

TEST_F(Installation, WithTheBoxCheckedTheUserPicksTheCustomizationThatIsWritten) {
    const auto tarn = Plug("Tarn:custom=3");
    std::vector<std::wstring> entries;
    // Starts at -2, which is no index and not the combo's -1 for no selection, so a value never
    // read shows up.
    int preselected = -2;
    Person::Result result;
    std::wstring log;
    RunInstaller([&](Person& person) {
        EXPECT_TRUE(Robot::Click(person.Control(IDC_CUSTOMIZE)));
        // The click is posted, so Install waits until the box is really checked; otherwise the run
        // could start without the chooser.
        EXPECT_TRUE(Robot::WaitUntil(
            [&] { return Robot::CheckState(person.Control(IDC_CUSTOMIZE)) == BST_CHECKED; }, patience));
        person.ClickInstall();
        const HWND chooser = person.WaitForDialog(IDD_SELECT_CUSTOMIZATIONS);
        EXPECT_FALSE(Robot::IsEnabled(person.MainWindow()));
        const HWND list = Robot::Child(chooser, IDC_CUSTOMIZATIONS);
        entries = Robot::ComboEntries(list);
        preselected = Robot::ComboSelection(list);
        // Index 5 in the list checked below is "Cobble without backbox", which the log and the
        // written firmware's index 5 must both match.
        EXPECT_TRUE(Robot::PickComboEntry(list, 5));
        EXPECT_TRUE(Robot::WaitUntil([&] { return Robot::ComboSelection(list) == 5; }, patience));
        EXPECT_TRUE(Robot::Click(Robot::Child(chooser, IDOK)));
        result = person.AnswerResultBox();
        log = person.Log();
        EXPECT_EQ(Robot::CheckState(person.Control(IDC_CUSTOMIZE)), static_cast<WPARAM>(BST_CHECKED))
            << "the box keeps the user's choice for the next run";
    });
    EXPECT_EQ(entries,
              (std::vector<std::wstring>{L"Briar with backbox", L"Briar without backbox",
                                         L"Larch with backbox", L"Larch without backbox",
                                         L"Cobble with backbox", L"Cobble without backbox", L"Fenwick"}));
    // The amplifier holds customization 3, yet the chooser starts at 0.
    EXPECT_EQ(preselected, 0) << "the chooser starts at the first customization: the current one is not read";
    EXPECT_EQ(result.text, succeeded);
    EXPECT_EQ(FirmwareIn(tarn.id, "Tarn"), InstalledFirmware("Tarn", 5));
    // The three lines must appear consecutively: the prompt comes between finding the amplifier
    // and programming.
    EXPECT_NE(
        log.find(Lines({L"Found Tarn", L"Prompting user for desired configuration.", L"Programming Code"})),
        std::wstring::npos);
    EXPECT_NE(log.find(L"Configuring for: Cobble without backbox\r\n"), std::wstring::npos);
}

TEST_F(Installation, CancelInTheChooserEndsTheRunWithUserAbortAndLeavesTheFirmwareAlone) {
    const auto tarn = Plug("Tarn:custom=3");
    // Taken before the run so the comparison shows that cancelling wrote nothing.
    const Firmware before = FirmwareIn(tarn.id, "Tarn");
    Person::Result result;
    std::wstring log;
    RunInstaller([&](Person& person) {
        EXPECT_TRUE(Robot::Click(person.Control(IDC_CUSTOMIZE)));
        person.ClickInstall();
        EXPECT_TRUE(Robot::Click(Robot::Child(person.WaitForDialog(IDD_SELECT_CUSTOMIZATIONS), IDCANCEL)));
        result = person.AnswerResultBox();
        log = person.Log();
    });
    EXPECT_EQ(result.text, failedBecause + L"User abort.");
    EXPECT_EQ(result.icon, static_cast<UINT>(MB_ICONERROR));
    // The log ends at the abort: no programming line follows the prompt.
    EXPECT_EQ(log, Lines({L"Finding Tarn and Vale...", L"Found Tarn",
                          L"Prompting user for desired configuration.", L"User abort."}));
    EXPECT_EQ(FirmwareIn(tarn.id, "Tarn"), before);
}

// Nothing is plugged, so the search finds no amplifier.
TEST_F(Installation, WithoutAnAmplifierTheNotFoundDialogExplainsAndCancelFailsTheRun) {
    Person::Result result;
    std::wstring log;
    std::wstring caption;
    RunInstaller([&](Person& person) {
        person.ClickInstall();
        const HWND notFound = person.WaitForDialog(IDD_CHECK_FOR_USB_SUB);
        caption = Robot::Text(notFound);
        EXPECT_TRUE(Robot::Click(Robot::Child(notFound, IDCANCEL)));
        result = person.AnswerResultBox();
        log = person.Log();
    });
    EXPECT_EQ(caption, L"Tarn and Vale Configurator");
    EXPECT_EQ(result.text, failedBecause + L"Failed to find a Tarn and Vale.");
    EXPECT_EQ(result.icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(log, Lines({L"Finding Tarn and Vale...", L"Failed to find a Tarn and Vale."}));
}

TEST_F(Installation, AbortStopsTheLogAndTheBarButProgrammingGoesOnToSuccess) {
    // Realistic timing makes programming slow enough for the Abort click to land while it is still
    // running.
    const auto vale = Plug("Vale:timing=realistic");
    std::wstring logAtAbort;
    platform::window::ProgressBarState barAtAbort;
    std::wstring log;
    platform::window::ProgressBarState bar;
    Person::Result result;
    RunInstaller([&](Person& person) {
        person.ClickInstall();
        // Waiting for this line places the abort inside programming rather than during the search.
        person.WaitForLog(L"Programming Code\r\n");
        EXPECT_TRUE(Robot::Click(person.Control(IDC_ABORT)));
        person.WaitForLog(L"Aborting...\r\n");
        logAtAbort = person.Log();
        barAtAbort = person.Bar();
        result = person.AnswerResultBox();
        log = person.Log();
        bar = person.Bar();
    });
    EXPECT_TRUE(logAtAbort.ends_with(L"Aborting...\r\n"));
    EXPECT_EQ(log, logAtAbort) << "nothing is logged after Aborting...";
    EXPECT_EQ(bar, barAtAbort) << "the bar stands still";
    // The bar stopped short of full, so progress events after the abort were dropped rather than
    // shown late.
    EXPECT_LT(bar.position, bar.high);
    EXPECT_EQ(result.text, succeeded);
    EXPECT_EQ(FirmwareIn(vale.id, "Vale"), InstalledFirmware("Vale", 0)) << "programming went on";
}

TEST_F(Installation, AnAbortedRunThatThenFailsReportsUserAborted) {
    const auto vale = Plug("Vale:timing=realistic");
    Person::Result result;
    RunInstaller([&](Person& person) {
        person.ClickInstall();
        person.WaitForLog(L"Programming Code\r\n");
        EXPECT_TRUE(Robot::Click(person.Control(IDC_ABORT)));
        person.WaitForLog(L"Aborting...\r\n");
        // Unplugging after the abort makes the run fail; the reason reported is then the abort's,
        // unlike the plain unplug below, which reports "Programming Failed".
        host->Unplug(vale.id);
        result = person.AnswerResultBox();
    });
    EXPECT_EQ(result.text, failedBecause + L"User Aborted!");
    EXPECT_EQ(result.icon, static_cast<UINT>(MB_ICONERROR));
}

TEST_F(Installation, AnUnplugInTheMiddleFailsWithTheProgrammersLineAndTheNextRunRecovers) {
    const auto vale = Plug("Vale:timing=realistic");
    Person::Result failed;
    Person::Result recovered;
    RunInstaller([&](Person& person) {
        person.ClickInstall();
        person.WaitForLog(L"Programming Code\r\n");
        host->Unplug(vale.id);
        failed = person.AnswerResultBox();
        // Same installer window: after the failure the next Install succeeds without restarting
        // the program.
        host->Replug(vale.id);
        recovered = person.Install();
    });
    EXPECT_EQ(failed.text, failedBecause + L"Programming Failed");
    EXPECT_EQ(failed.icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_EQ(recovered.text, succeeded);
    EXPECT_EQ(FirmwareIn(vale.id, "Vale"), InstalledFirmware("Vale", 0));
}

} // namespace
} // namespace integrationtest
