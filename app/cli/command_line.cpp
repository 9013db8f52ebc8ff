/*
 * Turns the program's argument list into a CommandLine, builds the help text and maps a transfer's
 * outcome to an exit status. parseCommandLine first looks only for the help and version options,
 * which win over everything else. Otherwise it walks the arguments once: it splits "--opt=VALUE",
 * lets an option take its value from the next argument, and takes the first bare word as the
 * command. Only the first error is kept. After the walk, misfitOption checks that each option
 * given belongs to the chosen command. usageText joins fixed Czech text with the settings places,
 * the terminal wording and the journal path from helper functions.
 */
#include "app/cli/command_line.h"

#include <cstdlib>

#include "app/run/settings_location.h"
#include "app/run/state_folder.h"
#include "base/platform.h"

namespace {

struct Named {
  const char* word;
  Command command;
};
// commandNamed compares whole words, so "check" never matches "check-update" and the order of this
// table does not matter.
const Named commands[] = {{"import", Command::Import}, {"upload", Command::Upload},
                          {"sync", Command::Sync},     {"check-update", Command::CheckUpdate},
                          {"check", Command::Check},   {"journal", Command::Journal}};

// The only commands misfitOption lets take --dry-run.
bool isTransfer(Command c) { return c == Command::Import || c == Command::Upload || c == Command::Sync; }

// "--help" or "-h" anywhere asks for the help, else "--version" anywhere for the version; Window when neither.
Command askedForHelpOrVersion(const std::vector<std::string>& args) {
  // Nothing else is checked on this path, so "--help" next to an unknown option or command still
  // gives Help with no error.
  for (const std::string& arg : args)
    if (arg == "--help" || arg == "-h") return Command::Help;
  for (const std::string& arg : args)
    if (arg == "--version") return Command::Version;
  return Command::Window;
}

// An argument as given: "--opt=VALUE" is the option "--opt" with its value; anything else is all name.
struct Argument {
  std::string name, value;
  bool hasValue = false;
};
Argument splitArgument(const std::string& arg) {
  Argument a{arg, "", false};
  // Only arguments starting with "--" are split. A single-dash "-x=1" stays whole and later fails
  // as an unknown option.
  if (arg.rfind("--", 0) != 0) return a;
  if (const size_t eq = arg.find('='); eq != std::string::npos) {
    a.value = arg.substr(eq + 1);
    // Example: "--last=5" becomes name "--last", value "5" and hasValue true. "--out=" gives an
    // empty value, which takeValue rejects.
    a.name.resize(eq);
    a.hasValue = true;
  }
  return a;
}

// The command named `word`; false when none is.
bool commandNamed(const std::string& word, Command& command) {
  for (const Named& n : commands)
    if (word == n.word) {
      command = n.command;
      return true;
    }
  return false;
}

// Why an option given does not belong to the command; "" when all do.
std::string misfitOption(const CommandLine& line, bool outSeen, bool lastSeen) {
  const Command c = line.command;
  if (line.dryRun && !isTransfer(c)) return "--dry-run patří k příkazům import, upload a sync";
  // outSeen is passed in because outDir always holds a default, so the line alone cannot tell
  // whether --out was given.
  if (outSeen && !line.dryRun) return "--out patří k --dry-run";
  if (line.install && c != Command::CheckUpdate) return "--install patří k příkazu check-update";
  if (lastSeen && c != Command::Journal) return "--last patří k příkazu journal";
  // An empty settingsPath means --settings was not given, since takeValue already rejects an empty
  // value.
  if (c == Command::Journal && !line.settingsPath.empty()) return "--settings nepatří k příkazu journal";
  return "";
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  line.command = askedForHelpOrVersion(args);
  if (line.command != Command::Window) return line;

  bool commandSeen = false, outSeen = false, lastSeen = false;
  // Keeps the first error only; later texts are dropped.
  auto fail = [&line](std::string text) {
    if (line.error.empty()) line.error = std::move(text);
  };
  // The walk stops at the first error, so nothing after it is parsed or reported.
  for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
    auto [arg, value, hasValue] = splitArgument(args[i]);
    // The value of an option that takes one: after "=" or the next argument.
    auto takeValue = [&]() -> bool {
      // Without "=", the next argument is the value and i moves past it, so it is not read as a
      // command. Example: "sync --out dir" consumes "dir" at index 2.
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          fail("volba " + arg + " potřebuje hodnotu");
          return false;
        }
        // The next argument is taken as it stands, even when it starts with "-", so "--out
        // --dry-run" makes "--dry-run" the folder.
        value = args[++i];
      }
      if (value.empty()) {
        fail("volba " + arg + " potřebuje hodnotu");
        return false;
      }
      return true;
    };
    if (arg == "--settings") {
      if (takeValue()) line.settingsPath = value;
    } else if (arg == "--out") {
      if (takeValue()) {
        line.outDir = value;
        outSeen = true;
      }
    } else if (arg == "--last") {
      if (takeValue()) {
        char* end = nullptr;
        const long n = std::strtol(value.c_str(), &end, 10);
        // end must reach the string's end, so "5x" and "" fail. The range 1 to 1000000 keeps the
        // value within int before the cast.
        if (*end != '\0' || n < 1 || n > 1000000)
          fail("--last potřebuje kladné celé číslo, ne \"" + value + "\"");
        else
          line.lastRuns = static_cast<int>(n);
        lastSeen = true;
      }
    } else if ((arg == "--dry-run" || arg == "--install") && !hasValue) {
      (arg == "--dry-run" ? line.dryRun : line.install) = true;
    } else if (!arg.empty() && arg[0] == '-') {
      // This also catches "--dry-run=x" and "--install=x", whose hasValue skips the branch above.
      // The message quotes the argument as typed.
      fail("neznámá volba " + args[i]);
    } else if (commandSeen) {
      fail("nadbytečný argument " + arg);
    } else {
      commandSeen = true;
      // On an unknown word, commandNamed leaves command as Window, and the error carries the word.
      if (!commandNamed(arg, line.command)) fail("neznámý příkaz " + arg);
    }
  }
  // Runs only when parsing succeeded. With no command word, command stays Window, so "--dry-run"
  // alone fails here while "--settings FILE" alone passes.
  if (line.error.empty()) line.error = misfitOption(line, outSeen, lastSeen);
  return line;
}

