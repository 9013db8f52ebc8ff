// sample-school: writes a deterministic sample school as two SQL files, one for the web database (MariaDB,
// after testenv/web_schema.sql) and one for the canteen database (T-SQL batches separated by GO lines, after
// testenv/canteen_schema.sql). Both files are UTF-8. The same arguments always give the same files.
//
//   sample-school --size small|large|<scale> [--ico 60418273] [--today yyyy-mm-dd] --web OUT.sql --canteen OUT.sql
//
// small: tens of rows per table, for tests and the demo. large: about 2,000 new diners, 60,000 servings in the
// upload's window, 30,000 orders, 50,000 payments, 5,000 menu rows and 20,000 unread changes. A number scales
// the large sizes (0.1 gives a tenth). --today (default: this computer's date) anchors every date.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "calendar.h"
#include "sql_batch.h"

namespace {

using Text = std::optional<std::string>;

struct Sizes {
  int newDiners = 0;      // canteen diners never sent (PRECTENO NULL)
  int changedDiners = 0;  // sent, then changed (PRECTENO < DATCAS); on the web with old values
  int currentDiners = 0;  // sent and unchanged; on the web as they are
  int otherDiners = 0;    // diners of another school on the web, with the same IDs as ours
  int servings = 0;       // canteen servings dated after today - 21 days
  int oldServings = 0;    // canteen servings on or before that bound
  int orders = 0;         // canteen orders over five weeks around today
  int payments = 0;       // canteen payments
  int menus = 0;          // canteen menu rows (new, changed, up to date)
  int unreadChanges = 0;  // the school's web changes not yet imported
  int readChanges = 0;    // the school's web changes already imported
  int otherChanges = 0;   // unread web changes of another school
  int webLeftovers = 0;   // rows of earlier uploads on the web, per table and school
};

Sizes smallSizes() { return {12, 4, 6, 5, 60, 10, 40, 30, 20, 25, 5, 4, 4}; }

Sizes largeSizes(double scale) {
  auto n = [scale](double large) { return std::max(1, static_cast<int>(std::lround(large * scale))); };
  return {n(2000),  n(500),  n(1000),  n(500),  n(60000), n(6000), n(30000),
          n(50000), n(5000), n(20000), n(2000), n(1000),  n(200)};
}

// splitmix64: small, fast and the same on every platform, unlike the standard distributions.
class Random {
 public:
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
  template <typename T>
  const T& pick(const std::vector<T>& items) {
    return items[below(static_cast<int>(items.size()))];
  }

 private:
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t state_ = 60418273;
};

const std::vector<std::pair<std::string, std::string>> surnames = {
    {"Novák", "Nováková"},  {"Svoboda", "Svobodová"},     {"Dvořák", "Dvořáková"},
    {"Černý", "Černá"},     {"Procházka", "Procházková"}, {"Kučera", "Kučerová"},
    {"Veselý", "Veselá"},   {"Horák", "Horáková"},        {"Němec", "Němcová"},
    {"Pokorný", "Pokorná"}, {"Růžička", "Růžičková"},     {"Šťastný", "Šťastná"},
    {"Žák", "Žáková"},      {"Křížek", "Křížková"},       {"Ťoupalík", "Ťoupalíková"}};
const std::vector<std::string> boys = {"Jan",   "Jiří",    "Petr",   "Tomáš",  "Lukáš",
                                       "Matěj", "Vojtěch", "Štěpán", "Ondřej", "Jakub"};
const std::vector<std::string> girls = {"Eliška", "Tereza",  "Anežka", "Kateřina", "Šárka",
                                        "Zuzana", "Barbora", "Lucie",  "Věra",     "Marie"};
const std::vector<std::string> meals = {"oběd", "svačina"};
const std::vector<std::string> soups = {"Polévka hovězí s nudlemi", "Bramboračka", "Čočková polévka",
                                        "Zeleninový krém",          "Kulajda",     "Polévka z červené čočky"};
const std::vector<std::string> mains = {"Svíčková na smetaně, houskový knedlík",
                                        "Kuřecí řízek, bramborová kaše",
                                        "Špagety s rajčatovou omáčkou",
                                        "Vepřová pečeně, knedlík, zelí",
                                        "Rizoto s hříbky, okurka",
                                        "Pečené kuře, rýže",
                                        "Žemlovka s tvarohem",
                                        "Bramborák s cibulkou"};
const std::vector<std::string> drinks = {"Čaj s citrónem", "Mléko", "Džus 'pomeranč'", "Šťáva"};
const std::vector<std::string> snacks = {"Chléb s pomazánkou", "Rohlík s máslem a šunkou", "Jogurt s müsli",
                                         "Jablko, rohlík"};
const std::vector<Text> allergens = {"1,3,7", "1,7", "9", "1,3,7,9", std::nullopt};

struct Diner {
  enum State { New, Changed, Current } state = New;
  int ident = 0;
  int id = 0;
  std::string name;
  Text trida, skupina, heslo;
};

struct MenuRow {
  enum State { New, Changed, Current } state = New;
  int ident = 0;
  int day = 0;
  std::string meal;
  Text texts[4], allergens[4];
};

class SampleSchool {
 public:
  SampleSchool(const Sizes& sizes, std::string ico, int today)
      : sizes_(sizes), ico_(std::move(ico)), otherIco_(ico_ == "12345678" ? "87654321" : "12345678"), today_(today) {
    makeDiners();
    makeMenus();
  }

