#include "app/run/journal_table.h"

#include <algorithm>
#include <map>

namespace {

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

}  // namespace

std::string journalTable(const std::vector<JournalRecord>& records, int lastRuns) {
  // Runs in the order they started, each with its stages and its own record (if it was written).
  struct Run {
    std::vector<const JournalRecord*> stages;
    const JournalRecord* own = nullptr;
  };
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

  std::vector<std::vector<std::string>> rows;
  rows.push_back({"začátek", "konec", "ICO", "operace", "řádků", "výsledek", "chyba"});
  for (const std::string& id : order) {
    const Run& run = runs[id];
    const JournalRecord* first = run.own ? run.own : run.stages.front();
    if (run.own)
      rows.push_back({first->start, first->end, first->ico, first->operation, std::to_string(first->rows),
                      first->result, oneLine(first->error)});
    else
      rows.push_back({first->start, "", first->ico, first->operation, "", "nedokončeno", ""});
    for (const JournalRecord* s : run.stages)
      rows.push_back({s->start, s->end, "", "  " + s->stage, std::to_string(s->rows), s->result, oneLine(s->error)});
  }

  std::vector<size_t> widths(7, 0);
  for (const auto& row : rows)
    for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], width(row[c]));
  std::string table;
  for (const auto& row : rows) {
    std::string line;
    for (size_t c = 0; c < row.size(); ++c) {
      if (c > 0) line += "  ";
      // The rows column is right-aligned, the error column is not padded.
      if (c == 4)
        line += std::string(widths[c] - width(row[c]), ' ') + row[c];
      else
        line += c + 1 == row.size() ? row[c] : padded(row[c], widths[c]);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    table += line + "\n";
  }
  return table;
}
