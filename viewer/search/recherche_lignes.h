// The rules of the search dialog that need no window: reading result lines back (date, time,
// camera, label), scanning the ticket records of a register, the keypad lines of an access
// control and the zone-analysis lines of a minute, the recorder's summaries cut into their
// minute blocks, the operation and seller lists of the cash registers, and the layout of a
// printed result list.
//
// Every text is code page 1252 bytes. Result lines are the ones the recorder's summaries and
// the local searches write:
//   events, motion and zone: "Le <date> \xE0 <time> : <camera>-><description>"
//   tickets and access:      "Le <date> \xE0 <time> : <label, 20> <camera, 20> <text>"
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace logviewer {
class TSortieRapport;
}

namespace recherche {

// The decimal number a text begins with (leading blanks skipped, an optional sign, digits up
// to the first other character); 0 when it begins with none.
std::int32_t Nombre(std::string_view texte);
// The same over at most n characters from an offset (0 past the end).
std::int32_t NombreA(std::string_view texte, std::size_t offset, std::size_t n);

// A result line read back.
struct TLigneLue {
  std::string Date;     // at most 20 characters ("dd/mm/yyyy", or a 16-character minute name)
  std::string Heure;    // at most 20 characters ("hhHmm" or "hhHmmMss")
  std::string Camera;   // at most 30 characters
  std::string Libelle;  // tickets and access: the register or access-control label
  // The moment the line names: day, month and year from the date's characters 1-2, 4-5,
  // 7-10; hour, minute, second from the time's 1-2, 4-5, 7-8 (0 where the time is shorter).
  int Jour = 0, Mois = 0, Annee = 0, H = 0, M = 0, S = 0;
  bool DateValide = false;  // the three date numbers make a calendar date
};
// Events, motion analysis and zone lines: false when a blank or "->" is missing.
bool LitLigneEvenement(std::string_view ligne, TLigneLue& lue);
// Ticket and access lines: the label is the 20 characters after the time's " : ", the camera
// the 20 characters after one more character, both without their trailing blanks.
bool LitLigneColonnes(std::string_view ligne, TLigneLue& lue);

// Cuts the trailing blanks.
std::string SansBlancsFin(std::string_view texte);

// The lines of a summary file: each line without its line end ("\n", or "\r\n"). A last line
// without a line end is kept whole; an empty line (a line feed alone) gives an empty line.
std::vector<std::string> LignesTexte(std::string_view contenu, std::size_t longueurMax = 199);

// ---- Cash-register tickets -------------------------------------------------------------

struct TCriteresTickets {
  bool ParOperation = false;
  std::string Operation;  // the 4-character code
  bool ParVendeur = false;
  std::string Vendeur;  // at most 50 characters
  bool ParTexte = false;
  std::string Texte;  // at most 100 characters
};
// Scans a buffer of ticket records (a minute file or a block of the summary) and appends one
// result line per matching record of the register: "Le %.20s \xE0 %2.2sH%2.2sM%02d : %-20.20s
// %-20.20s %.50s".
void ScanneTickets(std::string_view tampon, std::int32_t codeCaisse, const TCriteresTickets& c,
                   std::string_view date, std::string_view heure, std::string_view minute,
                   std::string_view caisse, std::string_view camera,
                   std::vector<std::string>& resultats);

// The blocks of a summary reply ("##!!##", a 16-character head, the records up to the next
// marker or the end): bloc(head, body) for each; the walk ends where fewer than 17
// characters follow a marker.
void ParcourtBlocs(std::string_view recap,
                   const std::function<void(std::string_view tete, std::string_view corps)>& bloc);

// The operations of "leo.txt": a code of exactly 4 characters (second TAB field) and its
// label (third field, at most 50 characters); at most 500.
struct TOperationLEO {
  std::string Code;
  std::string Libelle;
};
std::vector<TOperationLEO> LitOperationsLEO(std::string_view contenu);
// The sellers of "leo_ven.txt": the third TAB field up to its first blank, at most 30
// characters; a line without two TABs and a blank after them is skipped.
std::vector<std::string> LitVendeursLEO(std::string_view contenu);

// ---- Access controls -------------------------------------------------------------------

// Scans keypad lines (CR LF ended) and appends one result line per line of that access
// control whose person holds the filter (an empty filter takes every person): "Le %.20s \xE0
// %2.2sH%2.2sM%02d : %-20.20s %-20.20s %.50s".
void ScanneClavier(std::string_view tampon, std::string_view libelle, std::string_view filtre,
                   std::string_view date, std::string_view heure, std::string_view minute,
                   std::string_view camera, std::vector<std::string>& resultats);

// ---- Zone analysis ---------------------------------------------------------------------

struct TLigneZone {
  std::int32_t Seconde = 0;
  std::int32_t Hauteur = 0, Largeur = 0;  // frame of the points
  std::vector<std::pair<std::int32_t, std::int32_t>> Points;
};
// One line of a ".crd" file; false when it ends before its fourth field.
bool LitLigneZone(std::string_view ligne, TLigneZone& z);

// The drawn zone in pixels of the shown picture.
struct TZoneDessinee {
  std::int32_t X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::int32_t LargeurImage = 0, HauteurImage = 0;  // the picture the zone was drawn on
};
// A point (x, y) of a frame w x h lies inside the zone (in thousandths, integer divisions);
// false when a size is 0. A zone drawn from bottom right to top left holds no point.
bool DansZone(const TZoneDessinee& zone, std::int32_t x, std::int32_t y, std::int32_t h,
              std::int32_t w);

// ---- Printing --------------------------------------------------------------------------

// Lines of entries on a page: entries from line 5; a new page once the line reaches 70 (65
// entries a page).
inline constexpr int kPremiereLigneImpression = 5;
inline constexpr int kLigneFinPage = 70;
// Prints the entries: on each page the heading "%.50s      Edition du %.30s      Page %d"
// ("Enregistreur Vid\xE9o", the date text, the page) at line 1 and the title at line 3.
// Returns the number of pages (0 without entries: nothing is printed).
int ImprimeEntrees(logviewer::TSortieRapport& sortie, std::string_view titre,
                   std::string_view dateTexte, const std::vector<std::string>& entrees);

}  // namespace recherche
