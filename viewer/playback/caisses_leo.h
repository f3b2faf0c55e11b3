// Tickets of LEO cash registers: the ticket playback thread of a tile (ThMagnetoCaisse) and the
// ticket window (TDCaisses) floating over the tile of the camera that films the register.
//
// The recording service stores the tickets per camera and minute in ".cai" files beside the
// video: records of a 6-character time (ms in the minute), a 6-character length L and L bytes
// of ticket text, with no header. A ticket text starts with the register number (6
// characters), 9 bytes the viewer does not read, a 4-character style code (looked up in
// leo.ini, TableLeo) and a kind digit: 1 header line, 2 first text area, 3 second text area, 4
// ticket lines (CR LF ended). The thread follows the playback cursor and hands each ticket that
// falls due to the window of its register through "caisse_mag<n>.tmp" of the data folder and
// the broadcast OrvaleKp9WM_MAG_CAISSES (wParam the register); live tickets come the same way
// from an outside program ("caisse<n>_<q>.tmp", OrvaleKp9WM_NEW_CAISSES with q). Every record
// of such a file is followed by the byte 0x02.
//
// Windows 1..16 show the tickets of registers 1..16; window n + 16 is the semi-transparent
// backdrop of window n, kept at its place and size. Each window has a live set of controls
// (Panel1, Memo1, Memo2, Ligne1..38) and a playback set (Panel2, Memo4, Memo5, Label1..38).
// Placement: "caisse<n>.ini" of the data folder, four lines "%d" CR LF: left, top, height,
// width.
#pragma once

#include <QTimer>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/form.h"
#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/core/site_model.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/registres_lecture.h"

class FenetreMessages;
class QLabel;
class QScrollArea;
class QWidget;
namespace plat {
class Memo;
}

inline constexpr int kNbFenetresCaisses = 32;
inline constexpr int kNbLignesTicket = 38;
inline constexpr int kTailleTicketMin = 20;
inline constexpr int kTailleTicketMax = 5000;
inline constexpr char kSeparateurTicket = '\x02';

// Files of the data folder (system form).
std::string FichierCaisseLecture(int registre);               // "%.200s\caisse_mag%d.tmp"
std::string FichierCaisseDirect(int registre, int sequence);  // "%.200s\caisse%d_%d.tmp"
std::string FichierPlacementCaisse(int registre);             // "%.200s\caisse%d.ini"

// A decimal field of at most 6 characters ("%6.6s" then a decimal conversion: leading blanks
// and zeros allowed, 0 when it is no number).
std::int32_t NombreChamp6(std::string_view champ);

// One record of a ".cai" file at a position: its time (ms) and ticket length.
struct TEnregistrementCai {
  std::int64_t Temps = 0;
  std::int32_t Longueur = 0;
};
TEnregistrementCai LitEnregistrementCai(std::string_view fichier, std::size_t position);

// One ticket record of a ticket file, as the window reads it.
struct TTicketLEO {
  std::int32_t Registre = 0;
  std::string Style;  // 4 characters
  int Genre = 0;      // 1..4, 0 for anything else
  std::string Texte;  // from offset 20, the character before the separator dropped
};
// The records of a ticket file's bytes, in order; text after the last separator is no record.
std::vector<TTicketLEO> DecoupeTickets(std::string_view octets);

// Placement of a window.
struct TPlacementCaisse {
  int Left = 0, Top = 0, Height = 200, Width = 400;
};
// Reads the lines left, top, height, width (each only while lines remain); no file: 0, 0, 200,
// 400.
TPlacementCaisse LitPlacementCaisse(int registre);
// Writes the four lines; false when the file cannot be written.
bool EcritPlacementCaisse(int registre, const TPlacementCaisse& p);

// ---- The ticket playback thread -------------------------------------------------------------

class TJeuVoies;

class ThMagnetoCaisse : public plat::Thread {
 public:
  ThMagnetoCaisse(bool suspendu, int tuile, TJeuVoies& voies, TLectureMagneto& lecture,
                  const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                  LecteurEnvironnementLecture environnement, const DelaisMagnetoCaisse& delais);
  ~ThMagnetoCaisse() override;

  int Tuile() const { return tuile_; }
  // The registers this thread follows (copied under a lock of its own; tests).
  std::vector<std::int32_t> CaissesSuiviesCopie() const;
  // A lower-numbered playing tile already shows a camera of register r.
  bool CaisseSuivieAilleurs(std::int32_t r) const;
  std::int64_t TicketsPostes() const { return postes_; }

 protected:
  void Execute() override;

 private:
  struct Etat {
    bool joue = false, pause = false, pas = false, comparaison = false;
    BlocLEO leo{};
    std::string racine, hote;
    std::int32_t port = 0;
  };
  bool LitEtat(Etat& e) const;
  void SuitCaisses(const Etat& e);
  bool Suivie(std::int32_t r) const;
  // Replays one minute's records; returns when the minute changes or playback stops.
  void RejoueMinute(const std::string& octets, std::int32_t secondeDepart,
                    const TCurseurMagneto& cle);

