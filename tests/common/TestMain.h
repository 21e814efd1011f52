#pragma once

// The body of every test main that probes over HTTP: GoogleTest with the command line, libcurl
// initialised once for the whole process (as the program does at start-up, and checked), every
// test run, libcurl released. Returns the exit code.
int RunAllTestsWithLibcurl(int argc, char** argv);
