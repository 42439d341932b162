// What a test program that links the fault seam into its own process can
// ask of it; the launcher's test build reads its selection once and needs
// none of this.
#pragma once

namespace korvane::seam {

// Takes the selection (KORVANE_FAULTS) and the record's path
// (KORVANE_FAULT_LOG) from the environment again, and counts calls anew.
void reload();

}  // namespace korvane::seam
