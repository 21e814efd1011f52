// The command line, read as getopt_long reads it, on every platform alike.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FinderOptions.h"

namespace {

using Arguments = std::vector<std::string>;

struct SGoodCase {
  Arguments arguments;
  SFinderOptions expected;
};

// Sets the six fields that the good cases compare. The rest keep the defaults of SFinderOptions
// and are checked by the tests of networks and of the settings file.
SFinderOptions With(bool json, bool remembered, bool save, int wait = 20, bool help = false,
                    bool version = false) {
  SFinderOptions options;
  options.bJson = json;
  options.bRemembered = remembered;
  options.bSave = save;
  options.waitMilliseconds = wait;
  options.bHelp = help;
  options.bVersion = version;
  return options;
}

// "--wa" is enough for --wait because --whole-networks differs from it at the second letter; "--w"
// fits both and is among the bad cases. In a bundle, letters are read until one takes a value,
// which is then the rest of the argument or the next one: "-jw40" and "-jw", "40" both give JSON
// and 40 ms. Help does not end the reading, so "-hjV" sets all three.
const SGoodCase kGoodCases[] = {
    {{}, With(false, false, false)},
    {{"--json"}, With(true, false, false)},
    {{"--remembered", "--json"}, With(true, true, false)},
    {{"--save", "--json"}, With(true, false, true)},
    // Any prefix that names one option alone.
    {{"--j", "--sa"}, With(true, false, true)},
    {{"--rem"}, With(false, true, false)},
    {{"--wait", "20"}, With(false, false, false, 20)},
    {{"--wait=10000"}, With(false, false, false, 10000)},
    {{"--wa", "250"}, With(false, false, false, 250)},
    {{"--wai=4321", "--wait", "300"}, With(false, false, false, 300)},  // the last one counts
    {{"--help"}, With(false, false, false, 20, true)},
    {{"-h"}, With(false, false, false, 20, true)},
    {{"--version"}, With(false, false, false, 20, false, true)},
    // Short options as getopt reads them: bundled, a value attached or in the next argument.
    {{"-V"}, With(false, false, false, 20, false, true)},
    {{"-j", "--save"}, With(true, false, true)},
    {{"-w", "500"}, With(false, false, false, 500)},
    {{"-w500", "-j"}, With(true, false, false, 500)},
    {{"-jw", "40"}, With(true, false, false, 40)},
    {{"-jw40"}, With(true, false, false, 40)},
    {{"-hjV"}, With(true, false, false, 20, true, true)},
    {{"--v"}, With(false, false, false, 20, false, true)},
    {{"--"}, With(false, false, false)},
    {{"--json", "--"}, With(true, false, false)},
};

TEST(FinderOptionsTest, GoodCommandLinesGiveTheirOptions) {
  for (const SGoodCase& good : kGoodCases) {
    const SParsedOptions parsed = ParseFinderOptions(good.arguments);
    const std::string shown = testing::PrintToString(good.arguments);
    // No error text is the sign of an accepted line; the options are compared only to the given
    // case's fields.
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.bJson, good.expected.bJson) << shown;
    EXPECT_EQ(parsed.options.bRemembered, good.expected.bRemembered) << shown;
    EXPECT_EQ(parsed.options.bSave, good.expected.bSave) << shown;
    EXPECT_EQ(parsed.options.waitMilliseconds, good.expected.waitMilliseconds) << shown;
    EXPECT_EQ(parsed.options.bHelp, good.expected.bHelp) << shown;
    EXPECT_EQ(parsed.options.bVersion, good.expected.bVersion) << shown;
  }
}

struct SBadCase {
  Arguments arguments;
  // Looked for anywhere in the error. The quotes, where given, pin the whole word: '19' would not
  // be found in a message about '190'. The entries without quotes are for options that are known
  // but do not fit together, where -w is reported by its long name, --wait.
  const char* named;  // what the error line must name
};

