#include "FinderOptions.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "Search.h"

namespace {

enum class EOption { kJson, kRemembered, kSave, kConfig, kWait, kHelp, kVersion };

struct SLongOption {
  std::string_view name;
  EOption option;
  bool bTakesValue;
};

constexpr SLongOption kLongOptions[] = {
    {"json", EOption::kJson, false},       {"remembered", EOption::kRemembered, false},
    {"save", EOption::kSave, false},       {"config", EOption::kConfig, true},
    {"wait", EOption::kWait, true},        {"help", EOption::kHelp, false},
    {"version", EOption::kVersion, false},
};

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
  return begun == 1 ? found : nullptr;
}

// Decimal, within the window's limits.
bool ParseWait(std::string_view text, int& milliseconds) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [parsedTo, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || parsedTo != end || value < kMinWaitMilliseconds ||
      value > kMaxWaitMilliseconds)
    return false;
  milliseconds = value;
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
    for (m_next = 0; m_next < m_arguments.size() && m_result.error.empty();) {
      const std::string& argument = m_arguments[m_next++];
      if (!optionsEnded && argument == "--") {
        optionsEnded = true;
      } else if (!optionsEnded && argument.starts_with("--")) {
        TakeLongOption(std::string_view(argument).substr(2));
      } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
        TakeShortOptions(argument);
      } else {
        Fail("unexpected argument " + Quoted(argument) + ": the program takes none");
      }
    }
    CheckCombination();
    return m_result;
  }

 private:
  void TakeLongOption(std::string_view text) {
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const SLongOption* option = FindLongOption(name);
    if (option == nullptr) {
      Fail("unrecognized option " + Quoted("--" + std::string(name)));
      return;
    }
    const std::string spelled = "--" + std::string(option->name);
    if (!option->bTakesValue) {
      if (equals != std::string_view::npos) Fail("option " + Quoted(spelled) + " takes no value");
      Apply(option->option, {});
      return;
    }
    if (equals != std::string_view::npos) {
      Apply(option->option, text.substr(equals + 1));
    } else if (m_next < m_arguments.size()) {
      Apply(option->option, m_arguments[m_next++]);
    } else {
      Fail("option " + Quoted(spelled) + " needs a value");
    }
  }

  void TakeShortOptions(const std::string& argument) {
    if (argument == "-h") {
      Apply(EOption::kHelp, {});
    } else {
      Fail("unrecognized option " + Quoted(argument));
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
      case EOption::kSave:
        m_result.options.bSave = true;
        break;
      case EOption::kConfig:
        if (value.empty()) Fail("--config needs the name of a file");
        m_result.options.configFile = value;
        break;
      case EOption::kWait:
        if (!ParseWait(value, m_result.options.waitMilliseconds)) {
          Fail("--wait takes milliseconds from " + std::to_string(kMinWaitMilliseconds) + " to " +
               std::to_string(kMaxWaitMilliseconds) + ", not " + Quoted(value));
        }
        m_bWaitGiven = true;
        break;
      case EOption::kHelp:
        m_result.options.bHelp = true;
        break;
      case EOption::kVersion:
        m_result.options.bVersion = true;
        break;
    }
  }

  // The re-probe of the remembered servers sweeps nothing and saves nothing; a search that saves
  // nothing has no use for a settings file.
  void CheckCombination() {
    if (!m_result.error.empty()) return;
    const SFinderOptions& options = m_result.options;
    if (!options.configFile.empty() && !options.bRemembered && !options.bSave) {
      Fail("--config goes with --remembered or --save");
      return;
    }
    if (!options.bRemembered) return;
    if (m_result.options.bSave) {
      Fail("--save goes with a search, not with --remembered");
    } else if (m_bWaitGiven) {
      Fail("--wait goes with a search, not with --remembered");
    }
  }

  void Fail(std::string error) {
    if (m_result.error.empty()) m_result.error = std::move(error);
  }

  const std::vector<std::string>& m_arguments;
  std::size_t m_next = 0;
  SParsedOptions m_result;
  bool m_bWaitGiven = false;
};

}  // namespace

SParsedOptions ParseFinderOptions(const std::vector<std::string>& arguments) {
  return CParser(arguments).Parse();
}

std::string FinderUsage() {
  const std::string minWait = std::to_string(kMinWaitMilliseconds);
  const std::string maxWait = std::to_string(kMaxWaitMilliseconds);
  return "Usage: trevask-find [OPTION]...\n"
         "Finds the Tarvolo servers on the local /24 networks and prints each server's URL on\n"
         "standard output the moment it is found.\n"
         "\n"
         "  --json          one JSON object per server (url, address, port, version)\n"
         "  --remembered    search nothing: print the servers remembered in conf.dat that\n"
         "                  answer, in their remembered order\n"
         "  --save          after a complete search that found servers, remember them in\n"
         "                  conf.dat, as the window does\n"
         "  --config FILE   read and write FILE instead of the user's conf.dat\n"
         "  --wait MS       wait MS milliseconds for each address's answer (" +
         minWait + " to " + maxWait + ", default " + std::to_string(kDefaultWaitMilliseconds) +
         ")\n"
         "  -h, --help      print this help and exit\n"
         "      --version   print the version and exit\n"
         "\n"
         "Exit status: 0 when a server was found, 1 when none was, 2 on an error (a bad\n"
         "argument, no local network, the search port " +
         std::to_string(kSearchLocalPort) +
         " in use,\n"
         "a conf.dat that cannot be read or saved), 130 when interrupted.\n";
}
