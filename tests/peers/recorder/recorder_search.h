// The search side of the simulated recording service, on top of RecorderPeer: the cash-register
// tickets, the access-control keypad lines and the zone-analysis lines of a recorded day, served
// as the recorder's summaries ("MAGNETO;RECAP_CAISSE", "MAGNETO;RECAP_AXC": "##!!##" blocks
// of a 16-character minute name and that minute's records; "MAGNETO;RECAP_CRD": one minute's
// lines, then the end marker), and the same as minute files of a local recording store
// (".cai", ".axc", ".crd"), or, given the cameras' recording roots, served as the recorder's
// minute files ("MAGNETO;FICHIER").
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "recorder_peer.h"

namespace peers {

struct RecordedTicket {
  int hour = 0, minute = 0, ms = 0;
  int tillCode = 1;
  std::string operation;  // 4 characters
  char kind = '4';        // 1 header, 2 and 3 text areas, 4 ticket lines
  std::string text;
};

struct RecordedKeypad {
  int hour = 0, minute = 0, ms = 0;
  std::string label;  // access control
  std::string person;
};

struct RecordedZoneLine {
  int hour = 0, minute = 0, second = 0;
  int height = 288, width = 352;
  std::vector<std::pair<int, int>> points;
};

struct RecordedSearches {
  std::string day;  // "dd-mm-yyyy"
  std::string tillCamera, accessCamera, zoneCamera;
  std::vector<RecordedTicket> tickets;
  std::vector<RecordedKeypad> keypads;
  std::vector<RecordedZoneLine> zones;
};

// The day the tests search: "Entree" films register 3 ("VENT" at 10:01:04.500, "ANNU" at
// 10:03:01.999); "Quai" films the access control "Porte Quai" with two badges a minute from
// 10:00 to 10:49 (persons "Dupont" at second 10, "Martin" at second 40); "Bureau" has zone
// lines at 10:02 (seconds 5 and 30, points in the picture's top left quarter) and 10:03
// (second 12, bottom right).
RecordedSearches DefaultRecordedSearches(const std::string& day);

// Bytes of a ticket record, of the keypad lines and zone lines of one minute.
std::string TicketRecord(const RecordedTicket& t);
std::string KeypadLine(const RecordedKeypad& k);
std::string ZoneLine(const RecordedZoneLine& z);

// Writes the minute files under each camera's root (its text with '\' read as '/').
bool WriteSearchStore(const RecordedSearches& s, const std::string& root, const std::string& camera,
                      std::string& error);

// The minute files of a camera (by extension and minute) that the searches' day holds.
std::map<std::pair<int, int>, std::string> SearchMinuteFiles(const RecordedSearches& s,
                                                             const std::string& camera,
                                                             const std::string& extension);

class RecorderSearch {
 public:
  // With roots (camera label -> recording root as the recorder names it, "D:\rec\Entree"),
  // the recorder also serves its minute files of those cameras ("MAGNETO;FICHIER"); other
  // paths go to the handler installed before, so this is made after RecorderPlayback.
  RecorderSearch(RecorderPeer& peer, RecordedSearches searches,
                 std::map<std::string, std::string> roots = {});
  const RecordedSearches& Searches() const { return s_; }
  // The minute file a path of the store names, or false.
  bool File(const std::string& path, std::string& bytes) const;

 private:
  void ServeTills(RecorderConnection& c, const std::string& request);
  void ServeKeypads(RecorderConnection& c, const std::string& request);
  void ServeZones(RecorderConnection& c, const std::string& request);
  RecorderPeer& peer_;
  RecordedSearches s_;
  std::map<std::string, std::string> roots_;
};

}  // namespace peers