  void writeWeb(std::ostream& out);
  void writeCanteen(std::ostream& out);

 private:
  void makeDiners();
  void makeMenus();
  std::vector<int> weekdays(int from, int to) const;
  std::string webQ(const Text& text) const { return quotedOrNull(Dialect::MariaDb, text); }
  std::string tsqlQ(const Text& text) const { return quotedOrNull(Dialect::TSql, text); }

  Sizes sizes_;
  std::string ico_, otherIco_;
  int today_;
  std::vector<Diner> diners_;
  std::vector<MenuRow> menus_;
};

std::vector<int> SampleSchool::weekdays(int from, int to) const {
  std::vector<int> days;
  for (int day = from; day <= to; ++day)
    if (weekday(day) != 0 && weekday(day) != 6) days.push_back(day);
  return days;
}

void SampleSchool::makeDiners() {
  Random random;
  const int total = sizes_.newDiners + sizes_.changedDiners + sizes_.currentDiners;
  const std::string passwordLetters = "abcdefghjkmnpqrstuvwxyz23456789";
  for (int k = 0; k < total; ++k) {
    Diner diner;
    diner.state = k < sizes_.newDiners                          ? Diner::New
                  : k < sizes_.newDiners + sizes_.changedDiners ? Diner::Changed
                                                                : Diner::Current;
    diner.ident = k + 1;
    diner.id = 1000 + k;
    const auto& surname = random.pick(surnames);
    const bool girl = random.below(2) == 1;
    diner.name = (girl ? surname.second : surname.first) + " " + (girl ? random.pick(girls) : random.pick(boys));
    const int grade = 1 + random.below(9);
    if (k % 20 == 19) {
      diner.skupina = "zaměst.";
    } else {
      diner.trida = std::to_string(grade) + "." + (random.below(2) ? "A" : "B");
      diner.skupina = grade <= 4 ? "ZŠ 1-4" : "ZŠ 5-9";
    }
    std::string password;
    for (int i = 0; i < 6; ++i) password += passwordLetters[random.below(static_cast<int>(passwordLetters.size()))];
    diner.heslo = password;
    diners_.push_back(diner);
  }
  // Texts that catch quoting and NULL handling, on new diners and on the first changed one.
  auto special = [&](int k, auto change) {
    if (k < total) change(diners_[k]);
  };
  special(0, [](Diner& d) { d.name = "O'Neil Patrick"; });
  special(1, [](Diner& d) { d.name = "Malý\\Velký Jan"; });
  special(2, [](Diner& d) { d.skupina = std::nullopt; });
  special(3, [](Diner& d) { d.heslo = std::nullopt; });
  special(4, [](Diner& d) { d.heslo = "tajné'1"; });
  special(sizes_.newDiners, [](Diner& d) { d.name = "D'Artagnan Šimon"; });
}

void SampleSchool::makeMenus() {
  Random random;
  const int changed = sizes_.menus / 5, fresh = sizes_.menus * 2 / 5;
  const int old = sizes_.menus - fresh;  // changed and up to date: days up to today
  // Two meals a weekday: the rows sent before lie on the weekdays up to today, the new ones after it.
  const std::vector<int> past = weekdays(today_ - (old / 2 + 1) * 7 / 5 - 7, today_);
  const std::vector<int> future = weekdays(today_ + 1, today_ + (fresh / 2 + 1) * 7 / 5 + 7);
  for (int k = 0; k < sizes_.menus; ++k) {
    MenuRow row;
    row.ident = k + 1;
    row.state = k < old - changed ? MenuRow::Current : k < old ? MenuRow::Changed : MenuRow::New;
    const int slot = k < old ? k : k - old;
    const std::vector<int>& days = k < old ? past : future;
    row.day = k < old ? days[days.size() - old / 2 - old % 2 + slot / 2] : days[slot / 2];
    row.meal = meals[slot % 2];
    if (row.meal == "oběd") {
      row.texts[0] = random.pick(soups);
      row.texts[1] = random.pick(mains);
      row.texts[2] = random.pick(drinks);
      if (k % 5 == 0) row.texts[3] = "Moučník: buchta";
      for (int i = 0; i < 3; ++i) row.allergens[i] = random.pick(allergens);
    } else {
      row.texts[0] = random.pick(snacks);
      row.texts[1] = random.pick(drinks);
      row.allergens[0] = random.pick(allergens);
    }
    menus_.push_back(row);
  }
}

void SampleSchool::writeWeb(std::ostream& out) {
  const Dialect web = Dialect::MariaDb;
  const std::string ico = quoted(web, ico_), other = quoted(web, otherIco_);
  out << "-- Sample school " << ico_ << " on " << isoDate(today_) << ", web database. UTF-8.\n"
      << "SET NAMES utf8mb4;\n";
  for (const char* table : {"skola", "zmeny", "zaci", "prehled", "objed", "uhrady", "jidelnicek"})
    out << "DELETE FROM " << table << " WHERE ICO IN (" << ico << "," << other << ");\n";

  // Changes: the school's unread ones on the next weekdays, made yesterday; read ones; another school's.
  const std::vector<int> coming = weekdays(today_ + 1, today_ + 14);
  const int changedAt = today_ - 1;
  int lastChange = 0;
  {
    BatchedInsert insert(out, web,
                         "INSERT INTO zmeny (ICO,ID,JIDLO,SKUPINA,dentx,OBJ_P,OBJ_N,DATUM,DATCAS,TYP,precteno)");
    auto change = [&](const std::string& school, int i, const std::string& datcas, const Text& precteno) {
      const Diner& diner = diners_[i % diners_.size()];
      const int day = coming[i % coming.size()];
      const std::string value = std::to_string(1 + i % 4);
      const bool signOn = i % 3 == 2;
      Text meal = meals[(i / 7) % 2];
      Text datum = isoDate(day), dentx = dayText(day);
      if (i == 5) meal = "oběd 'B'";
      if (i == 7) datum = dentx = std::nullopt;
      const Text typ = i % 5 == 4 ? Text("m") : i % 50 == 9 ? Text("") : std::nullopt;
      insert.row({quoted(web, school), quoted(web, std::to_string(diner.id)), webQ(meal), webQ(diner.skupina),
                  webQ(dentx), quoted(web, signOn ? "0" : value), quoted(web, signOn ? value : "0"), webQ(datum),
                  quoted(web, datcas), webQ(typ), webQ(precteno)});
    };
    for (int i = 0; i < sizes_.unreadChanges; ++i) {
      lastChange = 6 * 3600 + (i * 3) % (17 * 3600);
      change(ico_, i, isoDateTime(changedAt, lastChange), std::nullopt);
    }
    for (int i = 0; i < sizes_.readChanges; ++i)
      change(ico_, i, isoDateTime(today_ - 3, 8 * 3600 + i % 3600), isoDateTime(today_ - 2, 8 * 3600));
    for (int i = 0; i < sizes_.otherChanges; ++i)
      change(otherIco_, i, isoDateTime(changedAt, 9 * 3600 + i % 3600), std::nullopt);
  }
  {
    // The school read its changes two days ago, and diners have changed things since: an upload is refused
    // until the changes are imported.
    BatchedInsert insert(out, web,
                         "INSERT INTO skola (ICO,poslzmena,precteno,ZAPSANO,STOP_OD,STOP_DO,VYLUKA_OD,VYLUKA_DO)");
    insert.row({ico, quoted(web, isoDateTime(changedAt, lastChange)), quoted(web, isoDateTime(today_ - 2, 8 * 3600)),
                quoted(web, isoDateTime(today_ - 2, 8 * 3600 + 300)), "'07:30'", "'13:30'", "NULL", "NULL"});
    insert.row({other, quoted(web, isoDateTime(today_ - 1, 9 * 3600)), quoted(web, isoDateTime(today_ - 1, 10 * 3600)),
                quoted(web, isoDateTime(today_ - 1, 10 * 3600 + 300)), "' 6:45'", "'14:00'",
                quoted(web, isoDate(today_ + 20)), quoted(web, isoDate(today_ + 24))});
  }
  {
    // Diners sent before (changed ones with their old values), two new ones already on the web from an
    // upload that failed before marking, and another school's diners with the same IDs.
    BatchedInsert insert(out, web, "INSERT INTO zaci (ICO,ID,JMENO,TRIDA,SKUPINA,HESLO)");
    for (const Diner& d : diners_) {
      if (d.state == Diner::Current || (d.state == Diner::New && d.ident <= 2))
        insert.row({ico, std::to_string(d.id), webQ(d.name), webQ(d.trida), webQ(d.skupina), webQ(d.heslo)});
      else if (d.state == Diner::Changed)
        insert.row({ico, std::to_string(d.id), webQ(d.name + " st."), webQ(Text("0.X")), webQ(d.skupina),
                    webQ(Text("stare" + std::to_string(d.id)))});
    }
    // Their IDs are spread over ours, new, changed and up-to-date diners alike.
    Random random;
    const int step = std::max<int>(1, static_cast<int>(diners_.size()) / std::max(1, sizes_.otherDiners));
    for (int k = 0; k < sizes_.otherDiners; ++k)
      insert.row({other, std::to_string(1000 + k * step), webQ(random.pick(surnames).first + " " + random.pick(boys)),
                  "'3.C'", "'ZŠ 1-4'", "'jine'"});
  }
  {
    // What earlier uploads left: replaced for the school by the next upload, kept for the other school.
    // Each table's INSERT ends before the next begins, since they share the stream.
    auto leftovers = [&](const std::string& header, auto values) {
      BatchedInsert insert(out, web, header);
      for (const std::string& school : {ico, other})
        for (int i = 0; i < sizes_.webLeftovers; ++i)
          insert.row(values(school, today_ - 30 - i % 10, quoted(web, std::to_string(1000 + i % 50))));
    };
    leftovers(
        "INSERT INTO prehled (ICO,ID,JIDLO,DATUM,JINE,STAV,dentx,TEXT_A,TEXT_B)",
        [&](const std::string& school, int day, const std::string& id) {
          return std::vector<std::string>{
              school,    id,       "'oběd'", quoted(web, isoDate(day)), "''", "'vydáno'", quoted(web, dayText(day)),
              "'jídlo'", "'jídlo'"};
        });
    leftovers("INSERT INTO objed (ICO,ID,JIDLO,DATUM,JINE,OBJ,dentx,TEXT_A,DATUM_UZ,DATUM_UZ2)",
              [&](const std::string& school, int day, const std::string& id) {
                return std::vector<std::string>{school,
                                                id,
                                                "'oběd'",
                                                quoted(web, isoDate(day)),
                                                "''",
                                                "'1'",
                                                quoted(web, dayText(day)),
                                                "'jídlo'",
                                                quoted(web, isoDate(day - 1)),
                                                quoted(web, isoDate(day - 2))};
              });
    leftovers("INSERT INTO uhrady (ICO,ID,MESIC,ROK,CASTKA,DAT_UHRADY,UHRAZENO)",
              [&](const std::string& school, int day, const std::string& id) {
                int year, month;
                yearMonth(day, year, month);
                return std::vector<std::string>{school,
                                                id,
                                                quoted(web, std::to_string(month)),
                                                quoted(web, std::to_string(year)),
                                                "500.00",
                                                quoted(web, isoDate(day)),
                                                "500.00"};
              });
  }
  {
    // Menus sent before: the changed ones with their old main course.
    BatchedInsert insert(out, web,
                         "INSERT INTO jidelnicek (ICO,DATUM,JIDLO,TEXT_A,TEXT_B,TEXT_C,TEXT_D,"
                         "ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D)");
    auto menuRow = [&](const std::string& school, const MenuRow& m, const Text& textB) {
      auto orEmpty = [](const Text& t) { return Text(t.value_or("")); };
      insert.row({school, quoted(web, isoDate(m.day)), webQ(m.meal), webQ(orEmpty(m.texts[0])), webQ(orEmpty(textB)),
                  webQ(orEmpty(m.texts[2])), webQ(orEmpty(m.texts[3])), webQ(orEmpty(m.allergens[0])),
                  webQ(orEmpty(m.allergens[1])), webQ(orEmpty(m.allergens[2])), webQ(orEmpty(m.allergens[3]))});
    };
    for (const MenuRow& m : menus_) {
      if (m.state == MenuRow::Current)
        menuRow(ico, m, m.texts[1]);
      else if (m.state == MenuRow::Changed)
        menuRow(ico, m, Text("Dle nabídky"));
    }
    for (int k = 0; k < std::min<int>(sizes_.webLeftovers, static_cast<int>(menus_.size())); ++k)
      menuRow(other, menus_[k], menus_[k].texts[1]);
  }
}

void SampleSchool::writeCanteen(std::ostream& out) {
  const Dialect sql = Dialect::TSql;
  out << "-- Sample school " << ico_ << " on " << isoDate(today_) << ", canteen database. UTF-8.\n";
  {
    BatchedInsert insert(out, sql, "INSERT INTO dba.kqzaci (ident,id,jmeno,trida,skupina,heslo,PRECTENO,DATCAS)");
    for (const Diner& d : diners_) {
      Text precteno, datcas;
      switch (d.state) {
        case Diner::New:
          datcas = isoDateTime(today_ - 1, 10 * 3600);
          break;
        case Diner::Changed:
          precteno = isoDateTime(today_ - 7, 10 * 3600);
          datcas = isoDateTime(today_ - 1, 11 * 3600);
          break;
        case Diner::Current:
          // The first up-to-date diner was sent at the very second of its last change.
          precteno = isoDateTime(today_ - 3, 10 * 3600);
          datcas =
              d.ident == sizes_.newDiners + sizes_.changedDiners + 1 ? precteno : isoDateTime(today_ - 10, 10 * 3600);
          break;
      }
      insert.row({std::to_string(d.ident), std::to_string(d.id), tsqlQ(d.name), tsqlQ(d.trida), tsqlQ(d.skupina),
                  tsqlQ(d.heslo), tsqlQ(precteno), tsqlQ(datcas)});
    }
  }
  {
    // Servings of the upload's window (after today - 21 days) and older ones; the bound's own midnight
    // is not in the window, the next day is.
    BatchedInsert insert(out, sql, "INSERT INTO dba.kqprehled (ID,jidlo,DATUM,JINE,STAV)");
    const int bound = today_ - 21;
    std::vector<int> window = weekdays(bound + 1, today_);
    if (window.empty()) window.push_back(today_);
    const std::vector<int> older = weekdays(bound - 20, bound - 1);
    auto serving = [&](int i, int day, int seconds) {
      const Diner& d = diners_[(i / 16) % diners_.size()];
      const Text jine = i % 17 == 16 ? std::nullopt : i % 29 == 28 ? Text("dieta") : Text("");
      insert.row({quoted(sql, std::to_string(d.id)), quoted(sql, meals[(i / 3) % 2]),
                  quoted(sql, isoDateTime(day, seconds)), tsqlQ(jine),
                  quoted(sql, i % 13 == 12 ? "nevydáno" : "vydáno")});
    };
    serving(0, bound, 0);
    serving(1, bound + 1, 0);
    for (int i = 2; i < sizes_.servings; ++i)
      serving(i, window[i % window.size()], i % 7 == 0 ? 11 * 3600 + 45 * 60 : 0);
    for (int i = 1; i < sizes_.oldServings; ++i) serving(i, older[i % older.size()], 0);
  }
  {
    // Orders from three weeks back to two weeks ahead. Weekdays are ordinary days (JINE ''), except a
    // holiday whose rows all carry a text; weekend rows have JINE NULL, so they are no ordinary days either.
    BatchedInsert insert(out, sql, "INSERT INTO dba.kqobjed (ID,jidlo,DATUM,JINE,OBJ)");
    std::vector<int> days;
    for (int day = today_ - 21; day <= today_ + 13; ++day) days.push_back(day);
    int holiday = today_ + 3;
    while (weekday(holiday) == 0 || weekday(holiday) == 6) ++holiday;
    for (int i = 0; i < sizes_.orders; ++i) {
      const int day = days[i % days.size()];
      const Diner& d = diners_[(i / days.size()) % diners_.size()];
      const bool weekend = weekday(day) == 0 || weekday(day) == 6;
      Text jine = weekend ? std::nullopt : day == holiday ? Text("svátek") : Text("");
      if (!weekend && day != holiday && i % 23 == 22) jine = i % 2 ? std::nullopt : Text("dieta");
      const Text obj = i % 97 == 96 ? std::nullopt : Text(std::to_string(1 + i % 4));
      insert.row({quoted(sql, std::to_string(d.id)), quoted(sql, meals[(i / 5) % 2]), quoted(sql, isoDateTime(day)),
                  tsqlQ(jine), tsqlQ(obj)});
    }
  }
  {
    // Payments month by month back from this month; some without a date; amounts with and without hundredths.
    BatchedInsert insert(out, sql, "INSERT INTO dba.kquhrady (ID,mesic,rok,castka,DAT_UHRADY,uhrazeno)");
    const std::vector<long long> amounts = {3000, 2550, 123456, 41200, 50, 99999};
    int year, month;
    yearMonth(today_, year, month);
    for (int i = 0; i < sizes_.payments; ++i) {
      const Diner& d = diners_[i % diners_.size()];
      const int monthsBack = static_cast<int>(i / diners_.size());
      const int index = year * 12 + (month - 1) - monthsBack;
      const int y = index / 12, m = index % 12 + 1;
      const long long amount = amounts[i % amounts.size()];
      const Text paidOn = i % 11 == 10 ? std::nullopt : Text(isoDateTime(dayOf(y, m, 1 + i % 20)));
      insert.row({quoted(sql, i == 0 ? std::string("O'1000") : std::to_string(d.id)), std::to_string(m),
                  std::to_string(y), decimal(amount), tsqlQ(paidOn), decimal(i % 5 == 4 ? 0 : amount)});
    }
  }
  {
    BatchedInsert insert(out, sql,
                         "INSERT INTO dba.kqjidelnicek (ident,DATUM,jidlo,TEXT_A,TEXT_B,TEXT_C,TEXT_D,"
                         "ALERGEN_A,ALERGEN_B,ALERGEN_C,ALERGEN_D,PRECTENO,DATCAS)");
    for (const MenuRow& m : menus_) {
      Text precteno, datcas;
      switch (m.state) {
        case MenuRow::New:
          datcas = isoDateTime(today_ - 1, 12 * 3600);
          break;
        case MenuRow::Changed:
          precteno = isoDateTime(today_ - 6, 12 * 3600);
          datcas = isoDateTime(today_ - 1, 13 * 3600);
          break;
        case MenuRow::Current:
          precteno = isoDateTime(today_ - 2, 12 * 3600);
          datcas = isoDateTime(today_ - 9, 12 * 3600);
          break;
      }
      insert.row({std::to_string(m.ident), quoted(sql, isoDateTime(m.day)), quoted(sql, m.meal), tsqlQ(m.texts[0]),
                  tsqlQ(m.texts[1]), tsqlQ(m.texts[2]), tsqlQ(m.texts[3]), tsqlQ(m.allergens[0]), tsqlQ(m.allergens[1]),
                  tsqlQ(m.allergens[2]), tsqlQ(m.allergens[3]), tsqlQ(precteno), tsqlQ(datcas)});
    }
  }
}

int usage(const std::string& problem) {
  std::cerr << "sample-school: " << problem << "\n"
            << "usage: sample-school --size small|large|<scale> [--ico 60418273] [--today yyyy-mm-dd]"
               " [--web OUT.sql] [--canteen OUT.sql]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string size, ico = "60418273", webPath, canteenPath;
  int day = today();
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage("missing value of " + option);
    const std::string value = argv[++i];
    if (option == "--size")
      size = value;
    else if (option == "--ico")
      ico = value;
    else if (option == "--today") {
      if (!parseDay(value, day)) return usage("not a date: " + value);
    } else if (option == "--web")
      webPath = value;
    else if (option == "--canteen")
      canteenPath = value;
    else
      return usage("unknown option " + option);
  }
  if (ico.empty() || ico.size() > 8) return usage("the ICO has 1 to 8 characters");
  if (webPath.empty() && canteenPath.empty()) return usage("nothing to write: give --web or --canteen");
  Sizes sizes;
  if (size == "small") {
    sizes = smallSizes();
  } else if (size == "large") {
    sizes = largeSizes(1.0);
  } else {
    char* end = nullptr;
    const double scale = std::strtod(size.c_str(), &end);
    if (size.empty() || *end != '\0' || !(scale > 0) || scale > 100)
      return usage("--size is small, large or a scale factor above 0 (up to 100)");
    sizes = largeSizes(scale);
  }

  SampleSchool school(sizes, ico, day);
  auto write = [&](const std::string& path, auto writer) {
    if (path.empty()) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) (school.*writer)(out);
    out.flush();
    if (!out) {
      std::cerr << "sample-school: cannot write " << path << "\n";
      return false;
    }
    return true;
  };
  return write(webPath, &SampleSchool::writeWeb) && write(canteenPath, &SampleSchool::writeCanteen) ? 0 : 1;
}
