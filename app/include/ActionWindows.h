// The shell's side of the drop glue: the move and copy windows that a drop
// or a paste starts.
//
// The glue lives in the services library below the shell and cannot make
// these windows itself; install_action_windows hands it starters that do.
// The application calls it once when it starts; calling it again changes
// nothing.
#pragma once

void install_action_windows();
