#include "FinderOptions.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "NamedNetworks.h"
#include "Search.h"

namespace {

enum class EOption {
  kJson,
  kRemembered,
  kAll,
  kSave,
  kConfig,
  kWait,
  kRate,
  kFast,
  kWholeNetworks,
  kNoSweep,
  kFile,
  kHelp,
  kVersion
};

struct SLongOption {
  std::string_view name;
  EOption option;
  bool bTakesValue;
};

constexpr SLongOption kLongOptions[] = {
    {"json", EOption::kJson, false},
    {"remembered", EOption::kRemembered, false},
    {"all", EOption::kAll, false},
    {"save", EOption::kSave, false},
    {"config", EOption::kConfig, true},
    {"wait", EOption::kWait, true},
    {"rate", EOption::kRate, true},
    {"fast", EOption::kFast, false},
    {"whole-networks", EOption::kWholeNetworks, false},
    {"no-sweep", EOption::kNoSweep, false},
    {"file", EOption::kFile, true},
    {"help", EOption::kHelp, false},
    {"version", EOption::kVersion, false},
};

// The letters of the options that have one, as getopt reads them after a single "-".
struct SShortOption {
  char letter;
  std::string_view longName;
};

// Each long name must match a row of kLongOptions exactly; otherwise FindShortOption returns null
// and the letter is reported as unrecognized.
constexpr SShortOption kShortOptions[] = {
    {'f', "file"}, {'j', "json"}, {'w', "wait"}, {'h', "help"}, {'V', "version"}};

// The pointer refers to the constant table, so it stays valid and the caller does not own it.
const SLongOption* FindShortOption(char letter) {
  for (const SShortOption& shortOption : kShortOptions) {
    if (shortOption.letter != letter) continue;
    for (const SLongOption& option : kLongOptions) {
      if (option.name == shortOption.longName) return &option;
    }
  }
  return nullptr;
}

// The option that name spells in full, else the only one it begins; null when none or several.
const SLongOption* FindLongOption(std::string_view name) {
  const SLongOption* found = nullptr;
  int begun = 0;
  for (const SLongOption& option : kLongOptions) {
    if (option.name == name) return &option;
    if (!name.empty() && option.name.starts_with(name)) {
      found = &option;
      ++begun;
    }
  }
  // "wh" begins only "whole-networks" and finds it; "w" also begins "wait", so the count is 2 and
  // the result is null.
  return begun == 1 ? found : nullptr;
}

// Decimal, within [minimum, maximum].
bool ParseNumber(std::string_view text, int minimum, int maximum, int& number) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [parsedTo, error] = std::from_chars(text.data(), end, value);
  // The check against end rejects trailing text: "500ms" parses as 500 but stops at the "m". On
  // failure number is left untouched.
  if (error != std::errc() || parsedTo != end || value < minimum || value > maximum) return false;
  number = value;
  return true;
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

class CParser {
 public:
  explicit CParser(const std::vector<std::string>& arguments) : m_arguments(arguments) {}

  SParsedOptions Parse() {
    bool optionsEnded = false;
    // The header has no increment because the body moves m_next, once for the argument itself and
    // once more when an option takes the following argument as its value.
    for (m_next = 0; m_next < m_arguments.size() && m_result.error.empty();) {
      const std::string& argument = m_arguments[m_next++];
      if (!optionsEnded && argument == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && argument.starts_with("--")) {
        TakeLongOption(std::string_view(argument).substr(2));
      } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
        TakeShortOptions(argument);
      } else {
        // A lone "-" lands here as well, as does everything after "--", even if it begins with a
        // dash.
        m_result.options.networks.push_back(argument);
      }
    }
    CheckCombination();
    return m_result;
  }