  const int tuile_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  const LecteurEnvironnementLecture environnement_;
  const DelaisMagnetoCaisse delais_;
  std::int32_t NbCaissesSuivies = 0;
  std::int32_t CaissesSuivies[5] = {};
  mutable std::mutex mutexSuivies_;
  std::atomic<std::int64_t> postes_{0};
};

// ---- The ticket window ----------------------------------------------------------------------

class TDCaisses : public plat::Form {
 public:
  // horloge: milliseconds since start (the programs': HorlogeDepuisDemarrage).
  TDCaisses(QWidget* owner, THorlogeFenetre horloge);
  ~TDCaisses() override;

  // One set of controls: live (false) or playback (true).
  struct Jeu {
    QLabel* Entete = nullptr;     // Panel1 / Panel2
    plat::Memo* Zone1 = nullptr;  // Memo1 / Memo4
    plat::Memo* Zone2 = nullptr;  // Memo2 / Memo5
    QScrollArea* Corps = nullptr; // Corps1 / Corps2
    std::array<QLabel*, kNbLignesTicket> Lignes{};  // Ligne1..38 / Label1..38
  };
  Jeu Direct, Lecture;
  QWidget* Fond = nullptr;
  QTimer TimerAffichage;  // 1,500 ms, once: the placement is read
  QTimer TimerSauve;      // 100 ms, once: the placement is saved
  QTimer TimerInit;       // 1,500 ms, once: the see-through look
  QTimer TimerPosition;   // 250 ms: the backdrop follows

  std::int32_t Numero = 0;  // 1..32
  // Clock of the last playback message taken; far in the past at first, so that the first
  // message is always taken whatever the clock reads then.
  std::int64_t DernierMessageMag = -1'000'000;
  bool DeplacementEnCours = false;
  std::uint32_t DerniereSequence = 0;
  std::uint8_t OuvertureAuto = 0;

  bool FenetreTexte() const { return Numero >= 1 && Numero <= 16; }
  TDCaisses* Partenaire() const;
  int Registre() const { return FenetreTexte() ? Numero : Numero - 16; }

  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  // Reads a ticket file into a set (playback: the register's playback file; live: the file of
  // the register and sequence q) and deletes it; false when nothing was read.
  bool LitTicket(bool lecture, std::uint32_t sequence);
  void EffaceLignes(bool lecture);
  // The playback set shown (entering playback) or the live one, the shown set cleared.
  void MontreJeu(bool lecture);
  void VideJeu(bool lecture);
  void TimerAffichageTimer();
  void TimerSauveTimer();
  void TimerInitTimer();
  void TimerPositionTimer();
  void SauvePosition();
  void SetAlphaBlendValue(int valeur);
  int AlphaBlendValue() const { return alpha_; }
  bool AlphaBlend() const { return alphaBlend_; }

  // Carried lines of the text areas (tests).
  struct LigneReportee {
    std::string Texte;
    std::int32_t Couleur = 0;
    bool Gras = false, Barre = false;
  };
  const std::vector<LigneReportee>& LignesReportees() const { return reportees_; }

 protected:
  void FormCloseQuery(bool& canClose) override;
  void FormClose(plat::CloseAction& action) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const THorlogeFenetre horloge_;
  Jeu& JeuDe(bool lecture) { return lecture ? Lecture : Direct; }
  void AfficheZoneTexte(plat::Memo* zone, const std::string& code, bool lecture);
  void AfficheLignes(bool lecture, const std::string& code, const std::string& texte);
  void MarqueTotal(bool drapeau, bool lecture);
  void PrefixeMoinsUn(bool drapeau, bool lecture);
  Jeu ConstruitJeu(const char* entete, const char* zone1, const char* zone2, const char* corps,
                   const char* ligne);

  bool totalReporte_ = false;
  bool moinsUnReporte_ = false;
  std::vector<LigneReportee> reportees_;
  bool alphaBlend_ = false;
  int alpha_ = 150;
  std::unique_ptr<FenetreMessages> messages_;
};

// The windows by number (1..32), filled as they are created: FenetresLecture.FenetresLEO
// (registres_lecture.h).
// Creates the 32 windows, numbered 1..32, hidden, with the windows' clock.
void CreeFenetresLEO(QWidget* owner, const THorlogeFenetre& horloge);

// What the main window and the playback panel do with the windows.
bool MontreCaisseLEO(int registre, std::uint8_t option, const std::string& nom);
void CaissesLEOEnLecture();  // entering playback: playback sets shown and emptied
void CaissesLEOEnDirect();   // back to live
void VideCaissesLEOLecture();  // Play: the playback sets emptied
bool CaisseLEOVisible();
void OpaciteCaissesLEO(int alpha);
