/*
 * Runs one soak installation on a fake machine and a simulated USB host, then checks what it left
 * behind. The amplifier and the person are drawn from the seed and number. The undisturbed traffic
 * of that combination is measured once into a static table, and a disturbance is then placed
 * inside that traffic and run through Run. Run::Check judges each session's result box, log and
 * flash, and gathers evidence when something is wrong. If the disturbed session leaves the
 * person's amplifier not installed and raises no problem, a recovering session follows. Counts by
 * reason and by disturbance go into the shared Tally.
 */
#include "Installation.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "Session.h"
#include "platform/base/Threads.h"
#include "platform/base/Utf8.h"
#include "platform/usb/sim/SimUsbHost.h"
#include "platform/window/WinUser.h"
#include "support/app/InstallerSupport.h"
#include "support/platform/system/FakeSystem.h"
#include "support/platform/usb/SimHostFixture.h"
#include "support/programming/NothingLost.h"

namespace soak {

// ReasonIndex maps a failure reason to its slot here. Each entry except the one at index 6 is
// matched by exact text. Index 6 catches any other reason starting "Failed to find a ". The last
// entry is the catch-all slot and is never compared.
const std::array<const wchar_t*, Tally::reasons> Tally::reasonTexts{
    L"Failed to switch to flash programming mode.",
    L"Programming Failed",
    L"Failed to program configuration page. Programming Failed.",
    L"Failed to program boot page. Programming Failed.",
    L"Failed to boot application. Programming Failed.",
    L"Failed to find a Tarn and Vale.",
    L"Failed to find a Tarn and Vale. If ...",
    L"User abort.",
    L"(any other line)",
};

namespace {

using platform::usb::SimUsbHost;

// The result box must equal this text exactly to count as a success. A failure box must start with
// failedText, and its reason follows that prefix. On success, the log's last line must be
// lastSuccessLine.
const std::wstring succeededText = L"Installation completed successfully!";
const std::wstring failedText = L"Installation failed!\r\n\r\nReason:\r\n";
const std::wstring lastSuccessLine = L"Firmware Install Completed Successfully!";

// The workflow's own failures come before anything is written: no amplifier found, or the chooser
// cancelled.
bool FailsBeforeProgramming(std::wstring_view reason) {
    // Only these outcomes promise an untouched flash. Check compares the whole flash byte for byte
    // for them.
    return reason == L"User abort." || reason.starts_with(L"Failed to find a ");
}

// Exact matches are tried first, so "Failed to find a Tarn and Vale." lands in slot 5. A longer
// text with the same prefix lands in slot 6, and anything else lands in the last slot.
std::size_t ReasonIndex(std::wstring_view reason) {
    constexpr std::size_t notFoundAtAll = 6;
    constexpr std::size_t anyOther = Tally::reasons - 1;
    for (std::size_t index = 0; index < anyOther; ++index) {
        if (index != notFoundAtAll && reason == Tally::reasonTexts[index]) {
            return index;
        }
    }
    return reason.starts_with(L"Failed to find a ") ? notFoundAtAll : anyOther;
}

// The last lines of a text, for a report that stays readable.
std::string Tail(const std::string& text, std::size_t lines) {
    std::size_t start = text.size();
    for (std::size_t found = 0; start > 0 && found <= lines;) {
        if (text[--start] == '\n') {
            ++found;
        }
    }
    return (start > 0 ? "    ...\n" : "") + text.substr(start == 0 ? 0 : start + 1);
}

// The log is taken by value so that trailing CRLFs can be stripped without touching the record.
// For L"a\r\nb\r\n\r\n" this returns L"b", and a log with no CRLF comes back as it is.
std::wstring LastLine(const std::wstring& log) {
    std::wstring text = log;
    while (text.ends_with(L"\r\n")) {
        text.resize(text.size() - 2);
    }
    const std::size_t start = text.rfind(L"\r\n");
    return start == std::wstring::npos ? text : text.substr(start + 2);
}

// Index into the table of undisturbed traffic: everything the installation's traffic depends on.
struct TrafficKey {
    // Each field is an index into one dimension of table, so every value must stay below that
    // dimension's size.
    std::size_t model, firmware, customization, ticks, target, cancels;
};

TrafficKey KeyOf(const Choices& choices) {
    const AmplifierChoice& amplifier = choices.amplifier;
    const PersonChoice& person = choices.person;
    // Target and cancelling only shape the traffic when a chooser appears, which happens when the
    // person ticks or the flash is blank. Otherwise both are keyed as 0, so combinations that
    // differ only in those fields share one measurement.
    const bool chooses = person.ticks || amplifier.firmware == Firmware::Blank;
    // The table's customization and target dimensions are customizationsAtMost wide. A model
    // offering more would index past them.
    if (Customizations(amplifier.model) > customizationsAtMost) {
        throw std::logic_error("the table of undisturbed traffic has no room for the model's customizations");
    }
    // Blank flash carries no customization, so it is keyed as 0 whatever the field holds.
    return {static_cast<std::size_t>(amplifier.model),
            static_cast<std::size_t>(amplifier.firmware),
            amplifier.firmware == Firmware::Blank ? 0u : amplifier.customization,
            person.ticks ? 1u : 0u,
            chooses ? person.target : 0u,
            chooses && person.cancelsChooser ? 1u : 0u};
}

// Undisturbed traffic is a function of the key alone, so it is measured once per key and kept in static
// storage: a table of plain numbers that takes no heap block as it fills.
struct KnownTraffic {
    bool known = false;
    Traffic traffic;
};
// The dimensions are 2 models, 3 firmware states, customizationsAtMost customizations, ticks,
// customizationsAtMost targets and cancels: 2*3*8*2*8*2 = 1536 entries with the current constants.
KnownTraffic table[2][3][customizationsAtMost][2][customizationsAtMost][2];

KnownTraffic& Entry(const TrafficKey& key) {
    return table[key.model][key.firmware][key.customization][key.ticks][key.target][key.cancels];
}

Traffic Count(const std::vector<sim::TraceEntry>& trace) {
    Traffic traffic;
    for (const sim::TraceEntry& entry : trace) {
        // Empty command text is not counted. Any command whose text is "m" or starts with 'c' is a
        // flash operation.
        if (entry.kind == sim::TraceEntry::Kind::Command && !entry.text.empty()) {
            ++traffic.commands;
            if (entry.text == "m" || entry.text.starts_with('c')) {
                ++traffic.flashOperations;
                // firstCommit records the position among flash operations, not among all commands.
                // With "m", "m", "c…" it is 3.
                if (entry.text.starts_with('c') && traffic.firstCommit == 0) {
                    traffic.firstCommit = traffic.flashOperations;
                }
            }
        } else if (entry.kind == sim::TraceEntry::Kind::Reply) {
            // Reply bytes are the summed text lengths of reply entries.
            traffic.replyBytes += entry.text.size();
        }
    }
    return traffic;
}

// One amplifier in play in an installation.
struct Plugged {
    AmplifierChoice choice;
    // An id of 0 means this amplifier has not been plugged into the host. The swap code relies on
    // this to tell whether the other amplifier ever arrived.
    SimUsbHost::DeviceId id = 0;
    // The flash when it was plugged in.
    Bytes before;
    // Its trace entries before the session, so that what the session sent it can be told apart.
    std::size_t traceMark = 0;
};

// This is the installation the installer should produce for that model and customization. It gives
// the flash layout from the installer's record plus the expected code, boot and customization
// pages.
nothinglost::Installation InstallationOf(Model model, std::size_t customization) {
    const apptest::Firmware firmware = apptest::InstalledFirmware(Name(model), customization);
    return {Record(model).flashConfig, firmware.code, firmware.boot, firmware.customizationPage};
}

// One installation: the amplifiers plugged in for it, the machine, and its checks.
class Run {
public:
    Run(const Choices& choices, Tally& tally) : choices(choices), tally(tally) {}

