#include "FinderOptions.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "Search.h"

namespace {

enum class EOption { kJson, kRemembered, kSave, kWait, kHelp, kVersion };

struct SLongOption {
  std::string_view name;
  EOption option;
  bool bTakesValue;
};

constexpr SLongOption kLongOptions[] = {
    {"json", EOption::kJson, false}, {"remembered", EOption::kRemembered, false},
    {"save", EOption::kSave, false}, {"wait", EOption::kWait, true},
    {"help", EOption::kHelp, false}, {"version", EOption::kVersion, false},
};

// The letters of the options that have one, as getopt reads them after a single "-".
struct SShortOption {
  char letter;
  std::string_view longName;
};

constexpr SShortOption kShortOptions[] = {
    {'j', "json"}, {'w', "wait"}, {'h', "help"}, {'V', "version"}};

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

  // Letters may be bundled ("-jw500"); one that takes a value takes the rest of the argument,
  // else the next argument.
  void TakeShortOptions(const std::string& argument) {
    for (std::size_t i = 1; i < argument.size() && m_result.error.empty(); ++i) {
      const std::string spelled = std::string("-") + argument[i];
      const SLongOption* option = FindShortOption(argument[i]);
      if (option == nullptr) {
        Fail("unrecognized option " + Quoted(spelled));
      } else if (!option->bTakesValue) {
        Apply(option->option, {});
        continue;
      } else if (i + 1 < argument.size()) {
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
      case EOption::kSave:
        m_result.options.bSave = true;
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

  // The re-probe of the remembered servers sweeps nothing and saves nothing.
  void CheckCombination() {
    if (!m_result.error.empty() || !m_result.options.bRemembered) return;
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
         "Finds the Tarvolo servers on the local /24 networks and prints each server's\n"
         "URL on standard output the moment it is found.\n"
         "\n"
         "  -j, --json         one JSON object per server (url, address, port, version)\n"
         "      --remembered   search nothing: print the servers remembered in conf.dat\n"
         "                     that answer, in their remembered order\n"
         "      --save         after a complete search that found servers, remember them\n"
         "                     in conf.dat, as the window does\n"
         "  -w, --wait MS      wait MS milliseconds for each address's answer\n"
         "                     (" +
         minWait + " to " + maxWait + ", default " + std::to_string(kDefaultWaitMilliseconds) +
         "); a sweep takes 254 times that\n"
         "  -h, --help         print this help and exit\n"
         "  -V, --version      print the version and exit\n"
         "\n"
         "Exit status: 0 when a server was found, 1 when none was, 2 on an error (a bad\n"
         "argument, no local network, the search port " +
         std::to_string(kSearchLocalPort) +
         " in use, a failed write);\n"
         "130, 143 or 129 when stopped by SIGINT (Ctrl-C), SIGTERM or SIGHUP; 141 when\n"
         "the reader of standard output went away.\n";
}