namespace {

// The settings places ("v A, v B"), each on a line of its own after `indent`, so that the help stays within 80
// columns.
std::string placeLines(const std::string& places, const std::string& indent) {
  std::string lines;
  for (size_t from = 0;;) {
    const size_t comma = places.find(", v ", from);
    const std::string place = places.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
    // The first place follows the text already on the line; each later one starts a new line at
    // indent. Example: "v A, v B" becomes "v A" and then ",\n" + indent + "v B".
    lines += (from ? ",\n" + indent : "") + place;
    if (comma == std::string::npos) return lines;
    // Skips ", " only, so the next place keeps its leading "v ".
    from = comma + 2;
  }
}

}  // namespace

std::string usageText() {
  // 21 spaces match the column where the option descriptions start ("  --settings SOUBOR  ").
  const std::string optionIndent(21, ' ');
  // The raw text ends inside an indented line, so the first settings place continues after "vedle
  // programu,".
  return std::string(R"(Použití: lunvera [--settings SOUBOR]
        lunvera import|upload|sync [--settings SOUBOR]
                [--dry-run [--out SLOŽKA]]
        lunvera check [--settings SOUBOR]
        lunvera check-update [--settings SOUBOR] [--install]
        lunvera journal [--last N]
        lunvera --version

Bez příkazu otevře okno programu.

Příkazy (bez okna, bez displeje):
  import         načte změny z internetu do jídelny (protokol izmeny.txt se
                 zapíše, ale neotevře)
  upload         odešle data jídelny na internet
  sync           import, a když se povede, upload
  check          zkontroluje nastavení, přihlášení k oběma databázím, školu
                 na webu a pohledy jídelny; nic nezapíše
  check-update   zjistí, zda je na serveru novější verze; stáhne jen soubor
                 verze a nic neinstaluje
  journal        vypíše posledních N běhů z deníku (výchozí 10)

Volby:
  --settings SOUBOR  tento soubor nastavení; bez volby první nalezený
                     lunvera.ini: vedle programu,
                     )") +
         placeLines(settingsPlacesInWords(), optionIndent) + R"(
  --dry-run          náhled: čte obě databáze jako skutečný běh, příkazy,
                     které by poslal, zapíše po fázích do složky
                     a v databázích nic nezmění
  --out SLOŽKA       složka náhledu (výchozí lunvera-preview v pracovní složce)
  --install          s check-update: novou verzi stáhne, ověří a spustí její
                     instalaci
  --last N           s journal: počet vypsaných běhů
  --help, -h         tato nápověda
  --version          číslo verze programu

Průběh se vypisuje na standardní chybový výstup, )" +
         terminalInWords() + R"( s ukazatelem
průběhu každé fáze. Deník běhů:
)" + journalPathInWords() +
         R"(.

Návratové kódy:
  0  hotovo
  1  chyba (text chyby a co zkontrolovat na standardním chybovém výstupu),
     nebo běží jiný přenos téže školy; u check: nastavení má chybu
  2  chybné použití
  3  upload odmítnut: na serveru jsou nenačtené změny (nejdřív import)
)";
}

// Failed, and any value outside the three named outcomes, ends at kExitFailed.
ExitStatus exitStatus(TransferOutcome outcome) {
  switch (outcome) {
    case TransferOutcome::Done:
      return kExitDone;
    case TransferOutcome::Refused:
      return kExitRefused;
    case TransferOutcome::Failed:
      break;
  }
  return kExitFailed;
}