 private:
  void TakeLongOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    // Without an equals sign, equals is npos and the whole text is the name. "wait=500" splits
    // into "wait" and "500".
    const std::string_view name = text.substr(0, equals);
    const SLongOption* option = FindLongOption(name);
    if (option == nullptr) {
      Fail("unrecognized option " + Quoted("--" + std::string(name)));
      return;
    }
    // Messages from here on show the full name even if the user shortened it.
    const std::string spelled = "--" + std::string(option->name);
    if (!option->bTakesValue) {
      if (equals != std::string_view::npos) Fail("option " + Quoted(spelled) + " takes no value");
      // This also runs after the failure above, which does no harm: the error is already set, so
      // it ends the pass.
      Apply(option->option, {});
      return;
    }
    if (equals != std::string_view::npos) {
      Apply(option->option, text.substr(equals + 1));
    } else if (m_next < m_arguments.size()) {
      // The next argument is taken whatever it looks like, so "--file -" can name standard input,
      // and "--wait --json" fails on "--json" as a number.
      Apply(option->option, m_arguments[m_next++]);
    } else {
      Fail("option " + Quoted(spelled) + " needs a value");
    }
  }

  // Letters may be bundled ("-jw500"); one that takes a value takes the rest of the argument,
  // else the next argument.
  void TakeShortOptions(const std::string& argument) {
    // For "-jw500", "j" is applied and the loop goes on; "w" then takes "500" and the return below
    // ends the bundle, so the digits are never read as letters.
    for (std::size_t i = 1; i < argument.size() && m_result.error.empty(); ++i) {
      const std::string spelled = std::string("-") + argument[i];
      const SLongOption* option = FindShortOption(argument[i]);
      if (option == nullptr) {
        Fail("unrecognized option " + Quoted(spelled));
      } else if (!option->bTakesValue) {
        Apply(option->option, {});
        continue;
      } else if (i + 1 < argument.size()) {
        // An equals sign is not stripped here: "-w=500" passes on "=500", which ParseNumber
        // rejects.
        Apply(option->option, std::string_view(argument).substr(i + 1));
      } else if (m_next < m_arguments.size()) {
        Apply(option->option, m_arguments[m_next++]);
      } else {
        Fail("option " + Quoted(spelled) + " needs a value");
      }
      return;
    }
  }

  void Apply(EOption option, std::string_view value) {
    switch (option) {
      case EOption::kJson:
        m_result.options.bJson = true;
        break;
      case EOption::kRemembered:
        m_result.options.bRemembered = true;
        break;
      case EOption::kAll:
        m_result.options.bAll = true;
        break;
      case EOption::kSave:
        m_result.options.bSave = true;
        break;
      case EOption::kConfig:
        if (value.empty()) Fail("--config needs the name of a file");
        m_result.options.configFile = value;
        break;
      case EOption::kWait:
        if (!ParseNumber(value, kMinWaitMilliseconds, kMaxWaitMilliseconds,
                         m_result.options.waitMilliseconds)) {
          Fail("--wait takes milliseconds from " + std::to_string(kMinWaitMilliseconds) + " to " +
               std::to_string(kMaxWaitMilliseconds) + ", not " + Quoted(value));
        }
        m_searchOption = "--wait";
        break;
      case EOption::kRate:
        if (!ParseNumber(value, kMinSendRate, kMaxSendRate, m_result.options.sendRate)) {
          Fail("--rate takes requests per second from " + std::to_string(kMinSendRate) + " to " +
               std::to_string(kMaxSendRate) + ", not " + Quoted(value));
        }
        m_searchOption = "--rate";
        break;
      case EOption::kFast:
        m_result.options.bFast = true;
        m_searchOption = "--fast";
        break;
      case EOption::kWholeNetworks:
        m_result.options.bWholeNetworks = true;
        m_searchOption = "--whole-networks";
        break;
      case EOption::kNoSweep:
        m_result.options.bNoSweep = true;
        m_searchOption = "--no-sweep";
        break;
      case EOption::kFile:
        m_result.options.networkFiles.emplace_back(value);
        break;
      case EOption::kHelp:
        m_result.options.bHelp = true;
        break;
      case EOption::kVersion:
        m_result.options.bVersion = true;
        break;
    }
  }

  // The re-probe of the remembered servers sweeps nothing and saves nothing; the local networks
  // are swept only when no network is named; a search that saves nothing has no use for a
  // settings file; and a search has no list of servers that must every one answer.
  void CheckCombination() {
    if (!m_result.error.empty()) return;
    const SFinderOptions& options = m_result.options;
    const bool named = !options.networks.empty() || !options.networkFiles.empty();
    if (!options.configFile.empty() && !options.bRemembered && !options.bSave) {
      Fail("--config goes with --remembered or --save");
    } else if (options.bRemembered) {
      if (options.bSave) {
        Fail("--save goes with a search, not with --remembered");
      } else if (!m_searchOption.empty()) {
        Fail(m_searchOption + " goes with a search, not with --remembered");
      } else if (named) {
        Fail("--remembered sweeps no network, so it takes none");
      }
    } else if (options.bAll) {
      Fail("--all goes with --remembered: a search knows no servers that must answer");
    } else if (options.bWholeNetworks && named) {
      Fail("--whole-networks sweeps the local networks, not the networks named");
    } else if (options.bNoSweep && !named) {
      Fail("--no-sweep probes the addresses named: name them");
    }
  }

  void Fail(std::string error) {
    // The first error is kept, so the user is told about the earliest mistake.
    if (m_result.error.empty()) m_result.error = std::move(error);
  }

  const std::vector<std::string>& m_arguments;
  std::size_t m_next = 0;
  SParsedOptions m_result;
  std::string m_searchOption;  // the last option given that only a search takes
};

}  // namespace

