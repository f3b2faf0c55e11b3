// Tickets of OMC cash registers: the OMC ticket playback thread of a tile
// (ThMagnetoCaisseOMC), the OMC ticket window (TDCaissesOMC) and the per-register properties
// dialog (TDPropTicketOMC) with its 879-byte file "omc<n>.ini" of the data folder.
//
// An OMC register delivers each ticket as fixed 959-byte records (clear, header, detail rows,
// footer) that the recording service stores per camera and minute in ".omc" files. The thread
// follows the playback cursor and hands each due record to the register's window through
// "omc_mag_<register>_<q>.tmp" of the data folder (one record, q a fresh random number below
// 500,000) and the broadcast OrvaleKp9WM_MAG_OMC (wParam q, lParam the register); live records
// come the same way from an outside program ("omc_<q>.tmp", OrvaleKp9WM_NEW_OMC). A window
// ignores a message repeating the last sequence number it took.
//
// Windows 1..16 are the text windows of registers 1..16, window n + 16 the backdrop of window
// n. The text window's panels take a key colour derived from the detail font colour, which the
// window makes see-through, so only the characters stand over the video; the backdrop shows the
// area colours at the register's opacity.
#pragma once

#include <QTimer>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/forms/form.h"
#include "platform/thread/thread.h"
#include "viewer/core/delais_viewer.h"
#include "viewer/playback/environnement_lecture.h"
#include "viewer/playback/fenetres_texte.h"
#include "viewer/playback/registres_lecture.h"

class FenetreMessages;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSlider;
class QWidget;
class TQSBouton;

inline constexpr int kNbFenetresOMC = 32;
inline constexpr int kNbLignesOMC = 60;

#pragma pack(push, 1)
// One OMC record (the ".omc" minute files are a sequence of them; each temporary file holds
// one).
struct TEnregistrementOMC {
  char Reserve1[21];
  std::int32_t Valeur;  // not used by the viewer
  char Annee[4], Mois[2], Jour[2], Heure[2], Minute[2], Seconde[2];
  char Millisecondes[6];
  char Reserve2[15];
  char NomSequence[81];
  std::int32_t Type;  // 0 clear, 1 nothing, 2 header, 3 detail, 4 footer
  char Texte[801];    // zero-ended; rows end with LF, a TAB parts left and right
  std::uint8_t Gras, Italique, Souligne, Barre;
  std::int32_t DeltaTaille;
  std::uint8_t AvecCouleur;
  std::int32_t Couleur;
};
// One area of the properties: font and background.
struct TZoneOMC {
  std::int32_t Couleur;
  char Police[101];
  std::int32_t Taille;
  std::uint8_t Gras, Italique, Souligne, Barre;
  std::int32_t Fond;
};
// The properties file of a register.
struct TProprietesTicketOMC {
  std::int32_t Left, Top, Height, Width;
  std::int32_t Opacite;  // of the backdrop, 50..250
  TZoneOMC Entete, Detail, Pied;
  std::int32_t TempsAffichage;  // minutes, automatic mode
  std::int32_t ModeAffichage;   // 0 automatic, 1 manual, 2 always visible
  std::uint8_t Reserve[500];
};
#pragma pack(pop)
static_assert(sizeof(TEnregistrementOMC) == 959);
static_assert(offsetof(TEnregistrementOMC, Annee) == 25);
static_assert(offsetof(TEnregistrementOMC, Millisecondes) == 39);
static_assert(offsetof(TEnregistrementOMC, Type) == 141);
static_assert(offsetof(TEnregistrementOMC, Texte) == 145);
static_assert(offsetof(TEnregistrementOMC, Gras) == 946);
static_assert(offsetof(TEnregistrementOMC, DeltaTaille) == 950);
static_assert(offsetof(TEnregistrementOMC, Couleur) == 955);
static_assert(sizeof(TZoneOMC) == 117);
static_assert(sizeof(TProprietesTicketOMC) == 879);
static_assert(offsetof(TProprietesTicketOMC, Entete) == 20);
static_assert(offsetof(TProprietesTicketOMC, Detail) == 137);
static_assert(offsetof(TProprietesTicketOMC, Pied) == 254);
static_assert(offsetof(TProprietesTicketOMC, TempsAffichage) == 371);
static_assert(offsetof(TProprietesTicketOMC, ModeAffichage) == 375);

