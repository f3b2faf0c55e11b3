/*
 * Plays a message's sound file and records a new one over it. etat_ holds one of three states,
 * stopped, playing or recording; the buttons change it and a timer drives Avance, which notices
 * the end of playback or saves what has been captured. Sound travels from the capture through
 * Capte into capte_, from there by EcritCapture into the take prise_, and FinPrise finally commits
 * the take onto the message or abandons it. capte_ is shared with the capture, so while one is
 * running it is emptied under the capture's lock. OuvreEnregistreurSon checks the file before
 * showing the window.
 */
#include "settings/window/sound_recorder.h"

#include <QApplication>
#include <QLabel>
#include <QRect>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/audio/g711.h"
#include "platform/audio/sound_file.h"
#include "platform/audio/wave_file.h"
#include "platform/audio/wave_writer.h"
#include "platform/dialogs/messagebox.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/controls/panel.h"
#include "suite/controls/qs_bouton.h"
#include "suite/skins.h"
#include "settings/window/language.h"
#include "settings/window/small_dialogs.h"

using plat::text::ToQString;

namespace {

// The four buttons are 90 wide and placed every 98 pixels from 8, so the last ends at 392 and
// leaves the same margin of 8.
constexpr int kLargeur = 400;
constexpr int kHauteur = 180;
constexpr int kPasMs = 50;              // the timer's step
constexpr int kEchantillonsBloc = 256;  // 32 ms of sound a capture buffer
// Each sample is stored as one mu-law byte, so this is also the number of bytes per second by
// which octets_ is turned into a duration.
constexpr int kEchantillonsSeconde = 8000;

std::string Titre() {
  return LibelleOuFrancais(388, "Enregistreur de sons");
}

void Boite(const std::string& texte, unsigned icone) {
  plat::dialogs::ShowMessage(texte, Titre(), plat::dialogs::MB_OK | icone);
}

// The box of a take that could not be kept: the message is as it was.
void BoiteNonEnregistre(const std::string& chemin) {
  Boite(RemplitTexte(MessageOuFrancais(148,
                                       "Impossible d'enregistrer le fichier %s : le fichier "
                                       "n'a pas \xE9t\xE9 modifi\xE9."),
                     {chemin}),
        plat::dialogs::MB_ICONERROR);
}

// "1,5 s"
std::string Secondes(double s) {
  // 1.46 is rounded to "1.5 s" and then written "1,5 s"; the unit has no point of its own for the
  // loop to change.
  std::string t = plat::text::Format("%.1f s", s);
  for (char& c : t)
    if (c == '.') c = ',';
  return t;
}

// "/sons/porte.wav" gives "porte.wav"; a name without a slash comes back whole.
std::string NomFichier(const std::string& chemin) {
  const std::size_t separateur = chemin.find_last_of('/');
  return separateur == std::string::npos ? chemin : chemin.substr(separateur + 1);
}

QLabel* NouveauLabel(QWidget* parent, const char* nom, int y) {
  auto* label = new QLabel(parent);
  label->setObjectName(nom);
  // The labels show file names, which must appear as they are and not be read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(16, y, kLargeur - 40, 20);
  return label;
}

TQSBouton* NouveauBouton(QWidget* parent, const char* nom, int gauche, const std::string& texte) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->setGeometry(gauche, 4, 90, 25);
  bouton->SetCaption(texte);
  return bouton;
}

}  // namespace

TFormEnregistreurSon::TFormEnregistreurSon(QWidget* owner, std::string chemin)
    : plat::Form(owner), chemin_(std::move(chemin)) {
  setObjectName("FormEnregistreurSon");
  SqueletteDialogue(this, kLargeur, kHauteur, PanelFenetreSaisie, PanelTitre, LabelForm,
                    PanelButtons);
  SetCaption(Titre());
  LabelForm->setText(ToQString(Titre()));
  LabelFichier = NouveauLabel(PanelFenetreSaisie, "LabelFichier", 40);
  // Reads the member chemin_, since the constructor's parameter has already been moved from.
  LabelFichier->setText(
      ToQString(RemplitTexte(LibelleOuFrancais(393, "Fichier : %s"), {NomFichier(chemin_)})));
  LabelEtat = NouveauLabel(PanelFenetreSaisie, "LabelEtat", 64);
  // Ends at 100, just above LabelDuree at 104.
  LabelEtat->resize(LabelEtat->width(), 36);  // two lines for the longer states
  LabelEtat->setWordWrap(true);
  LabelEtat->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  LabelDuree = NouveauLabel(PanelFenetreSaisie, "LabelDuree", 104);
  BtnEcouter = NouveauBouton(PanelButtons, "BtnEcouter", 8,
                             LibelleOuFrancais(389,
                                               "\xC9"
                                               "couter"));
  BtnArreter = NouveauBouton(PanelButtons, "BtnArreter", 106, LibelleOuFrancais(390, "Arr\xEAter"));
  BtnEnregistrer =
      NouveauBouton(PanelButtons, "BtnEnregistrer", 204, LibelleOuFrancais(391, "Enregistrer"));
  BtnFermer = NouveauBouton(PanelButtons, "BtnFermer", 302, LibelleOuFrancais(392, "Fermer"));
  BtnEcouter->OnClick = [this](QWidget*) { BtnEcouterClick(); };
  BtnArreter->OnClick = [this](QWidget*) { BtnArreterClick(); };
  BtnEnregistrer->OnClick = [this](QWidget*) { BtnEnregistrerClick(); };
  BtnFermer->OnClick = [this](QWidget*) { BtnFermerClick(); };
  // Only prepared here: it is started by playing or recording, so a stopped window does no
  // periodic work.
  timer_ = new QTimer(this);
  timer_->setInterval(kPasMs);
  connect(timer_, &QTimer::timeout, this, [this] { Avance(); });
  // Comes last because it writes to the labels and buttons created above.
  MajAffichage();
}

