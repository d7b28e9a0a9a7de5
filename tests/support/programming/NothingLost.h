#pragma once
// The checks that an installation lost nothing, whatever struck it: shared by the reliability sweep, the
// fuzzing of whole updates and the soak. They say what is wrong in sentences instead of failing a test,
// so that a fuzz target can stop on them as well as a test can expect none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "models/BaseFlashConfig.h"
#include "sim/Amplifier.h"
#include "sim/Controller.h"
#include "support/WireBytes.h"

namespace nothinglost {

// What an installation writes into an amplifier's flash, and where.
struct Installation {
    const CUsbController::BaseFlashConfig* geometry;
    Bytes code;
    Bytes boot;
    // As the installer writes it: the page image of the customization, sealed.
    Bytes customizationPage;
};

// Every byte of the controller's flash, page after page.
Bytes WholeFlash(const sim::Controller& controller);

// How an installation ended.
struct Outcome {
    // It said it succeeded.
    bool programmed;
    // It failed at a step before the boot data (see StopsBeforeBootData).
    bool stoppedBeforeBootData;
    // The power went while the page that holds the boot data was being written (PowerCutPage), so they
    // may be torn, whatever step that write belonged to (Tarn keeps its customization on that page).
    bool bootPageTorn;
};

// What is wrong with the flash after an installation that began on `before`: a success must leave exactly
// the installation's bytes in their places, every other byte as it was and the application running; a
// failure must leave every byte outside those places as it was, and the previous boot data too when it
// stopped before them. Empty when nothing is.
std::vector<std::string> Problems(const Installation& installation, const Bytes& before,
                                  const sim::Controller& after, const Outcome& outcome);

// The lines a failed firmware programming ends its log with: each names the step that failed.
bool IsFailureReason(std::wstring_view line);
// Those of the steps before the boot data are written.
bool StopsBeforeBootData(std::wstring_view line);

// The page a power cut struck in the middle of writing, as the trace shows it; -1 when no page write was
// cut.
std::int64_t PowerCutPage(const std::vector<sim::TraceEntry>& trace);

} // namespace nothinglost