inline constexpr int kModeAutomatique = 0;
inline constexpr int kModeManuel = 1;
inline constexpr int kModeToujours = 2;

// Files of the data folder (system form).
std::string FichierOMCLecture(int registre, int sequence);  // "%.200s\omc_mag_%d_%d.tmp"
std::string FichierOMCDirect(int sequence);                 // "%.200s\omc_%d.tmp"
std::string FichierProprietesCaisseOMC(int registre);       // "%.200s\omc%d.ini"

// The properties file of a register when it holds exactly 879 bytes.
bool LitProprietesOMC(int registre, TProprietesTicketOMC& p);
bool EcritProprietesOMC(int registre, const TProprietesTicketOMC& p);
// The look a window saves when no valid file exists: opacity 50, Tahoma 10 black on blue,
// 3 minutes, manual.
void ProprietesOMCParDefaut(TProprietesTicketOMC& p);

// The record's time: minute, and second x 1,000 + milliseconds.
struct TTempsOMC {
  std::int32_t Minute = 0;
  std::int64_t Ms = 0;
};
TTempsOMC TempsEnregistrementOMC(const TEnregistrementOMC& e);

// Rows of a record text, split as the window shows them (see DecoupeLignes in the .cpp).
struct TLignesOMC {
  std::array<std::string, kNbLignesOMC> Gauche, Droite;
};
TLignesOMC DecoupeLignesOMC(std::string_view texte);

// The key colour of a text window whose detail font has this colour (Windows colour values).
std::int32_t CouleurCleOMC(std::int32_t couleurDetail);

// ---- The OMC ticket playback thread ---------------------------------------------------------

// A sequence number of an OMC record, 0..499,999 (the program's draw is random).
using TTirageOMC = TRequis<int()>;
int TirageAleatoireOMC();
// Seconds since 1970: the OMC windows' clock in the program.
std::int64_t HorlogeSecondesOMC();

class TJeuVoies;

class ThMagnetoCaisseOMC : public plat::Thread {
 public:
  // tirage: draws the records' sequence numbers (the program's: TirageAleatoireOMC).
  ThMagnetoCaisseOMC(bool suspendu, int tuile, TJeuVoies& voies, TLectureMagneto& lecture,
                     const TModeleSites& sites, const TDelaisViewer& delaisViewer,
                     LecteurEnvironnementLecture environnement, TTirageOMC tirage,
                     const DelaisMagnetoCaisseOMC& delais);
  ~ThMagnetoCaisseOMC() override;
  int Tuile() const { return tuile_; }
  std::int64_t EnregistrementsPostes() const { return postes_; }

 protected:
  void Execute() override;

 private:
  struct Etat {
    bool joue = false, pause = false, pas = false, comparaison = false;
    std::int32_t registre = 0;
    std::string racine, hote;
    std::int32_t port = 0;
  };
  bool LitEtat(Etat& e) const;
  const int tuile_;
  TJeuVoies& voies_;
  TLectureMagneto& lecture_;  // the playback cursor, copied under the global lock
  const TModeleSites& sites_;
  const TDelaisViewer& delaisViewer_;
  const LecteurEnvironnementLecture environnement_;
  const TTirageOMC tirage_;
  const DelaisMagnetoCaisseOMC delais_;
  std::atomic<std::int64_t> postes_{0};
};

// ---- The OMC ticket window ------------------------------------------------------------------

class TDCaissesOMC : public plat::Form {
 public:
  // voies, sites: the channel set and the site model whose tiles tell whether a register is on
  // screen; horlogeSecondes: seconds since 1970 (the program's: HorlogeSecondesOMC).
  TDCaissesOMC(QWidget* owner, TJeuVoies& voies, const TModeleSites& sites,
               THorlogeFenetre horlogeSecondes);
  ~TDCaissesOMC() override;