// After a normal close etat_ is already stopped and both tests fail. Otherwise the capture has to
// be closed here, as its callback holds a pointer to this object.
TFormEnregistreurSon::~TFormEnregistreurSon() {
  // A window deleted without its close (the program ending) still gives up its take.
  if (etat_ == TEtat::Enregistrement) FinPrise(false);
  if (etat_ == TEtat::Lecture) plat::audio::StopSoundFile();
}

void TFormEnregistreurSon::FormCreate() {
  AppliqueSkinFormulaire(this, PanelTitre, LabelForm, PanelFenetreSaisie, PanelButtons);
}

void TFormEnregistreurSon::FormShow() {
  PlaceSelonPosition(this, PosX, PosY);
  BtnEcouter->setFocus();
}

// Closing during a recording drops the take; only the stop button keeps it. Resetting etat_ keeps
// the destructor from stopping the sound a second time.
void TFormEnregistreurSon::FormClose(plat::CloseAction& action) {
  if (etat_ == TEtat::Enregistrement) FinPrise(false);
  if (etat_ == TEtat::Lecture) {
    plat::audio::StopSoundFile();
    etat_ = TEtat::Arrete;
  }
  timer_->stop();
  action = plat::CloseAction::Free;
}

// Refreshes duree_ from the file and returns true only when the sound can be played. For the other
// statuses it shows one box and leaves duree_ as it was.
bool TFormEnregistreurSon::LitFichier() {
  using plat::audio::WaveStatus;
  const plat::audio::WaveInfo info = plat::audio::InspectWaveFile(chemin_);
  switch (info.status) {
    case WaveStatus::Ok:
      duree_ = info.seconds;
      MajAffichage();
      return true;
    case WaveStatus::Unreadable:
      Boite(RemplitTexte(MessageOuFrancais(143, "Impossible de lire le fichier %s"), {chemin_}),
            plat::dialogs::MB_ICONERROR);
      break;
    case WaveStatus::NotWave:
      Boite(RemplitTexte(MessageOuFrancais(144,
                                           "Le fichier %s n'est pas un fichier son WAV : il "
                                           "ne peut \xEAtre ni \xE9"
                                           "cout\xE9 ni enregistr\xE9."),
                         {chemin_}),
            plat::dialogs::MB_ICONERROR);
      break;
    case WaveStatus::Unsupported:
      // RemplitTexte is given strings, so the format number is turned into text even for the %d.
      Boite(RemplitTexte(MessageOuFrancais(145,
                                           "Le son du fichier %s est dans un format que ce "
                                           "poste ne sait pas lire (format %d) : il ne peut "
                                           "\xEAtre ni \xE9"
                                           "cout\xE9 ni enregistr\xE9."),
                         {chemin_, std::to_string(info.format.wFormatTag)}),
            plat::dialogs::MB_ICONERROR);
      break;
  }
  return false;
}

void TFormEnregistreurSon::BtnEcouterClick() {
  if (etat_ != TEtat::Arrete) return;
  // The file may have changed since the window opened.
  if (!LitFichier()) return;
  if (!plat::audio::PlaySoundFile(chemin_)) {
    Boite(MessageOuFrancais(146,
                            "Aucune sortie son n'est disponible sur ce poste : le fichier "
                            "ne peut pas \xEAtre \xE9"
                            "cout\xE9."),
          plat::dialogs::MB_ICONWARNING);
    return;
  }
  // State and timer change only once playback has started, so a failure above leaves the window
  // stopped and its buttons usable.
  etat_ = TEtat::Lecture;
  timer_->start();
  MajAffichage();
}

