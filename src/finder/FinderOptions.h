#pragma once

#include <string>
#include <vector>

#include "SearchWait.h"
#include "SendRate.h"

// What the command line asks of trevask-find.
struct SFinderOptions {
  bool bJson = false;        // --json, -j: one JSON object per server instead of its URL
  bool bRemembered = false;  // --remembered: re-probe conf.dat's servers instead of searching
  bool bAll = false;         // --all: with --remembered, success is every one answering
  bool bSave = false;        // --save: a complete search that found servers writes conf.dat
  std::string configFile;    // --config FILE: the conf.dat to read and write; empty: the usual one
  int waitMilliseconds = kDefaultWaitMilliseconds;  // --wait MS, -w MS
  int sendRate = kDefaultSendRate;                  // --rate N
  bool bFast = false;                               // --fast: no wait per address
  bool bWholeNetworks = false;  // --whole-networks: each local network by its netmask
  bool bNoSweep = false;  // --no-sweep: probe the addresses named without asking them over NetBIOS
  std::vector<std::string> networks;      // the operands: the networks to sweep, as written
  std::vector<std::string> networkFiles;  // -f FILE, --file FILE ("-": standard input)
  bool bHelp = false;                     // --help, -h
  bool bVersion = false;                  // --version, -V
};

// The options, or the reason the command line is wrong.
struct SParsedOptions {
  SFinderOptions options;
  // Empty when the command line is good; otherwise one line (without its end) for the user.
  std::string error;
};

// Parses the arguments after the program's name, the way getopt_long reads them: a long option
// may be shortened to any prefix that names it alone, its value follows as "--wait=MS" or as the
// next argument; short options may be bundled ("-jw500"), a value following in the same or the
// next argument ("-fFILE", "-f FILE"); "--" ends the options, and every other argument names a
// network to sweep (checked by CheckNamedNetworks, NamedNetworks.h, before the run starts). The
// same parser on every platform, so that the program reads its command line alike everywhere.
SParsedOptions ParseFinderOptions(const std::vector<std::string>& arguments);

// The usage text, for --help.
std::string FinderUsage();

// The line after the one that names a bad argument, pointing to --help.
inline constexpr const char* kFinderHelpHint = "Try 'trevask-find --help' for more information.";
