#include "import/change_protocol.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/cp1250.h"
#include "base/platform.h"
#include "base/text_utils.h"
#include "db/query.h"
#include "db/script_runner.h"
#include "db/sql_literal.h"
#include "db/trace_file.h"

namespace {

// The grouped queries' second lines: sign-offs have no order after the change, sign-ons none before it.
const char* const kSignOffTail = " and OBJ_N=\"0\" group by datum,jidlo,skupina order by datum,jidlo,skupina;";
const char* const kSignOnTail =
    " and OBJ_P=\"0\" group by datum,jidlo,skupina,obj_n order by datum,jidlo,skupina,obj_n;";

std::string groupedHead(const std::string& ico) {
  return "select *,count(*) as kolik from zmeny WHERE precteno is null and ICO=" + webText(ico);
}

// A grouped query as one statement of a script: its two lines, without the tail's closing ";".
std::string groupedStatement(const std::string& ico, std::string_view tail) {
  return groupedHead(ico) + "\r\n" + std::string(tail.substr(0, tail.size() - 1));
}

// One line per row of a grouped query: day text, meal, group and count.
void appendGroupLines(std::vector<std::string>& lines, Query& query, const std::string& ico, const char* tail) {
  query.openSql({groupedHead(ico), tail});
  for (query.first(); !query.eof(); query.next())
    lines.push_back(PadRight(query.asString("dentx"), 25) + PadRight(query.asString("jidlo"), 10) +
                    PadRight(query.asString("skupina"), 10) + PadRight(query.asString("kolik"), 5));
}

// Nets sign-ons against sign-offs per day, meal and group, one counter per order value "1" to "4". The counters
// are 16 bits wide and wrap, like the counts they print.
class SummaryNetting {
 public:
  explicit SummaryNetting(std::vector<std::string>& lines) : lines_(lines) {}

  void add(Query& row) {
    const DateTime day = row.asDateTime("datum");
    const std::string meal = row.asString("jidlo");
    const std::string group = row.asString("skupina");
    if (!(day == day_ && meal == meal_ && group == group_)) {
      flush();
      day_ = day;
      meal_ = meal;
      group_ = group;
      for (auto& c : counters_) c = 0;
      lineStart_ = PadRight(row.asString("dentx"), 25) + PadRight(meal, 10) + PadRight(group, 5);
    }
    const auto n = static_cast<int16_t>(row.asInteger("kolik"));
    if (int16_t* c = counterOf(row.asString("obj_n"))) *c = static_cast<int16_t>(*c + n);
    if (int16_t* c = counterOf(row.asString("obj_p"))) *c = static_cast<int16_t>(*c - n);
  }

  /// Appends the current group's line unless all its counters are 0.
  void flush() {
    if (counters_[0] == 0 && counters_[1] == 0 && counters_[2] == 0 && counters_[3] == 0) return;
    std::string line = lineStart_;
    for (int16_t c : counters_) line += PadLeft(std::to_string(c), 5);
    lines_.push_back(std::move(line));
  }

 private:
  int16_t* counterOf(const std::string& orderValue) {
    if (orderValue.size() != 1 || orderValue[0] < '1' || orderValue[0] > '4') return nullptr;
    return &counters_[orderValue[0] - '1'];
  }

  std::vector<std::string>& lines_;
  DateTime day_ = 0;
  std::string meal_, group_, lineStart_;
  int16_t counters_[4] = {0, 0, 0, 0};
};

}  // namespace