// Stopping a recording is what keeps it: FinPrise(true) commits the take and sets the state and
// the timer itself, whereas playback is wound up here.
void TFormEnregistreurSon::BtnArreterClick() {
  if (etat_ == TEtat::Lecture) {
    plat::audio::StopSoundFile();
    etat_ = TEtat::Arrete;
    timer_->stop();
  } else if (etat_ == TEtat::Enregistrement) {
    FinPrise(true);
  }
  MajAffichage();
}

void TFormEnregistreurSon::BtnEnregistrerClick() {
  if (etat_ != TEtat::Arrete) return;
  // Emptied before the capture is opened, while nothing else can be adding to it, so no lock is
  // needed.
  capte_.clear();
  octets_ = 0;
  // One channel at 8000 samples a second, handed to Capte in blocks of 256.
  const auto ouverture = capture_.Open(kEchantillonsSeconde, 1, kEchantillonsBloc,
                                       [this](const std::int16_t* e, int n) { Capte(e, n); });
  if (ouverture != plat::audio::Capture::OpenResult::Opened) {
    Boite(MessageOuFrancais(147,
                            "Aucun p\xE9riph\xE9rique d'enregistrement du son (micro) "
                            "n'est disponible sur ce poste : l'enregistrement est "
                            "impossible."),
          plat::dialogs::MB_ICONWARNING);
    return;
  }
  // The take goes beside the message, never straight into it.
  if (!prise_.Open(chemin_)) {
    // The device was opened first and must be given back when the take cannot be created; etat_ is
    // still stopped, so nothing else would close it.
    capture_.Close();
    BoiteNonEnregistre(chemin_);
    return;
  }
  // Set before the timer starts, because Avance decides by the state what to do.
  etat_ = TEtat::Enregistrement;
  capture_.Start();
  timer_->start();
  MajAffichage();
}

void TFormEnregistreurSon::BtnFermerClick() {
  // Both ways lead to closing the form; the caller, OuvreEnregistreurSon, does not use the modal
  // result.
  if (Modal()) {
    SetModalResult(plat::mrCancel);
  } else {
    Close();
  }
}

// Turns each 16-bit sample into one mu-law byte, so a block of 256 samples adds 256 bytes. It only
// fills memory; writing to disk is left to EcritCapture.
void TFormEnregistreurSon::Capte(const std::int16_t* echantillons, int n) {
  for (int i = 0; i < n; ++i)
    capte_.push_back(static_cast<char>(plat::audio::LinearToMuLaw(echantillons[i])));
}

// Moves what has been captured since the last call into the take. On false the block is lost and
// octets_ keeps its old value, so the caller has to give up the take.
bool TFormEnregistreurSon::EcritCapture() {
  std::string bloc;
  capture_.Lock();
  // The swap takes the whole buffer at once and leaves capte_ empty, so the lock is not held
  // during the slower disk write.
  bloc.swap(capte_);
  capture_.Unlock();
  if (!prise_.Append(bloc.data(), bloc.size())) return false;
  octets_ = prise_.DataBytes();
  return true;
}

void TFormEnregistreurSon::AbandonnePrise(const std::string& message) {
  // Ends the take before the box appears: the timer is then stopped, and Avance cannot run again
  // and report the same failure while the box is open.
  FinPrise(false);
  MajAffichage();
  Boite(message, plat::dialogs::MB_ICONERROR);
}

// Ends a recording whichever way it goes; garde tells whether the take replaces the message. The
// order matters: close the capture, write the rest, then commit or abandon.
void TFormEnregistreurSon::FinPrise(bool garde) {
  capture_.Close();  // the capture's last call is over
  // Collects the sound that arrived after the last timer step, without which the end of the
  // message would be missing.
  const bool ecrit = EcritCapture();
  etat_ = TEtat::Arrete;
  timer_->stop();
  if (!garde) {
    prise_.Abandon();  // the message is left as it was
    return;
  }
  // The message replaced at once, or not at all.
  if (!ecrit || !prise_.Commit()) {
    // Also reached when the last write failed: Commit is then not even tried, so a cut-off take
    // never replaces the message.
    prise_.Abandon();
    BoiteNonEnregistre(chemin_);
    return;
  }
  // Set only after a successful commit, so the length shown stays that of the file. 12000 bytes
  // give 12000 / 8000 = 1.5 seconds.
  duree_ = static_cast<double>(octets_) / kEchantillonsSeconde;
}