const SBadCase kBadCases[] = {
    {{"--wait"}, "'--wait'"},
    {{"--wait", "19"}, "'19'"},
    {{"--wait", "10001"}, "'10001'"},
    {{"--wait", "0x20"}, "'0x20'"},
    {{"--wait", "+50"}, "'+50'"},
    {{"--wait", "-20"}, "'-20'"},
    {{"--wait", ""}, "''"},
    {{"--wait=20ms"}, "'20ms'"},
    {{"--wait", " 20"}, "' 20'"},
    {{"--wait", "99999999999999999999"}, "'99999999999999999999'"},
    {{"--json=yes"}, "'--json'"},
    {{"--bogus"}, "'--bogus'"},
    {{"--jsonx"}, "'--jsonx'"},
    {{"--=x"}, "'--'"},
    {{"-q"}, "'-q'"},
    {{"-hq"}, "'-q'"},
    {{"-f"}, "'-f'"},
    {{"--file"}, "'--file'"},
    {{"--w", "50"}, "'--w'"},  // --wait or --whole-networks
    {{"--rate", "9"}, "'9'"},
    {{"--rate", "20001"}, "'20001'"},
    {{"--rate=fast"}, "'fast'"},
    {{"--fast=1"}, "'--fast'"},
    {{"-x"}, "'-x'"},
    {{"-jx"}, "'-x'"},
    {{"-v"}, "'-v'"},
    {{"-J"}, "'-J'"},
    {{"-w"}, "'-w'"},
    {{"-jw"}, "'-w'"},
    {{"-w5"}, "'5'"},
    {{"-w", "20ms"}, "'20ms'"},
    {{"-w", "-1"}, "'-1'"},  // the next argument is the value, whatever it begins with
    {{"--remembered", "-w", "50"}, "--wait"},
    {{"--help", "--bogus"}, "'--bogus'"},
    {{"--bogus", "--wait", "1"}, "'--bogus'"},  // the first mistake is the one reported
    {{"--remembered", "--save"}, "--save"},
    {{"--save", "--remembered"}, "--save"},
    {{"--remembered", "--wait", "50"}, "--wait"},
    {{"--remembered", "--fast"}, "--fast"},
    {{"--rate", "100", "--remembered"}, "--rate"},
    {{"--remembered", "10.0.0.0/24"}, "--remembered"},
    {{"--remembered", "-f", "list"}, "--remembered"},
    {{"--whole-networks", "10.0.0.1"}, "--whole-networks"},
    {{"--whole-networks", "--file=-"}, "--whole-networks"},
    // Without an address named there is nothing to probe.
    {{"--no-sweep"}, "--no-sweep"},
    {{"--remembered", "--no-sweep"}, "--no-sweep"},
    {{"--remembered", "--config"}, "'--config'"},
    {{"--remembered", "--config="}, "--config"},
    {{"--config", "/x"}, "--config"},  // a search that saves nothing reads no settings
    // Only the remembered servers are a list that must every one answer.
    {{"--all"}, "--all"},
    {{"--all", "--save"}, "--all"},
    {{"--all", "10.0.0.1"}, "--all"},
    {{"--remembered", "--all=yes"}, "'--all'"},
};

// Networks are operands, kept as written until the search reads them; "--" lets one begin with
// a dash. The search's own options go with them.
TEST(FinderOptionsTest, NetworksAndTheSweepsOptionsAreKept) {
  const struct {
    Arguments arguments;
    std::vector<std::string> networks;
    std::vector<std::string> files;
    int rate;
    bool fast;
    bool whole;
  } cases[] = {
      {{"10.0.0.0/24", "--json", "192.168.1.7"},
       {"10.0.0.0/24", "192.168.1.7"},
       {},
       2000,
       false,
       false},
      {{"-f", "list", "-fother", "--file=-", "--fi", "x"},
       {},
       {"list", "other", "-", "x"},
       2000,
       false,
       false},
      {{"--fast", "--rate", "500", "10.0.0.1"}, {"10.0.0.1"}, {}, 500, true, false},
      {{"--rate=10", "--rate=20000"}, {}, {}, 20000, false, false},
      {{"--whole-networks"}, {}, {}, 2000, false, true},
      {{"--who"}, {}, {}, 2000, false, true},
      {{"--", "-x", "--json"}, {"-x", "--json"}, {}, 2000, false, false},
      {{"-"}, {"-"}, {}, 2000, false, false},
      {{"-hf", "list"}, {}, {"list"}, 2000, false, false},
  };
  for (const auto& c : cases) {
    const SParsedOptions parsed = ParseFinderOptions(c.arguments);
    const std::string shown = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.error, "") << shown;
    EXPECT_EQ(parsed.options.networks, c.networks) << shown;
    EXPECT_EQ(parsed.options.networkFiles, c.files) << shown;
    EXPECT_EQ(parsed.options.sendRate, c.rate) << shown;
    EXPECT_EQ(parsed.options.bFast, c.fast) << shown;
    EXPECT_EQ(parsed.options.bWholeNetworks, c.whole) << shown;
  }
}