void saveChangeProtocol(const std::string& ico, Query& ZQuery1, ScriptRunner& ZSQLProcessor1,
                        const std::string& folder) {
  const std::string columns = cz("   datum               jídlo    skupina    počet");
  std::vector<std::string> lines;

  lines.push_back(cz("odhlášky na den po skupinách"));
  lines.push_back(std::string(28, '-'));
  lines.push_back(columns);
  lines.push_back(std::string(48, '-'));
  lines.push_back("");
  appendGroupLines(lines, ZQuery1, ico, kSignOffTail);
  lines.push_back("");
  lines.push_back("");

  lines.push_back(cz("přihlášení na den po skupinách"));
  lines.push_back(std::string(30, '-'));
  lines.push_back(columns);
  lines.push_back(std::string(48, '-'));
  lines.push_back("");
  appendGroupLines(lines, ZQuery1, ico, kSignOnTail);
  lines.push_back("");
  lines.push_back("");

  lines.push_back("sumarizace na den ");
  lines.push_back(std::string(30, '-'));
  lines.push_back(cz("   datum               jídlo    skupina     A    B    C    D"));
  lines.push_back(std::string(60, '-'));
  lines.push_back("");

  // The summary table: the grouped sign-offs and sign-ons of this import, rebuilt every time.
  SqlScript summary = webScript(false);
  summary.add("DROP table IF EXISTS tmp" + ico);
  summary.addSpread("CREATE table tmp" + ico + "\r\n" + groupedStatement(ico, kSignOffTail));
  summary.addSpread("INSERT into tmp" + ico + "\r\n" + groupedStatement(ico, kSignOnTail));
  summary.add("commit");
  ZSQLProcessor1.execute(std::move(summary));

  ZQuery1.openSql({"select * from tmp" + ico + " order by datum, jidlo, skupina, obj_p, obj_n;"});
  SummaryNetting netting(lines);
  for (ZQuery1.first(); !ZQuery1.eof(); ZQuery1.next()) netting.add(ZQuery1);
  netting.flush();

  lines.push_back("");
  lines.push_back("");
  lines.push_back(protocolDateTimeLine(localNow()));
  saveLines(lines, folder + kPendingChangeProtocolFile);
}

std::string protocolDateTimeLine(DateTime now) {
  const DateTimeParts t = decodeDateTime(now);
  std::string line = std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
  if (t.hour != 0 || t.minute != 0 || t.second != 0) {
    auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    line += " " + std::to_string(t.hour) + ":" + two(t.minute) + ":" + two(t.second);
  }
  return line;
}
namespace {

// "izmeny-yyyy-mm-dd-hhnnss.txt": what a dated copy's name is, and nothing else.
bool isCopyName(const std::string& name) {
  static const std::string pattern = "izmeny-dddd-dd-dd-dddddd.txt";
  if (name.size() != pattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (pattern[i] == 'd' ? name[i] < '0' || name[i] > '9' : name[i] != pattern[i]) return false;
  return true;
}

std::string copyName(DateTime now) {
  const DateTimeParts t = decodeDateTime(now);
  auto two = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return "izmeny-" + std::to_string(t.year) + "-" + two(t.month) + "-" + two(t.day) + "-" + two(t.hour) +
         two(t.minute) + two(t.second) + ".txt";
}

}  // namespace

std::vector<std::string> changeProtocolCopies(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (std::filesystem::directory_iterator it(nativePath(folder + kChangeProtocolCopies), error), end;
       !error && it != end; it.increment(error)) {
    const std::string name = fromNativePath(it->path().filename());
    if (isCopyName(name)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string commitChangeProtocol(const std::string& folder) {
  // Read once and written twice, each by a whole-file replace: the protocol and its copy are the same bytes.
  const std::vector<std::string> lines = loadSavedLines(folder + kPendingChangeProtocolFile);
  saveLines(lines, folder + kChangeProtocolFile);
  deleteFile(folder + kPendingChangeProtocolFile);
  const std::string copies = folder + kChangeProtocolCopies;
  makeOwnerOnlyFolder(copies);
  const std::string copy = copies + "/" + copyName(localNow());
  saveLines(lines, copy);
  std::vector<std::string> names = changeProtocolCopies(folder);
  for (size_t i = 0; i + kChangeProtocolCopiesKept < names.size(); ++i) deleteFile(copies + "/" + names[i]);
  return copy;
}

void discardChangeProtocol(const std::string& folder) noexcept {
  try {
    deleteFile(folder + kPendingChangeProtocolFile);
  } catch (...) {
    // Left as it is: the next import overwrites it, and it is never shown as the protocol.
  }
}