void TFormEnregistreurSon::Avance() {
  if (etat_ == TEtat::Lecture) {
    if (!plat::audio::SoundFilePlaying()) {
      // The sound ended by itself, so it is released here, where the stop button would have called
      // StopSoundFile.
      plat::audio::ReleaseSoundFileWhenDone();
      etat_ = TEtat::Arrete;
      timer_->stop();
    }
  } else if (etat_ == TEtat::Enregistrement) {
    // Saving at each step keeps capte_ small and shows a disk error during the recording, not just
    // at its end.
    if (!EcritCapture()) {
      AbandonnePrise(RemplitTexte(MessageOuFrancais(149,
                                                    "L'\xE9"
                                                    "criture du fichier %s a \xE9"
                                                    "chou\xE9 : l'enregistrement est "
                                                    "abandonn\xE9 et le fichier n'a pas "
                                                    "\xE9t\xE9 modifi\xE9."),
                                  {chemin_}));
      // AbandonnePrise has already refreshed the display.
      return;
    }
    if (capture_.Lost()) {
      AbandonnePrise(MessageOuFrancais(150,
                                       "Le micro ne r\xE9pond plus : l'enregistrement est "
                                       "abandonn\xE9 et le fichier n'a pas \xE9t\xE9 "
                                       "modifi\xE9."));
      return;
    }
  }
  MajAffichage();
}

void TFormEnregistreurSon::MajAffichage() {
  switch (etat_) {
    case TEtat::Arrete:
      LabelEtat->setText(ToQString(MessageOuFrancais(139, "Arr\xEAt\xE9")));
      LabelDuree->setText(ToQString(RemplitTexte(LibelleOuFrancais(394,
                                                                   "Dur\xE9"
                                                                   "e : %s"),
                                                 {Secondes(duree_)})));
      break;
    case TEtat::Lecture: {
      // With a length of 2.0 and 0.5 seconds left the position is 1.5, shown as "1,5 s / 2,0 s".
      // If more is left than the length read from the file, the position stays at 0.
      double position = duree_ - plat::audio::SoundFileSecondsLeft();
      if (position < 0) position = 0;
      LabelEtat->setText(ToQString(MessageOuFrancais(140,
                                                     "\xC9"
                                                     "coute en cours")));
      LabelDuree->setText(ToQString(Secondes(position) + " / " + Secondes(duree_)));
      break;
    }
    case TEtat::Enregistrement:
      LabelEtat->setText(ToQString(MessageOuFrancais(141,
                                                     "Enregistrement en cours : Arr\xEAter "
                                                     "garde le nouveau son")));
      LabelDuree->setText(
          ToQString(RemplitTexte(MessageOuFrancais(142, "Enregistr\xE9 : %s"),
                                 {Secondes(static_cast<double>(octets_) / kEchantillonsSeconde)})));
      break;
  }
  // Listening and recording can start only from the stopped state, and stopping needs one of them
  // under way; the click handlers test etat_ again themselves.
  BtnEcouter->SetEnabled(etat_ == TEtat::Arrete);
  BtnEnregistrer->SetEnabled(etat_ == TEtat::Arrete);
  BtnArreter->SetEnabled(etat_ != TEtat::Arrete);
}

// A parameter starting with '/' is a whole path; "a.wav" with the folder "/sons" becomes
// "/sons/a.wav".
void OuvreEnregistreurSon(const std::string& parametre, const std::string& repertoireTravail) {
  const std::string chemin =
      !parametre.empty() && parametre[0] == '/' ? parametre : repertoireTravail + "/" + parametre;
  // A modal dialog comes first, since it is the one the user is working in and the recorder must
  // open above it. Both calls may give null; the window then has no owner and is not centred.
  QWidget* proprietaire = QApplication::activeModalWidget();
  if (proprietaire == nullptr) proprietaire = QApplication::activeWindow();
  TFormEnregistreurSon* fenetre = plat::NewForm<TFormEnregistreurSon>(proprietaire, chemin);
  if (!fenetre->LitFichier()) {
    // LitFichier has already told the user why. The form was never shown, so it will not free
    // itself by closing and must be destroyed here.
    plat::DestroyForm(fenetre);
    return;
  }
  // Centred over the window that opened it.
  if (proprietaire != nullptr) {
    const QRect p = proprietaire->frameGeometry();
    // An owner 640 wide at 100 puts this 400-wide window at 100 + 240 / 2 = 220. Only the top is
    // limited here; FormShow limits the left edge through PlaceSelonPosition.
    fenetre->PosX = p.x() + (p.width() - fenetre->width()) / 2;
    fenetre->PosY = std::max(p.y() + (p.height() - fenetre->height()) / 2, 0);
  }
  fenetre->ShowModal();  // frees itself once closed
}
