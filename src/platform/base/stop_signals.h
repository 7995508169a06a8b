// SIGINT and SIGTERM ask the program to stop: the handlers only raise a
// flag, which the game's loop and anything that waits (a message box) read.
#pragma once

// Installs the handlers (and lowers the flag); SIGPIPE is ignored, so a
// reader that goes away never ends the program.
void install_stop_signals();
bool stop_signal_received();
// Raises the flag as a signal would (tests).
void raise_stop_flag();
