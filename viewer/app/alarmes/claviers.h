// The keypad windows TDClaviers of the access-control overlay family: one small always-on-top
// window per keypad of the site (at most 16, by the keypad's index in the access-control file)
// over the mosaic, showing the last event of its keypad, and one background window behind
// each, whose opacity the operator sets.
//
// Windows 1..16 are the text windows of keypads 0..15, windows 17..32 their background
// windows (window n + 16 is the partner of window n). The main window creates the 32 at start
// when the family is in use, numbers them in creation order and hides them; showing the
// overlays of a tile names a text window's keypad and shows the pair. Closing one only hides
// it.
//
// Events come in one-line files of the data folder, "CLAVIER;<keypad>;<text>;": live ones in
// clavier.tmp, announced by an outside program with OrvaleKp9WM_NEW_CLAVIER; replayed ones in
// clavier_mag.tmp, announced by the keypad playback threads with OrvaleKp9WM_MAG_CLAVIER. The
// visible text window of the keypad the file names shows the event and deletes the file; the
// others leave it.
//
// Placement of a pair: "clavier<n>.ini" of the data folder (n the text window's number), four
// lines "%d" CR LF: left, top, height, width; a shorter file sets the values it holds.
#pragma once

#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/forms/form.h"
#include "viewer/playback/fenetres_texte.h"

class FenetreMessages;
struct TLectureMagneto;
class QLabel;
namespace plat {
class Memo;
}

inline constexpr int kNbFenetresClaviers = 32;

// The data folder's event files (system form).
std::string FichierClavierDirect();   // "%.200s\clavier.tmp"
std::string FichierClavierLecture();  // "%.200s\clavier_mag.tmp"
// The placement file of text window n (1..16), "%.200s\clavier%d.ini".
std::string FichierPlacementClavier(int n);

// What an event file says: the last line holding "CLAVIER;" gives the keypad (at most 20
// characters) and, when it has one, the text (at most 40). Lines are read up to 300
// characters.
struct TEvenementClavier {
  bool Trouve = false;
  std::string Clavier;
  std::string Texte;
};
TEvenementClavier LitEvenementClavier(const std::string& contenu);

class TDClaviers : public plat::Form {
  Q_OBJECT

 public:
  // lecture: the playback cursor a playback event's caption gives; horloge: milliseconds since
  // start (the program's: HorlogeDepuisDemarrage).
  TDClaviers(QWidget* owner, const TLectureMagneto& lecture, THorlogeFenetre horloge);
  ~TDClaviers() override;

  std::int32_t NumeroFenetre = 0;  // 1..16 text windows, 17..32 background windows
  char NomClavier[21] = "";        // the keypad shown
  std::int64_t DernierMessage = 0;  // clock of the last accepted event message
  std::int64_t Creation = 0;
  bool SuitPartenaire = false;  // being moved to follow the partner

  QLabel* Panel1 = nullptr;      // live caption line
  plat::Memo* Memo1 = nullptr;   // live text
  QLabel* Panel2 = nullptr;      // playback caption line
  plat::Memo* Memo2 = nullptr;   // playback text
  QTimer TimerSauve;             // 100 ms, once: placement saved after a resize or a move
  QTimer TimerAffichage;         // 1,500 ms, once: placement read
  QTimer TimerInit;              // 1,500 ms, once: transparency
  QTimer TimerPosition;          // 250 ms: the background window follows

  // The partner of the pair (null when it does not exist).
  TDClaviers* Partenaire() const;
  bool FenetreTexte() const { return NumeroFenetre >= 1 && NumeroFenetre <= 16; }

  // The event messages: the 20 ms filter, then AfficheEvenementClavier; true when taken.
  bool ApplicationEvents1Message(std::uint32_t msg, std::uint32_t wParam, std::int32_t lParam);
  // Shows the event of the live or playback file when it names this window's keypad.
  void AfficheEvenementClavier(bool lecture);
  void TimerInitTimer();
  void TimerAffichageTimer();
  void TimerSauveTimer();
  void TimerPositionTimer();
  void SauvePositionClavier();
  // The live look (live caption and text shown) or the playback look; the playback caption
  // is emptied.
  void AspectDirect();
  void AspectLecture();
  // The alpha-blend value 0..255 of a background window (in force once alpha blending is on).
  void SetAlphaBlendValue(int valeur);
  int AlphaBlendValue() const { return alpha_; }

 protected:
  void FormCloseQuery(bool& canClose) override;
  void FormClose(plat::CloseAction& action) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const TLectureMagneto& lecture_;
  const THorlogeFenetre horloge_;
  bool alphaBlend_ = false;
  int alpha_ = 255;
  std::unique_ptr<FenetreMessages> messages_;
};

// The windows by number (1..32), filled as they are created; null where none exists.
extern TDClaviers* FenetresClaviers[kNbFenetresClaviers + 1];
// Creates the 32 windows, numbered 1..32 in creation order, hidden, on the playback cursor
// handed, with the windows' clock; they go with their owner.
void CreeFenetresClaviers(const TLectureMagneto& lecture, QWidget* owner,
                          const THorlogeFenetre& horloge);