  QWidget* Entete = nullptr;
  QLabel *Entete1G = nullptr, *Entete1D = nullptr, *Entete2G = nullptr, *Entete2D = nullptr;
  QWidget* Pied = nullptr;
  QLabel *Pied1G = nullptr, *Pied1D = nullptr, *Pied2G = nullptr, *Pied2D = nullptr;
  QScrollArea* Corps = nullptr;
  std::array<QLabel*, kNbLignesOMC> LignesGauche{}, LignesDroite{};
  QTimer TimerSauve, TimerAffichage, TimerInit, TimerPosition, TimerEfface, TimerRetaille;

  bool DeplacementEnCours = false;
  std::uint32_t DerniereSequence = 0;
  std::int32_t NbLignesOMC = 0;
  std::int32_t Numero = 0;
  std::int64_t HeureAffichage = 0;  // seconds
  TProprietesTicketOMC Proprietes{};
  std::int32_t CouleurTransparente = 0;  // the key colour in force (text windows)

  bool FenetreTexte() const { return Numero >= 1 && Numero <= 16; }
  int Registre() const { return FenetreTexte() ? Numero : Numero - 16; }
  TDCaissesOMC* Partenaire() const;

  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  bool LitTicketOMC(bool lecture, std::uint32_t sequence, std::int32_t registre);
  void EffaceTicket();
  void CadreDroite();
  void AppliqueProprietes();
  void SauveProprietes();
  void OuvreProprietes();
  void TimerAffichageTimer();
  void TimerPositionTimer();
  void TimerSauveTimer();

 protected:
  void FormCloseQuery(bool& canClose) override;
  void FormClose(plat::CloseAction& action) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* objet, QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TJeuVoies& voies_;
  const TModeleSites& sites_;
  const THorlogeFenetre horlogeSecondes_;
  void AppliquePolice(QLabel* label, const TZoneOMC& zone, const TEnregistrementOMC& e);
  void Relache(QMouseEvent* event);
  std::unique_ptr<FenetreMessages> messages_;
};

// Creates the 32 windows, numbered 1..32, hidden, with the windows' clock in seconds, on the
// channel set and the site model handed.
void CreeFenetresOMC(TJeuVoies& voies, const TModeleSites& sites, QWidget* owner,
                     const THorlogeFenetre& horlogeSecondes);
bool MontreCaisseOMC(int registre);
void TitreCaisseOMC(int registre, const std::string& nom);
void EffaceTicketsOMC();

// ---- The properties dialog ------------------------------------------------------------------

class TDPropTicketOMC : public plat::Form {
 public:
  TDPropTicketOMC(QWidget* owner, int registre);

  TQSBouton *QSBouton1 = nullptr, *QSBouton2 = nullptr, *QSBouton3 = nullptr;
  QSlider* Opacite = nullptr;
  QGroupBox *CouleurEntete = nullptr, *CouleurDetail = nullptr, *CouleurPied = nullptr;
  QLabel *PoliceEntete = nullptr, *PoliceDetail = nullptr, *PolicePied = nullptr;
  QLabel *Label1 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLineEdit* TempsAffichage = nullptr;
  QComboBox* ModeAffichage = nullptr;

  int Registre() const { return registre_; }
  int Resultat() const { return resultat_; }
  void ChargeProprietes(int registre);
  void EnregistreProprietes(int registre);
  void QSBouton1Click();
  void QSBouton2Click();
  void QSBouton3Click();
  // The background colour of an area's group box and the font of its sample label (tests).
  static void FixeFond(QGroupBox* boite, std::int32_t couleur);
  static std::int32_t Fond(const QGroupBox* boite);
  static void FixePolice(QLabel* echantillon, const TZoneOMC& zone);

 protected:
  void FormCreate() override;
  bool eventFilter(QObject* objet, QEvent* event) override;

 private:
  void Termine(int resultat);
  void ChoisitPolice(QLabel* echantillon);
  void ChoisitCouleurPolice(QLabel* echantillon);
  void ChoisitCouleur(QGroupBox* boite);
  int registre_;
  int resultat_ = -1;
};