TEST(FinderOptionsTest, NoSweepTakesTheNetworksNamed) {
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--no-sweep", "10.0.0.7"}, {"--no", "-f", "list"}}) {
    const SParsedOptions parsed = ParseFinderOptions(arguments);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(arguments);
    EXPECT_TRUE(parsed.options.bNoSweep) << testing::PrintToString(arguments);
  }
  EXPECT_FALSE(ParseFinderOptions({"10.0.0.7"}).options.bNoSweep);
}

TEST(FinderOptionsTest, BadCommandLinesAreRefusedNamingTheMistake) {
  for (const SBadCase& bad : kBadCases) {
    const SParsedOptions parsed = ParseFinderOptions(bad.arguments);
    const std::string shown = testing::PrintToString(bad.arguments);
    // A bad line that was accepted without an error text fails here too, since the name is then
    // not found.
    EXPECT_NE(parsed.error.find(bad.named), std::string::npos)
        << shown << " gave the error: " << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << shown << ": one line";
  }
}

TEST(FinderOptionsTest, AllGoesWithRemembered) {
  for (const Arguments& arguments :
       {Arguments{"--remembered", "--all"}, Arguments{"--all", "--remembered", "--json"},
        Arguments{"--a", "--rem"}}) {
    const SParsedOptions parsed = ParseFinderOptions(arguments);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(arguments);
    EXPECT_TRUE(parsed.options.bAll) << testing::PrintToString(arguments);
    EXPECT_TRUE(parsed.options.bRemembered) << testing::PrintToString(arguments);
  }
  EXPECT_FALSE(ParseFinderOptions({"--remembered"}).options.bAll);
}

TEST(FinderOptionsTest, ConfigNamesTheSettingsFileOfTheReprobeOrTheSave) {
  // --config is good only beside --remembered or --save, before or after it. Its value is kept as
  // written: a relative path stays relative, and a dash is taken as the value, not as an option.
  const struct {
    Arguments arguments;
    std::string file;
  } cases[] = {
      {{"--remembered", "--config", "/x/conf.dat"}, "/x/conf.dat"},
      {{"--save", "--config=rel.dat"}, "rel.dat"},
      {{"--conf", "-", "--save"}, "-"},
      {{"--save"}, ""},
  };
  for (const auto& c : cases) {
    const SParsedOptions parsed = ParseFinderOptions(c.arguments);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.options.configFile, c.file) << testing::PrintToString(c.arguments);
  }
}

TEST(FinderOptionsTest, UsageNamesEveryOptionAndTheWaitLimits) {
  const std::string usage = FinderUsage();
  for (const char* named : {"-j, --json",
                            "--remembered",
                            "--save",
                            "--config FILE",
                            "-w, --wait MS",
                            "-h, --help",
                            "-V, --version",
                            "20 to 10000",
                            "default 20",
                            "4321",
                            "130",
                            "143",
                            "129",
                            "141",
                            "[NETWORK]...",
                            "-f, --file FILE",
                            "--whole-networks",
                            "--fast",
                            "--rate N",
                            "10 to 20000",
                            "default 2000",
                            "--all",
                            "3 with --all"}) {
    EXPECT_NE(usage.find(named), std::string::npos) << named;
  }
}

TEST(FinderOptionsTest, UsageFitsIn80Columns) {
  const std::string usage = FinderUsage();
  for (std::size_t start = 0, end = 0; start < usage.size(); start = end + 1) {
    end = usage.find('\n', start);
    // This has to stop the test: with no line end found, end is npos, end + 1 wraps to 0 and the
    // loop would start again from the top for ever.
    ASSERT_NE(end, std::string::npos) << "the usage ends with a line end";
    // end is the position of the line end itself, so the 80 do not count it.
    EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
  }
}

}  // namespace
