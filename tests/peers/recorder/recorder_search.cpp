/*
 * Answers a viewer's searches over one simulated recorded day: till tickets, keypad events and
 * zone lines. The formatters TicketRecord, KeypadLine and ZoneLine turn entries into bytes, and
 * ByMinute joins those of one minute. SearchMinuteFiles builds minute files from them, which
 * WriteSearchStore puts on disk and RecorderSearch::File serves from memory, so both give the same
 * bytes. The RecorderSearch constructor registers its handlers on the peer; these capture the
 * object, which must outlive their use. It must run after any other "MAGNETO;FICHIER" handler is
 * installed, since it passes on to the one it finds.
 */
#include "recorder_search.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "recorder_fields.h"

namespace peers {

namespace {


std::string Two(int v) {
  char t[8];
  std::snprintf(t, sizeof t, "%02d", v);
  return t;
}

// Pads to at least six digits: 4500 gives "004500". A value over 999999 comes out wider and would
// shift the fixed offsets of a ticket record.
std::string Six(int v) {
  char t[16];
  std::snprintf(t, sizeof t, "%06d", v);
  return t;
}

// The platform's day number of "dd-mm-yyyy" (days from 30 December 1899).
long DayNumber(const std::string& day) {
  using namespace std::chrono;
  // Fields are cut at fixed offsets, so the text must be a full "dd-mm-yyyy" with leading zeros.
  const year_month_day d{year{std::atoi(day.substr(6, 4).c_str())},
                         month{static_cast<unsigned>(std::atoi(day.substr(3, 2).c_str()))},
                         std::chrono::day{static_cast<unsigned>(std::atoi(day.substr(0, 2).c_str()))}};
  const year_month_day origin{year{1899}, month{12}, std::chrono::day{30}};
  // Counts from zero at the origin: 01-01-1900 gives 2 and 01-01-2000 gives 36526.
  return (sys_days(d) - sys_days(origin)).count();
}

std::string MinuteName(const std::string& day, int hour, int minute) {
  return day + "-" + Two(hour) + "-" + Two(minute);
}

// Groups by (hour, minute). The map puts minutes in time order, while entries of the same minute
// are joined in list order, so the lists should already be sorted within a minute.
template <class T>
std::map<std::pair<int, int>, std::string> ByMinute(const std::vector<T>& items,
                                                    std::string (*bytes)(const T&)) {
  std::map<std::pair<int, int>, std::string> m;
  for (const T& i : items) m[{i.hour, i.minute}] += bytes(i);
  return m;
}

}  // namespace

RecordedSearches DefaultRecordedSearches(const std::string& day) {
  RecordedSearches s;
  s.day = day;
  s.tillCamera = "Entree";
  s.accessCamera = "Quai";
  s.zoneCamera = "Bureau";
  s.tickets.push_back({10, 1, 4500, 3, "VENT", '4', "Ticket 12 VENTE 3,50 EUR PAUL"});
  s.tickets.push_back({10, 3, 1999, 3, "ANNU", '4', "Ticket 13 ANNULATION JEAN"});
  // Two events a minute over 50 minutes make a long summary: 29 bytes a line, so 58 a minute plus
  // a 22-byte block heading, 4,000 bytes in all.
  for (int m = 0; m < 50; ++m) {
    s.keypads.push_back({10, m, 10'000, "Porte Quai", "Dupont"});
    s.keypads.push_back({10, m, 40'000, "Porte Quai", "Martin"});
  }
  s.zones.push_back({10, 2, 5, 288, 352, {{40, 30}, {300, 250}}});
  s.zones.push_back({10, 2, 30, 288, 352, {{60, 50}}});
  s.zones.push_back({10, 3, 12, 288, 352, {{320, 260}}});
  return s;
}

// The body is 6 digits of register, 9 spaces, 4 characters of operation and 1 of kind: 20 bytes
// ahead of the text. The length field counts the body only, not the 12 digits before it, so a
// 29-byte text gives "000049" in a 61-byte record.
std::string TicketRecord(const RecordedTicket& t) {
  std::string body = Six(t.tillCode) + std::string(9, ' ') + t.operation.substr(0, 4);
  // Pads an operation shorter than 4 characters so that the kind stays at offset 19 of the body.
  body.resize(19, ' ');
  body += t.kind;
  body += t.text;
  return Six(t.ms) + Six(static_cast<int>(t.text.size()) + 20) + body;
}

std::string KeypadLine(const RecordedKeypad& k) {
  return Six(k.ms) + ";" + k.label + ";" + k.person + ";1;\r\n";
}

// The point count comes before the coordinates because their number varies: two points at second 5
// in a 288 by 352 picture give "5;2;288;352;40;30;300;250;".
std::string ZoneLine(const RecordedZoneLine& z) {
  std::string l = std::to_string(z.second) + ";" + std::to_string(z.points.size()) + ";" +
                  std::to_string(z.height) + ";" + std::to_string(z.width) + ";";
  for (const auto& [x, y] : z.points) l += std::to_string(x) + ";" + std::to_string(y) + ";";
  return l + "\r\n";
}

// The extension includes its dot and must match exactly. Each kind belongs to one camera; any
// other pairing gives an empty map, which callers treat as no files.
std::map<std::pair<int, int>, std::string> SearchMinuteFiles(const RecordedSearches& s,
                                                             const std::string& camera,
                                                             const std::string& extension) {
  if (extension == ".cai" && camera == s.tillCamera) return ByMinute(s.tickets, &TicketRecord);
  if (extension == ".axc" && camera == s.accessCamera) return ByMinute(s.keypads, &KeypadLine);
  if (extension == ".crd" && camera == s.zoneCamera) return ByMinute(s.zones, &ZoneLine);
  return {};
}

// A camera with no search data writes nothing and still succeeds. Existing minute files are
// replaced, not appended to.
bool WriteSearchStore(const RecordedSearches& s, const std::string& root, const std::string& camera,
                      std::string& error) {
  std::string local = root;
  for (char& c : local)
    if (c == '\\') c = '/';
  auto write = [&](const std::map<std::pair<int, int>, std::string>& files, const char* ext) {
    for (const auto& [when, bytes] : files) {
      const std::string folder = local + "/" + s.day + "/" + Two(when.first);
      std::filesystem::create_directories(folder);
      std::ofstream f(folder + "/" + MinuteName(s.day, when.first, when.second) + ext,
                      std::ios::binary | std::ios::trunc);
      f << bytes;
      // A failed open also leaves the stream in a failed state, so this check catches it too.
      if (!f) {
        error = "cannot write " + folder;
        return false;
      }
    }
    return true;
  };
  for (const char* ext : {".cai", ".axc", ".crd"}) {
    if (!write(SearchMinuteFiles(s, camera, ext), ext)) return false;
  }
  return true;
}

RecorderSearch::RecorderSearch(RecorderPeer& peer, RecordedSearches searches,
                               std::map<std::string, std::string> roots)
    : peer_(peer), s_(std::move(searches)), roots_(std::move(roots)) {
  // Tests the member because the parameter has been moved from. Without roots, file requests stay
  // with the handler already installed.
  if (!roots_.empty()) {
    // Must be read before SetHandler replaces it; the lambda keeps its own copy for paths that
    // File does not know.
    const RecorderPeer::Handler before = peer_.HandlerFor("MAGNETO;FICHIER");
    peer_.SetHandler("MAGNETO;FICHIER",
                     [this, before](RecorderConnection& c, const std::string& request) {
                       std::string bytes;
                       if (File(RequestField(request, 2), bytes)) {
                         c.Send(bytes + "##HORSLIMITE##");
                       } else if (before) {
                         before(c, request);
                       } else {
                         c.Send("##HORSLIMITE##");
                       }
                     });
  }
  peer_.SetHandler("MAGNETO;RECAP_CAISSE",
                   [this](RecorderConnection& c, const std::string& r) { ServeTills(c, r); });
  peer_.SetHandler("MAGNETO;RECAP_AXC",
                   [this](RecorderConnection& c, const std::string& r) { ServeKeypads(c, r); });
  peer_.SetHandler("MAGNETO;RECAP_CRD",
                   [this](RecorderConnection& c, const std::string& r) { ServeZones(c, r); });
}

// Leaves bytes untouched when it returns false.
bool RecorderSearch::File(const std::string& path, std::string& bytes) const {
  // root\day\hh\day-hh-mm.ext
  for (const auto& [camera, root] : roots_) {
    const std::string folder = root + "\\" + s_.day + "\\";
    // Past the folder come 3 bytes of "hh\", 16 of "day-hh-mm" and 4 of extension. Checking the
    // exact size first keeps the fixed offsets below within the string.
    if (path.size() != folder.size() + 3 + 16 + 4 || path.compare(0, folder.size(), folder) != 0)
      continue;
    const std::string rest = path.substr(folder.size());  // hh\day-hh-mm.ext
    const int hour = std::atoi(rest.substr(0, 2).c_str());
    const int minute = std::atoi(rest.substr(3 + 14, 2).c_str());
    // Formatting the parsed numbers again and comparing rejects what atoi lets through, such as
    // "1x" read as 1, and a folder hour that differs from the one in the name.
    if (rest.compare(0, 3, Two(hour) + "\\") != 0 ||
        rest.compare(3, 16, MinuteName(s_.day, hour, minute)) != 0)
      continue;
    const auto files = SearchMinuteFiles(s_, camera, rest.substr(19));
    const auto it = files.find({hour, minute});
    // Goes on rather than giving up, since another camera may share this root.
    if (it == files.end()) continue;
    bytes = it->second;
    return true;
  }
  return false;
}

// The day range includes both ends. A wrong camera, a day out of range or a register without
// tickets gets no data, just the end of the connection.
void RecorderSearch::ServeTills(RecorderConnection& c, const std::string& request) {
  // "MAGNETO;RECAP_CAISSE;camera;first day;last day;register;"
  const long day = DayNumber(s_.day);
  if (RequestField(request, 2) != s_.tillCamera || day < std::atol(RequestField(request, 3).c_str()) ||
      day > std::atol(RequestField(request, 4).c_str())) {
    c.EndConnection();
    return;
  }
  const int code = std::atoi(RequestField(request, 5).c_str());
  std::vector<RecordedTicket> mine;
  for (const RecordedTicket& t : s_.tickets)
    if (t.tillCode == code) mine.push_back(t);
  std::string reply;
  // One block a minute, in time order: marker, "day-hh-mm", then that minute's records. With the
  // default data, register 3 gets two blocks, 10:01 and 10:03.
  for (const auto& [when, bytes] : ByMinute(mine, &TicketRecord))
    reply += "##!!##" + MinuteName(s_.day, when.first, when.second) + bytes;
  if (!reply.empty()) c.Send(reply);
  c.EndConnection();
}

void RecorderSearch::ServeKeypads(RecorderConnection& c, const std::string& request) {
  // "MAGNETO;RECAP_AXC;camera;first day;last day;"
  const long day = DayNumber(s_.day);
  // Same inclusive day range as for the tills, but with no further filter: the whole day's events
  // go out in one send.
  if (RequestField(request, 2) == s_.accessCamera && day >= std::atol(RequestField(request, 3).c_str()) &&
      day <= std::atol(RequestField(request, 4).c_str())) {
    std::string reply;
    for (const auto& [when, bytes] : ByMinute(s_.keypads, &KeypadLine))
      reply += "##!!##" + MinuteName(s_.day, when.first, when.second) + bytes;
    c.Send(reply);
  }
  c.EndConnection();
}

void RecorderSearch::ServeZones(RecorderConnection& c, const std::string& request) {
  // "MAGNETO;RECAP_CRD;camera;dd-mm-yyyy;hour;minute;", on the query connection.
  const int hour = std::atoi(RequestField(request, 4).c_str());
  const int minute = std::atoi(RequestField(request, 5).c_str());
  std::string lines;
  // The day is compared as text here, not as a day number. For the default data 10:02 gives two
  // lines and 10:03 one.
  if (RequestField(request, 2) == s_.zoneCamera && RequestField(request, 3) == s_.day) {
    for (const RecordedZoneLine& z : s_.zones)
      if (z.hour == hour && z.minute == minute) lines += ZoneLine(z);
  }
  // The marker ends the summary only as a read of its own (glued to the lines it would be
  // taken for data): it leaves once the viewer has read the lines.
  if (!lines.empty()) {
    c.Send(lines);
    c.WaitRead(30'000);
  }
  // Sent even when no line matched, and the connection is left open, so this marker alone tells
  // the viewer that the answer is complete.
  c.Send("##HORSLIMITE##");
}

}  // namespace peers
