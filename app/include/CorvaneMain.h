// The browser's entry point, exported by libcorvane: runs the application on
// the command line and answers the process's exit code.
#pragma once

extern "C" int corvane_main(int argc, char** argv);
