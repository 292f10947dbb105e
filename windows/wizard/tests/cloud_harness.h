// The cloud account tests run the real wizard with the same harness as the
// search tests: headless on a UI thread of its own, input through the
// headless display, state read on the UI thread, modal dialogs run from
// closures posted to it.
#pragma once

#include "windows/wizard/tests/wizard_run.h"

namespace corvex::cloudtest {

using namespace std::chrono_literals;
using CloudWizard = corvex::testing::WizardRun;

} // namespace corvex::cloudtest