SParsedOptions ParseFinderOptions(const std::vector<std::string>& arguments) {
  return CParser(arguments).Parse();
}

std::string FinderUsage() {
  const std::string minWait = std::to_string(kMinWaitMilliseconds);
  const std::string maxWait = std::to_string(kMaxWaitMilliseconds);
  return "Usage: trevask-find [OPTION]... [NETWORK]...\n"
         "Finds the Tarvolo servers on the local /24 networks, or on the networks\n"
         "named, and prints each server's URL on standard output the moment it is\n"
         "found. A NETWORK is an address a.b.c.d or a block a.b.c.d/n, n from " +
         std::to_string(kWidestNamedPrefix) +
         " to 32.\n"
         "\n"
         "  -f, --file FILE     sweep the networks listed in FILE, one a line\n"
         "                      ('-': standard input; '#' begins a comment)\n"
         "      --whole-networks  sweep each local network by its netmask, not\n"
         "                      only its /24 (at most the /16 around the address)\n"
         "      --no-sweep      ask every address named over HTTP at once, without a\n"
         "                      node-status request first (for servers that do not\n"
         "                      answer one)\n"
         "  -j, --json          one JSON object per server (url, address, port,\n"
         "                      version, name, mac)\n"
         "      --remembered    search nothing: print the servers remembered in\n"
         "                      conf.dat that answer, in their remembered order;\n"
         "                      each that does not is named on standard error\n"
         "      --all           with --remembered: exit with 0 only when every one\n"
         "                      answered, with 3 when some did not\n"
         "      --save          after a complete search that found servers,\n"
         "                      remember them in conf.dat, as the window does\n"
         "      --config FILE   read and write FILE instead of the user's conf.dat\n"
         "  -w, --wait MS       wait MS milliseconds for the answers to each round\n"
         "                      of requests (" +
         minWait + " to " + maxWait + ", default " + std::to_string(kDefaultWaitMilliseconds) +
         ");\n"
         "                      a sweep takes 254 rounds\n"
         "      --fast          no wait per round: ask every address as fast as the\n"
         "                      rate allows, then listen for late answers as long as\n"
         "                      the answers seen took (0.2 to 2 s)\n"
         "      --rate N        send at most N requests a second in all\n"
         "                      (" +
         std::to_string(kMinSendRate) + " to " + std::to_string(kMaxSendRate) + ", default " +
         std::to_string(kDefaultSendRate) +
         ")\n"
         "  -h, --help          print this help and exit\n"
         "  -V, --version       print the version and exit\n"
         "\n"
         "Exit status: 0 when a server was found, 1 when none was, 2 on an error (a bad\n"
         "argument or network, no local network, the search port " +
         std::to_string(kSearchLocalPort) +
         " in use, a failed\n"
         "write); 3 with --all when some remembered server did not answer; 130, 143 or\n"
         "129 when stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP; 141 when the reader\n"
         "of standard output went away.\n";
}
