// The end-of-run report: the final point of the balance curve, the outcome,
// and the host's saving and e-mail calls.
#pragma once

#include "run.hpp"

namespace sorvane {

// The end of a run that stopped normally: the last graph point, the outcome,
// the run record and the e-mail.
void report_end_of_run(Run& run);

}  // namespace sorvane