    InstallationResult Go(bool measureOnly, Traffic* measured);

private:
    // The session with its disturbance; returns whether it left the amplifier installed.
    bool Disturbed();
    void Recover();
    void Measure(Traffic& traffic);

    // The checks of a session on the amplifiers in play, the one the session ended on being `last`.
    // `wanted` is the customization the person wants that amplifier to end with when no chooser was
    // answered; nothing: the one it carries.
    bool Check(const std::string& session, const SessionRecord& record, const Plugged& last,
               std::optional<unsigned> wanted, const std::vector<const Plugged*>& others);

    Plugged Plug(const AmplifierChoice& choice, const sim::Faults& faults);
    Bytes FlashOf(const Plugged& amplifier);
    bool TookCommands(const Plugged& amplifier);
    void Mark(Plugged& amplifier);
    void Problem(const std::string& text) { result.problems.push_back(text); }
    void Evidence(const std::string& session, const SessionRecord& record);

    const Choices& choices;
    Tally& tally;
    InstallationResult result;

    // Members are built in declaration order, so machine must precede installer, which is built on
    // machine's system.
    systemtest::CurrentFakeSystem machine;
    const apptest::InstallerMachine installer{*machine.system};
    usbtest::CurrentSimHost usb;
    Plugged amplifier;
    std::optional<Plugged> other;
};

// The flash to compare against is read from a separate amplifier built from the same setup, before
// the real one is plugged. It is therefore the state before anything, the faults included, could
// act.
Plugged Run::Plug(const AmplifierChoice& choice, const sim::Faults& faults) {
    const sim::AmplifierSetup setup = Setup(choice, faults);
    Plugged plugged{choice, 0, nothinglost::WholeFlash(SimUsbHost::MakeAmplifier(setup).GetController()), 0};
    plugged.id = usb.host->Plug(setup).id;
    return plugged;
}

Bytes Run::FlashOf(const Plugged& plugged) {
    Bytes flash;
    usb.host->Access(plugged.id, [&](sim::Amplifier& amplifier) {
        flash = nothinglost::WholeFlash(amplifier.GetController());
    });
    return flash;
}

// Only trace entries after this mark are treated as the coming session's. Measure, Disturbed and
// Recover call it just before each session.
void Run::Mark(Plugged& plugged) {
    usb.host->Access(plugged.id,
                     [&](sim::Amplifier& amplifier) { plugged.traceMark = amplifier.Trace().size(); });
}

bool Run::TookCommands(const Plugged& plugged) {
    bool took = false;
    usb.host->Access(plugged.id, [&](sim::Amplifier& amplifier) {
        const std::vector<sim::TraceEntry>& trace = amplifier.Trace();
        // Unlike Count, empty commands count here too. Any command after the mark means the
        // installer spoke to this amplifier.
        took = std::any_of(
            trace.begin() + static_cast<std::ptrdiff_t>(plugged.traceMark), trace.end(),
            [](const sim::TraceEntry& entry) { return entry.kind == sim::TraceEntry::Kind::Command; });
    });
    return took;
}

// Evidence is only gathered when Check has just added problems. The log has CRs removed so its
// 25-line tail splits on "\n" alone, and each amplifier in play adds the last 40 lines of its
// trace.
void Run::Evidence(const std::string& session, const SessionRecord& record) {
    std::string text = "The " + session + " session's log:\n";
    std::string log = platform::ToUtf8(record.log);
    std::erase(log, '\r');
    text += Tail(log, 25);
    const auto trace = [&](const Plugged& plugged, const char* which) {
        usb.host->Access(plugged.id, [&](sim::Amplifier& amplifier) {
            text += std::string("\nThe trace of ") + which + " (" + Describe(plugged.choice) + "):\n" +
                    Tail(amplifier.TraceText(), 40);
        });
    };
    trace(amplifier, "the amplifier");
    if (other) {
        trace(*other, "the amplifier swapped in");
    }
    result.evidence += text;
}

bool Run::Check(const std::string& session, const SessionRecord& record, const Plugged& last,
                std::optional<unsigned> wanted, const std::vector<const Plugged*>& others) {
    // Comparing against this count at the end tells whether this session alone added problems and
    // needs evidence.
    const std::size_t problemsBefore = result.problems.size();
    const auto problem = [&](const std::string& text) { Problem("the " + session + " session: " + text); };
    for (const std::string& text : record.problems) {
        problem(text);
    }
    // A success needs an answered box with exactly the success text. An unanswered session counts
    // as neither success nor failure, so none of its flash is checked below.
    const bool succeeded = record.answered && record.resultText == succeededText;
    if (record.answered && succeeded) {
        if (record.resultIcon != 0) {
            problem("the success box shows an icon");
        }
        if (LastLine(record.log) != lastSuccessLine) {
            problem("a success whose log ends \"" + platform::ToUtf8(LastLine(record.log)) + "\"");
        }
    }
    std::wstring reason;
    if (record.answered && !succeeded) {
        if (!record.resultText.starts_with(failedText) || record.resultIcon != MB_ICONERROR) {
            problem("a result box that is neither a success nor a failure: \"" +
                    platform::ToUtf8(record.resultText) + "\"");
        }
        // The std::min keeps substr in range when a malformed box is shorter than the failure
        // prefix; the reason is then empty.
        reason = record.resultText.substr(std::min(failedText.size(), record.resultText.size()));
        // The box gives the last line the run logged as its reason.
        if (LastLine(record.log) != reason) {
            problem("the result box's reason \"" + platform::ToUtf8(reason) +
                    "\" is not the log's last line \"" + platform::ToUtf8(LastLine(record.log)) + "\"");
        }
        // Every answered failure is tallied, including those reported as malformed above.
        ++tally.failures[ReasonIndex(reason)];
    }

    std::optional<sim::Controller> after;
    // What the amplifier went through in this session alone: a power cut of an earlier one tore nothing now.
    std::vector<sim::TraceEntry> trace;
    usb.host->Access(last.id, [&](sim::Amplifier& amplifier) {
        after.emplace(amplifier.GetController());
        trace.assign(amplifier.Trace().begin() + static_cast<std::ptrdiff_t>(last.traceMark),
                     amplifier.Trace().end());
    });
    // The customization checked comes from the chooser's pick if there was one. Otherwise it is
    // the caller's wanted value, and failing that the one the amplifier already carries.
    std::optional<unsigned> customization = record.picked;
    if (!customization) {
        customization = wanted ? *wanted : last.choice.customization;
    }
    const nothinglost::Installation installation = InstallationOf(last.choice.model, *customization);
    std::vector<std::string> flashProblems;
    if (succeeded) {
        if (last.choice.firmware == Firmware::Blank && !record.picked && !wanted) {
            problem("blank flash was installed without anyone choosing its customization");
        }
        // The flash is compared with what installing `installation` over `before` should give. The
        // flags passed differ per outcome; here they are those of a finished installation.
        flashProblems = nothinglost::Problems(installation, last.before, *after, {true, false, false});
    } else if (record.answered && FailsBeforeProgramming(reason)) {
        if (nothinglost::WholeFlash(*after) != last.before) {
            flashProblems.push_back("a failure before programming changed the flash");
        }
    } else if (record.answered && nothinglost::IsFailureReason(reason)) {
        // A power cut is only found in this session's trace slice. The boot page counts as torn
        // only if that cut struck the boot region's page.
        const bool bootPageTorn = nothinglost::PowerCutPage(trace) == installation.geometry->bootRegion.page;
        // A failure with a known reason may leave a partial installation. What it may leave
        // depends on whether the reason stops before the boot data and on the torn boot page.
        flashProblems =
            nothinglost::Problems(installation, last.before, *after,
                                  {false, nothinglost::StopsBeforeBootData(reason), bootPageTorn});
    } else if (record.answered) {
        problem("a failure whose reason is no line the installer fails with: \"" + platform::ToUtf8(reason) +
                "\"");
    }
    for (const std::string& text : flashProblems) {
        problem(text + " (" + Describe(last.choice) + ", customization " + std::to_string(*customization) +
                " wanted)");
    }
    // An amplifier the session did not end on must keep exactly the flash it had when plugged.
    for (const Plugged* untouched : others) {
        if (FlashOf(*untouched) != untouched->before) {
            problem("the flash of " + Describe(untouched->choice) +
                    ", which the run did not end on, changed");
        }
    }
    if (result.problems.size() != problemsBefore) {
        Evidence(session, record);
    }
    return succeeded;
}

void Run::Measure(Traffic& traffic) {
    const PersonChoice& person = choices.person;
    // The measuring session runs without faults, so its trace is the undisturbed traffic the
    // disturbance will be placed in.
    amplifier = Plug(choices.amplifier, {});
    Mark(amplifier);
    const SessionRecord record = RunSession(person, choices.amplifier.model);
    ++tally.sessions;
    const bool succeeded = Check("undisturbed", record, amplifier, person.target, {});
    // A cancelled chooser should fail the session, but only when a chooser appears at all, which
    // needs ticking or blank flash. Otherwise the session should succeed.
    const bool cancels =
        person.cancelsChooser && (person.ticks || choices.amplifier.firmware == Firmware::Blank);
    if (succeeded == cancels) {
        Problem(cancels ? "the undisturbed session succeeded though its chooser was cancelled"
                        : "the undisturbed session failed");
    }
    // The whole trace is counted here, not just the part after the mark.
    usb.host->Access(amplifier.id, [&](sim::Amplifier& device) { traffic = Count(device.Trace()); });
}

bool Run::Disturbed() {
    const DisturbanceChoice& disturbance = choices.disturbance;
    // The drawn faults are armed from the moment of plugging. The counting faults strike at the
    // command or byte position DrawDisturbance chose.
    amplifier = Plug(choices.amplifier, disturbance.faults);
    Mark(amplifier);
    std::function<void(const std::atomic<bool>&)> disturb;
    if (disturbance.kind == Disturbance::Replug || disturbance.kind == Disturbance::Swap) {
        // The other amplifier's record and its starting flash are built before the session, so the
        // disturbing function only has to store the id.
        if (disturbance.kind == Disturbance::Swap) {
            // Its flash before it is plugged in, and a place for its id, are ready before the session starts.
            other = Plugged{
                disturbance.other, 0,
                nothinglost::WholeFlash(SimUsbHost::MakeAmplifier(Setup(disturbance.other)).GetController()),
                0};
        }
        // The function polls every millisecond until a counting fault unplugs the amplifier or the
        // session is over. If the session ends first, nothing is replugged.
        disturb = [&](const std::atomic<bool>& over) {
            bool plugged = true;
            while (plugged && !over) {
                Sleep(1);
                usb.host->Access(amplifier.id, [&](sim::Amplifier& device) { plugged = device.IsPlugged(); });
            }
            if (plugged) {
                return;
            }
            Sleep(disturbance.afterUnplugMilliseconds);
            if (disturbance.kind == Disturbance::Replug) {
                usb.host->Replug(amplifier.id);
            } else {
                // The swapped-in amplifier is plugged without faults.
                other->id = usb.host->Plug(Setup(disturbance.other)).id;
            }
        };
    }
    const SessionRecord record = RunSession(choices.person, choices.amplifier.model, disturb);
    ++tally.sessions;
    tally.notFoundDialogs += record.notFoundShown;
    tally.choosers += record.picked || record.chooserCancelled ? 1 : 0;

    const std::size_t kind = static_cast<std::size_t>(disturbance.kind);
    usb.host->Access(amplifier.id, [&](sim::Amplifier& device) {
        const sim::Faults& left = device.GetFaults();
        // A fault still set after the session is counted as one that never struck during it.
        if (left.corruptByte || left.strayBytes || left.unplugAfterCommands || left.unplugAfterBytes ||
            left.powerCut) {
            ++tally.unstruck[kind];
        }
    });
    // The swapped-in amplifier counts as the one the session ended on only if it received a
    // command after being plugged.
    const bool swappedInTookOver = other && other->id != 0 && TookCommands(*other);
    const Plugged& last = swappedInTookOver ? *other : amplifier;
    std::vector<const Plugged*> others;
    // Whichever of the two amplifiers the session did not end on is checked to be untouched, but
    // only one that was actually plugged in.
    if (other && other->id != 0 && !swappedInTookOver) {
        others.push_back(&*other);
    } else if (swappedInTookOver) {
        others.push_back(&amplifier);
    }
    // The person answers the chooser with the customization they want for their own amplifier; one that
    // was swapped in keeps its own unless they picked.
    const std::optional<unsigned> wanted =
        swappedInTookOver ? std::nullopt : std::optional<unsigned>(choices.person.target);
    const bool succeeded = Check("disturbed", record, last, wanted, others);
    if (succeeded) {
        ++tally.succeeded[kind];
    }
    // The outcome line names what was installed, or gives the log's last line as the failure.
    result.outcome = succeeded
                         ? std::string("installed ") + (swappedInTookOver ? "the amplifier swapped in" : "it")
                         : "failed: " + platform::ToUtf8(LastLine(record.log));
    if (record.notFoundShown != 0) {
        result.outcome += ", not found " + std::to_string(record.notFoundShown) + " times";
    }
    if (record.picked) {
        result.outcome += ", customization " + std::to_string(*record.picked) + " picked";
    }
    // A success on the swapped-in amplifier still leaves the person's own amplifier to recover, so
    // it returns false.
    return succeeded && !swappedInTookOver;
}

void Run::Recover() {
    // The swapped-in amplifier is unplugged so the recovering session can only find the person's
    // own amplifier.
    if (other && other->id != 0) {
        usb.host->Unplug(other->id);
    }
    // Faults are cleared so that nothing armed for the disturbance strikes again during recovery.
    usb.host->Access(amplifier.id, [](sim::Amplifier& device) { device.SetFaults({}); });
    bool plugged = true;
    usb.host->Access(amplifier.id, [&](sim::Amplifier& device) { plugged = device.IsPlugged(); });
    // A disturbance may have left the amplifier unplugged; it is plugged back in before the
    // session.
    if (!plugged) {
        usb.host->Replug(amplifier.id);
    }
    // The recovering person never cancels the chooser and answers any not-found dialog at once.
    // The session should therefore install whenever the amplifier can be installed.
    PersonChoice person = choices.person;
    person.cancelsChooser = false;
    person.notFound = {0, 0};
    // The mark is renewed so that Check judges this session's trace slice only.
    Mark(amplifier);
    const SessionRecord record = RunSession(person, choices.amplifier.model);
    ++tally.sessions;
    // Measured against the flash before the disturbed session: the recovery must leave exactly what an
    // undisturbed installation would have.
    if (!Check("recovering", record, amplifier, person.target, {})) {
        Problem("the next installation, undisturbed, did not recover the amplifier");
    } else {
        ++tally.recovered[static_cast<std::size_t>(choices.disturbance.kind)];
        result.outcome += "; the next installation recovered it";
    }
}

// When measuring, `measured` must point at the traffic to fill. An installation run passes nullptr
// and never reads it.
InstallationResult Run::Go(bool measureOnly, Traffic* measured) {
    if (measureOnly) {
        Measure(*measured);
        return result;
    }
    ++tally.installations[static_cast<std::size_t>(choices.disturbance.kind)];
    // Recovery runs only when the disturbed session left the person's amplifier uninstalled and
    // raised no problem. A problem already found is reported without a further session.
    if (!Disturbed() && result.problems.empty()) {
        Recover();
    }
    return result;
}

// Draws the installation, measuring its undisturbed traffic first when it is not known yet.
InstallationResult Prepare(std::uint64_t seed, std::uint64_t number, Tally& tally, Choices& choices) {
    // Both draws use this one generator, and measuring does not consume from it. The disturbance
    // is therefore the same whether or not the traffic had to be measured first.
    Random random(seed, number);
    choices = DrawInstallation(random, seed, number);
    KnownTraffic& entry = Entry(KeyOf(choices));
    InstallationResult result;
    if (!entry.known) {
        // The measurement uses a Run of its own, so the installation that follows starts on a
        // fresh machine and host.
        result = Run(choices, tally).Go(true, &entry.traffic);
        // An entry is marked known only after a clean measurement, so a failed one is measured
        // again the next time its key comes up. The disturbance is still drawn so that the
        // reported choices are complete.
        entry.known = result.problems.empty();
    }
    DrawDisturbance(random, entry.traffic, choices);
    return result;
}

} // namespace

// This runs the given choices directly, so a single installation can be replayed from its reported
// choices.
InstallationResult RunInstallation(const Choices& choices, Tally& tally) {
    InstallationResult result = Run(choices, tally).Go(false, nullptr);
    result.choices = choices;
    return result;
}

InstallationResult RunInstallation(std::uint64_t seed, std::uint64_t number, Tally& tally) {
    Choices choices{};
    InstallationResult result = Prepare(seed, number, tally, choices);
    // Problems in the measuring session are reported with the drawn choices, and no disturbed
    // session is run.
    if (!result.problems.empty()) {
        result.choices = choices;
        return result;
    }
    return RunInstallation(choices, tally);
}

} // namespace soak
