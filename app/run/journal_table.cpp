#include "app/run/journal_table.h"

#include <algorithm>
#include <map>

namespace {

// The widest line the table writes: one column short of an 80-column console, which would otherwise wrap a full
// line and leave an empty one after it.
constexpr size_t kLineWidth = 79;
// How far an error text stands in under its line.
const std::string kErrorIndent = "    ";

// Characters of a UTF-8 text, for aligning columns.
size_t width(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string padded(const std::string& text, size_t to) {
  const size_t w = width(text);
  return w >= to ? text : text + std::string(to - w, ' ');
}

std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The byte index in `text` after `characters` UTF-8 characters (or its end).
size_t afterCharacters(const std::string& text, size_t characters) {
  size_t i = 0;
  for (; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && characters-- == 0) break;
  return i;
}

// The error text on lines of at most kLineWidth characters, each standing in by kErrorIndent; broken between
// words, and inside a word only when it alone is too long.
std::string wrappedError(const std::string& error) {
  const size_t room = kLineWidth - kErrorIndent.size();
  std::string text = oneLine(error), out;
  while (!text.empty()) {
    size_t cut = text.size();
    if (width(text) > room) {
      const size_t limit = afterCharacters(text, room);
      const size_t blank = text.rfind(' ', limit);
      cut = blank != std::string::npos && blank > 0 ? blank : limit;
    }
    out += kErrorIndent + text.substr(0, cut) + "\n";
    text.erase(0, cut);
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  }
  return out;
}

// The end as the table shows it: the time of day, with "+N" when it fell N days after the start.
std::string endText(const std::string& start, const std::string& end) {
  if (end.size() < 19 || start.size() < 10) return end;
  const std::string time = end.substr(11);
  const auto days = [](const std::string& stamp) {
    // Days since 1 March of year 0 of the proleptic Gregorian calendar: enough to subtract two dates.
    int y = std::stoi(stamp.substr(0, 4)), m = std::stoi(stamp.substr(5, 2)), d = std::stoi(stamp.substr(8, 2));
    if (m <= 2) {
      --y;
      m += 12;
    }
    return 365L * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + d;
  };
  try {
    const long later = days(end) - days(start);
    return later > 0 ? time + "+" + std::to_string(later) : time;
  } catch (const std::exception&) {
    return end;  // not a time stamp of ours: shown as it stands
  }
}

// One run's records: its stages and its own record (if it was written).
struct Run {
  std::vector<const JournalRecord*> stages;
  const JournalRecord* own = nullptr;
};

// The last `lastRuns` runs (all when negative) in the order they started.
std::vector<Run> lastRunsOf(const std::vector<JournalRecord>& records, int lastRuns) {
  std::vector<std::string> order;
  std::map<std::string, Run> runs;
  for (const JournalRecord& r : records) {
    auto [it, added] = runs.try_emplace(r.run);
    if (added) order.push_back(r.run);
    if (r.stage.empty())
      it->second.own = &r;
    else
      it->second.stages.push_back(&r);
  }
  if (lastRuns >= 0 && order.size() > static_cast<size_t>(lastRuns)) order.erase(order.begin(), order.end() - lastRuns);
  std::vector<Run> result;
  for (const std::string& id : order) result.push_back(runs[id]);
  return result;
}

// The columns of one line of the table; the error goes under its line.
struct Row {
  std::vector<std::string> cells;
  std::string error;
};

// The heading, then per run its own line and a line per stage.
std::vector<Row> tableRows(const std::vector<Run>& runs) {
  std::vector<Row> rows;
  rows.push_back({{"začátek", "konec", "ICO", "operace", "řádků", "výsledek"}, ""});
  for (const Run& run : runs) {
    const JournalRecord* first = run.own ? run.own : run.stages.front();
    // A run's error stands once, under the stage it ended in when one did.
    const bool stageSaysIt = run.own && std::any_of(run.stages.begin(), run.stages.end(), [&](const JournalRecord* s) {
                               return !s->error.empty() && oneLine(s->error) == oneLine(run.own->error);
                             });
    if (run.own)
      rows.push_back({{first->start, endText(first->start, first->end), first->ico, first->operation,
                       std::to_string(first->rows), first->result},
                      stageSaysIt ? "" : first->error});
    else
      rows.push_back({{first->start, "", first->ico, first->operation, "", "nedokončeno"}, ""});
    for (const JournalRecord* s : run.stages)
      rows.push_back({{s->start, endText(s->start, s->end), "", "  " + s->stage, std::to_string(s->rows), s->result},
                      s->error.empty() && !s->file.empty() ? "kopie protokolu: " + s->file : s->error});
  }
  return rows;
}

}  // namespace

std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns) {
  const std::vector<Row> rows = tableRows(lastRunsOf(records, lastRuns));
  std::vector<size_t> widths(6, 0);
  for (const Row& row : rows)
    for (size_t c = 0; c < row.cells.size(); ++c) widths[c] = std::max(widths[c], width(row.cells[c]));
  std::string table;
  for (const Row& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.cells.size(); ++c) {
      if (c > 0) line += "  ";
      // The rows column is right-aligned.
      if (c == 4)
        line += std::string(widths[c] - width(row.cells[c]), ' ') + row.cells[c];
      else
        line += padded(row.cells[c], widths[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n" + wrappedError(row.error);
  }
  return table;
}
