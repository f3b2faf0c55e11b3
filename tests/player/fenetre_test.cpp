// The player's main window offscreen: opening films, the control states, the side files, the
// measure windows, and a grab of the window showing a decoded picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "player/export_lecteur.h"
#include "player/lecteur.h"
#include "player/lecteur_demarrage.h"
#include "player/lecteurkp9_principale.h"
#include "player/th_lecteur_magneto.h"
#include "suite/controls/qs_bouton.h"
#include "tests/player/player_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/scripted_boxes.h"
#include "viewer/core/channel_set.h"
#include "viewer/core/locks.h"
#include "viewer/live/proprietaires.h"
#include "viewer/playback/mesures.h"

namespace {

using namespace player_tests;
using testing_support::TempInstallation;

// Fixture for the window tests. A test writes its files with EcritFilm, calls Ouvre, sets choix_,
// then calls the window's click and timer handlers directly. Message boxes are answered from
// boites_, so an answer is queued before the call that shows the box. Unless Ouvre is asked for
// threads, nothing decodes: the test writes the channel fields that the playback thread would set.
class Fenetre : public ::testing::Test {
 protected:
  void SetUp() override {
    TLecteurKP9_Principale::AttenteArret = 0;
    // A test that replaces the save dialog gets it back after it (the program's own dialog).
    sauvegarde_ = TLecteurKP9_Principale::ChoixSauvegarde;
    // The lambda reads choix_ when the dialog is asked for, not now, so a test changes the chosen
    // file by assigning choix_ before each BoutonSelectionClick.
    TLecteurKP9_Principale::ChoixOuverture = [this](QWidget*, const std::string&,
                                                    const std::string&,
                                                    const std::string&) { return choix_; };
  }
  void TearDown() override {
    // The replacements made in the tests capture locals of the test body by reference, and those
    // are gone by now; putting the saved function back drops them.
    TLecteurKP9_Principale::ChoixSauvegarde = sauvegarde_;
    // The window goes first because it works on the state and the channels released below. It is
    // null when a test skipped before Ouvre or made a window of its own.
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    // Termine is used only after CreeThreads. Without threads the channel buffers and then the
    // locks are released here by hand.
    if (threads_)
      demarrage_.Termine();
    else {
      LibereTamponsVoieLecteur(demarrage_.Proprietaires().Voies);
      FermeVerrousLecteur(demarrage_.Proprietaires().Voies);
    }
  }
  // Follows the start-up's order: state, then threads if wanted, then window. An empty ligne opens
  // the player without a film; otherwise it is the film's path as the command line would give it.
  void Ouvre(const std::string& ligne, bool threads = false) {
    demarrage_.Prepare(ligne);
    threads_ = threads;
    if (threads) demarrage_.CreeThreads();
    fenetre_ = demarrage_.CreeFenetre();
    fenetre_->resize(1085, 560);
    fenetre_->show();
    // Lets the show and the resize take effect, since the tests go on to read visibility and
    // geometry.
    QCoreApplication::processEvents();
  }
  // Writes a film or one of its side files; nom is relative to the temporary installation and may
  // hold a subfolder, as in "films/film.264".
  void EcritFilm(const std::string& nom, const std::string& contenu) {
    dossier_.WriteFile(nom, contenu);
  }
  // The player's state, which the start-up hands to the window and the threads.
  TEtatFilm& Film() { return demarrage_.Film(); }

  // Declared ahead of demarrage_, so the installation is there before the start-up object is built
  // and is removed after it is destroyed.
  TempInstallation dossier_{TempInstallation::Options{true, true, "LecteurKP9"}};
  testing_support::ScriptedBoxes boites_;
  TDemarrageLecteur demarrage_;  // a fresh start-up for each test: its state and threads
  TLecteurKP9_Principale* fenetre_ = nullptr;
  // Full path that the replaced open dialog returns.
  std::string choix_;
  bool threads_ = false;
  std::function<std::string(QWidget*, const std::string&, const std::string&)> sauvegarde_;
};

TEST_F(Fenetre, WithoutFilmEverythingIsDisabled) {
  Ouvre("");
  EXPECT_FALSE(fenetre_->BoutonPlay1->Enabled());
  EXPECT_FALSE(fenetre_->BoutonDebut1->Enabled());
  EXPECT_FALSE(fenetre_->CurseurMinutes1->isEnabled());
  EXPECT_TRUE(fenetre_->NomDeLaSequence1->text().isEmpty());
  EXPECT_EQ(fenetre_->Caption(), "orvaleKP9 : Lecteur autonome");
  EXPECT_TRUE(plat::paths::DirectoryExists(dossier_.Path("DONNEES")));
}

TEST_F(Fenetre, SelectingAFilmReadsItsSideFiles) {
  // EnteteFilm takes the number of pictures and the duration in milliseconds: 90,000 pictures in
  // 3,600 s, so 25 a second and a slider that ends at 3600.
  EcritFilm("film.mp4", EnteteFilm(90'000, 3'600'000) + std::string(100, 'x'));
  testing_support::Bytes hrd(16);
  const double debut = plat::dt::EncodeDate(2026, 5, 4) + plat::dt::EncodeTime(8, 0, 0, 0);
  // The .hrd holds two doubles counted in days, the start and the end of the recording: 1.0 / 24
  // makes it run from 08:00 to 09:00.
  hrd.F64(0, debut).F64(8, debut + 1.0 / 24);
  EcritFilm("film.hrd", hrd.str());
  EcritFilm("film.pcm", std::string(8000, '\x7F'));
  // One line, hence the single measure counted in NbMesures below.
  EcritFilm("film.msr", "1500;1;Temp 21.5;\r\n");
  Ouvre("");
  choix_ = dossier_.Path("film.mp4");
  fenetre_->BoutonSelectionClick();
  EXPECT_TRUE(fenetre_->BoutonPlay1->Enabled());
  EXPECT_EQ(fenetre_->CurseurMinutes1->maximum(), 3600);
  EXPECT_EQ(fenetre_->CurseurMinutes1->tickInterval(), 13);
  EXPECT_EQ(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()), "04/05/2026 08:00:00");
  EXPECT_TRUE(fenetre_->BoutonSonOn1->isVisible());
  EXPECT_FALSE(fenetre_->BoutonSonOff1->isVisible());
  EXPECT_TRUE(fenetre_->Mesures[0]->isVisible());
  EXPECT_TRUE(fenetre_->Mesures[1]->isVisible());
  EXPECT_TRUE(fenetre_->Opacite->isVisible());
  // Channel fields are shared with the playback thread, so they are read between Verrou and
  // Libere, and the lock is given back before the next call into the window.
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].NbMesures, 1);
  // Selecting a film asks for one still picture. The playback thread would clear the request once
  // served; none runs here, so it stays at 1.
  EXPECT_EQ(JeuVoies[0].DemandeImageFixe, 1);
  EXPECT_EQ(plat::text::FieldText(JeuVoies[0].CheminPlan), dossier_.Path("film.pcm"));
  JeuVoies.Libere(0);
  // The slider in the middle shows the middle of the recording.
  fenetre_->CurseurMinutes1->setValue(1800);
  // setValue sends no mouse event, so the release is called by hand; it carries the slider's
  // second into the player's state. 1800 of 3600 s is half of the recorded hour: 08:00 + 30 min =
  // 08:30:00.
  fenetre_->CurseurMinutes1MouseUp();
  EXPECT_EQ(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()), "04/05/2026 08:30:00");
  EXPECT_EQ(Film().PositionFilm, 1800);
  EXPECT_EQ(Film().SecondeFilm.load(), 1800u);
  // Sound on and off.
  fenetre_->BoutonSonOn1Click();
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].SonActif, 1);
  JeuVoies.Libere(0);
  // The button on show is the one for the opposite state: "off" while the sound is on.
  EXPECT_TRUE(fenetre_->BoutonSonOff1->isVisible());
  fenetre_->BoutonSonOff1Click();
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].SonActif, 0);
  JeuVoies.Libere(0);
}

TEST_F(Fenetre, IncorrectFilmsAreRefused) {
  // One film per reason to refuse: 999 ms is less than a whole second, and the next has a duration
  // but no picture. The .avi has a good header and fails on its extension alone.
  EcritFilm("court.264", EnteteFilm(20, 999));
  EcritFilm("vide.264", EnteteFilm(0, 9999));
  EcritFilm("autre.avi", EnteteFilm(20, 9999));
  Ouvre("");
  // Three answers for three boxes: the two bad headers and, at the end, the absent file. The .avi
  // must use none of them.
  for (int i = 0; i < 3; ++i) boites_.Answer(plat::dialogs::IDOK);
  for (const char* nom : {"court.264", "vide.264"}) {
    choix_ = dossier_.Path(nom);
    fenetre_->BoutonSelectionClick();
    EXPECT_FALSE(fenetre_->BoutonPlay1->Enabled()) << nom;
  }
  ASSERT_EQ(boites_.Shown().size(), 2u);
  EXPECT_EQ(boites_.Shown()[0].text, "Fichier vid\xE9o incorrect");
  EXPECT_EQ(boites_.Shown()[0].caption, "orvaleKP9 : Lecteur autonome");
  choix_ = dossier_.Path("autre.avi");  // ignored: nothing changes, no message
  fenetre_->BoutonSelectionClick();
  EXPECT_EQ(boites_.Shown().size(), 2u);
  choix_ = dossier_.Path("absent.mp4");
  fenetre_->BoutonSelectionClick();
  // A file that cannot be opened gets its own message, distinct from the one for a bad header.
  EXPECT_EQ(boites_.Shown().back().text, "Erreur d'ouverture de fichier");
}

TEST_F(Fenetre, PlayPauseStopAndEndOfFilm) {
  EcritFilm("film.mjp", EnteteFilm(25, 2000) + "x");
  Ouvre("");
  choix_ = dossier_.Path("film.mjp");
  fenetre_->BoutonSelectionClick();
  fenetre_->BoutonPlay1Click();
  EXPECT_TRUE(fenetre_->BoutonStop1->isVisible());
  // Going back to the start is offered only while nothing is playing: disabled here, enabled again
  // after the pause.
  EXPECT_FALSE(fenetre_->BoutonDebut1->Enabled());
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 1);
  EXPECT_EQ(JeuVoies[0].Comparaison, 1);
  JeuVoies.Libere(0);
  fenetre_->BoutonStop1Click();  // pauses
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LecturePause, 1);
  EXPECT_EQ(JeuVoies[0].RelanceSon, 1);
  JeuVoies.Libere(0);
  EXPECT_TRUE(fenetre_->BoutonPlay1->isVisible());
  EXPECT_TRUE(fenetre_->BoutonDebut1->Enabled());
  // The same handler starts and resumes; on a paused film it clears LecturePause.
  fenetre_->BoutonPlay1Click();  // resumes
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LecturePause, 0);
  // Written in the playback thread's place. PositionMinute is a percentage of the film: 50 % of 2
  // s puts the slider at second 1 on the next display tick.
  JeuVoies[0].PositionMinute = 50;
  JeuVoies.Libere(0);
  fenetre_->TimerAffichageTimer();
  EXPECT_EQ(fenetre_->CurseurMinutes1->value(), 1);
  // End of the film with the loop: playback starts again from 0.
  fenetre_->FlagBoucle->setChecked(true);
  JeuVoies.Verrou(0);
  // The playback thread raises this flag at the end of the film; the display timer's handler
  // consumes it and decides whether to loop or to stop.
  JeuVoies[0].MinuteTerminee = 1;
  JeuVoies.Libere(0);
  fenetre_->TimerAffichageTimer();
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 1);
  EXPECT_EQ(JeuVoies[0].MinuteTerminee, 0);
  // Raised a second time, for the tick below that runs with the loop unchecked.
  JeuVoies[0].MinuteTerminee = 1;
  JeuVoies.Libere(0);
  EXPECT_EQ(fenetre_->CurseurMinutes1->value(), 0);
  // Without it the player stops with Play shown.
  fenetre_->FlagBoucle->setChecked(false);
  fenetre_->TimerAffichageTimer();
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 0);
  JeuVoies.Libere(0);
  EXPECT_TRUE(fenetre_->BoutonPlay1->isVisible());
  // Speed gauge.
  fenetre_->JaugeVitesse->setValue(20);
  // The gauge's position is not the factor: position 5 is x 1 and position 20 is x 16. The factor
  // goes to the playback cursor, its text to the label.
  EXPECT_DOUBLE_EQ(LectureMagneto.VitesseMagneto, 16.0);
  EXPECT_EQ(plat::text::FromQString(fenetre_->LabelVitesse->text()), "x 16");
}

// A start-up made on a channel set and a playback cursor of its own: the window plays, pauses
// and changes the speed on those, and leaves the process's untouched.
TEST_F(Fenetre, TheWindowDrivesTheChannelSetAndCursorItIsHanded) {
  EcritFilm("film.mjp", EnteteFilm(25, 2000) + "x");
  JeuVoies.InitialiseVoies();  // the process's, as a start-up on them would leave them
  // Another test in this process may have left 16.0 here, the very value expected below on the
  // test's own cursor; starting from 1.0 makes a write to the wrong one show.
  LectureMagneto.VitesseMagneto = 1.0;
  // The set and the cursor are declared before the start-up object because it works on them by
  // reference: they must outlive it.
  auto voies = std::make_unique<TJeuVoies>();
  TLectureMagneto lecture;
  const TProprietaires& processus = ProprietairesDuProcessus();
  // Only the channel set and the cursor are the test's own; the other owners stay the process's.
  TDemarrageLecteur demarrage(
      TProprietaires{*voies, processus.JeuTuiles, processus.Sites, lecture, processus.Delais});
  demarrage.Prepare("");
  // Kept in a local, so TearDown knows nothing of this window or this start-up: both are ended at
  // the bottom of the test, the window first.
  TLecteurKP9_Principale* fenetre = demarrage.CreeFenetre();
  fenetre->show();
  choix_ = dossier_.Path("film.mjp");
  fenetre->BoutonSelectionClick();
  fenetre->BoutonPlay1Click();
  fenetre->JaugeVitesse->setValue(20);
  ASSERT_EQ(voies->Verrou(0), 0);
  EXPECT_EQ((*voies)[0].LectureActive, 1);
  EXPECT_EQ((*voies)[0].Comparaison, 1);
  // The path is derived from the film's name: this test writes no film.pcm.
  EXPECT_EQ(plat::text::FieldText((*voies)[0].CheminPlan), dossier_.Path("film.pcm"));
  voies->Libere(0);
  fenetre->BoutonStop1Click();
  ASSERT_EQ(voies->Verrou(0), 0);
  EXPECT_EQ((*voies)[0].LecturePause, 1);
  voies->Libere(0);
  EXPECT_DOUBLE_EQ(lecture.VitesseMagneto, 16.0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 0);
  EXPECT_EQ(JeuVoies[0].Comparaison, 0);
  EXPECT_EQ(JeuVoies[0].CheminPlan[0], '\0');
  EXPECT_DOUBLE_EQ(LectureMagneto.VitesseMagneto, 1.0);
  plat::DestroyForm(fenetre);
  demarrage.Termine();
}

// The same side files as for a film picked in the dialog, but given on the command line: only the
// sound is taken up, while the title shows path and duration instead of a date.
TEST_F(Fenetre, CommandLineFilmHasNoTimesNorMeasureWindows) {
  EcritFilm("film.mp4", EnteteFilm(50, 2000) + "x");
  testing_support::Bytes hrd(16);
  EcritFilm("film.hrd", hrd.str());
  EcritFilm("film.msr", "1;1;a;\r\n");
  EcritFilm("film.pcm", "abcd");
  Ouvre(dossier_.Path("film.mp4"));
  EXPECT_FALSE(fenetre_->BoutonPlay1->isVisible());  // the opening sequence hides it
  // The opening sequence has two timer steps, run by hand in their order: the first sets the title
  // and the controls, the second starts playback. 2,000 ms reads as 00:00:02.
  fenetre_->TimerPlayTimer();
  EXPECT_EQ(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()),
            dossier_.Path("film.mp4") + " (00:00:00 / 00:00:02)");
  EXPECT_TRUE(fenetre_->BoutonSonOn1->isVisible());
  EXPECT_FALSE(fenetre_->Mesures[0]->isVisible());
  fenetre_->TimerPlay2Timer();
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 1);
  JeuVoies.Libere(0);
}

// A 60 s film of 300,000 bytes whose bytes after the header all differ from a clip's.
std::string FilmSoixanteSecondes() {
  // 1,500 pictures in 60 s is 25 a second, and 300,000 bytes in 60 s is 5,000 a second; the clip
  // tests derive their expected sizes from these.
  std::string film = EnteteFilm(1500, 60'000);
  film.resize(300'000);
  // Starts at 8 to keep the header. The pattern repeats only every 256 bytes, so a slice taken a
  // few bytes off does not compare equal.
  for (std::size_t i = 8; i < film.size(); ++i) film[i] = static_cast<char>(i * 13 + 5);
  return film;
}

TEST_F(Fenetre, ExtractionNeverWritesOverTheOpenFilmAndAsksBeforeReplacingAFile) {
  const std::string film = FilmSoixanteSecondes();
  EcritFilm("films/film.264", film);
  std::filesystem::create_symlink(dossier_.Path("films/film.264"), dossier_.Path("lien.264"));
  EcritFilm("autre.264", "ancien");
  Ouvre("");
  choix_ = dossier_.Path("films/film.264");
  fenetre_->BoutonSelectionClick();
  // The marks are in seconds: the clip is the first ten.
  fenetre_->MarqueDebut = 0;
  fenetre_->MarqueFin = 10;
  std::string cible;
  // cible is captured by reference, so this one replacement serves every case below. The filter
  // and the extension must follow the open film's own.
  TLecteurKP9_Principale::ChoixSauvegarde = [&](QWidget*, const std::string& filtre,
                                                const std::string& extension) {
    EXPECT_EQ(filtre, "Film (*.264)|*.264");
    EXPECT_EQ(extension, "264");
    return cible;
  };
  // The open film under its own name, another spelling of it, and a link to it.
  for (const std::string& nom :
       {dossier_.Path("films/film.264"), dossier_.Path("films/../films/./film.264"),
        dossier_.Path("lien.264")}) {
    cible = nom;
    boites_.Answer(plat::dialogs::IDOK);
    fenetre_->QSBouton3Click();
    ASSERT_FALSE(boites_.Shown().empty());
    EXPECT_EQ(boites_.Shown().back().text, kClipSurLeFilm) << nom;
    // Reading the whole film back shows that it was not even truncated before the refusal.
    EXPECT_EQ(dossier_.ReadFile("films/film.264"), film) << nom;
  }
  // Another existing file: replaced only after Yes.
  cible = dossier_.Path("autre.264");
  boites_.Answer(plat::dialogs::IDNO);
  fenetre_->QSBouton3Click();
  EXPECT_EQ(boites_.Shown().back().text,
            "Le fichier existe d\xE9j\xE0.\nVoulez-vous l'\xE9"
            "craser?");
  EXPECT_EQ(boites_.Shown().back().flags, plat::dialogs::MB_YESNO);
  EXPECT_EQ(dossier_.ReadFile("autre.264"), "ancien");
  // Yes to the replacement, then OK to the closing message, in the order the boxes appear.
  boites_.Answer(plat::dialogs::IDYES);
  boites_.Answer(plat::dialogs::IDOK);
  fenetre_->QSBouton3Click();
  EXPECT_EQ(boites_.Shown().back().text, "Le fichier est g\xE9n\xE9r\xE9");
  testing_support::Bytes entete(8);
  // 10 s at 25 pictures a second gives 250 pictures and 10,000 ms. The stream is 10/60 of 300,000
  // = 50,000 bytes from offset 0, so the film's own header follows the clip's as its first bytes.
  entete.U32(0, 250).U32(4, 10'000);
  EXPECT_EQ(dossier_.ReadFile("autre.264"), entete.str() + film.substr(0, 50'000));
  EXPECT_EQ(dossier_.ReadFile("films/film.264"), film);
}

TEST_F(Fenetre, ClipToAFullDiskIsAnErrorAndKeepsTheFileItWouldReplace) {
  const std::string film = FilmSoixanteSecondes();
  EcritFilm("film.mp4", film);
  EcritFilm("sortie/clip.mp4", "ancien clip");
  Ouvre("");
  choix_ = dossier_.Path("film.mp4");
  fenetre_->BoutonSelectionClick();
  fenetre_->MarqueDebut = 0;
  fenetre_->MarqueFin = 30;  // 150,000 bytes
  TLecteurKP9_Principale::ChoixSauvegarde = [&](QWidget*, const std::string&, const std::string&) {
    return dossier_.Path("sortie/clip.mp4");
  };
  boites_.Answer(plat::dialogs::IDYES);
  boites_.Answer(plat::dialogs::IDOK);
  {
    // Room for 100,000 bytes when the clip needs 150,000, so writing fails partway. The block ends
    // the limit before the folder is checked.
    DisquePlein plein(100'000);
    fenetre_->QSBouton3Click();
  }
  ASSERT_EQ(boites_.Shown().size(), 2u);
  EXPECT_EQ(boites_.Shown()[1].text,
            "Erreur d'\xE9"
            "criture de fichier");
  EXPECT_EQ(dossier_.ReadFile("sortie/clip.mp4"), "ancien clip");
  // Nothing but the old clip may remain: what was written before the failure must be gone too.
  EXPECT_EQ(Fichiers(dossier_.Path("sortie")), std::vector<std::string>{"clip.mp4"});
}

// A refused film leaves no trace of the film open before it: neither its title and position
// nor its duration, which an AVI export of the refused file would take for its own.
TEST_F(Fenetre, ARefusedFilmLeavesThePlayerWithoutFilm) {
  EcritFilm("bon.mp4", FilmSoixanteSecondes());
  EcritFilm("court.mp4", "abcd");                         // no complete header
  EcritFilm("vide.mp4", EnteteFilm(0, 60'000) + "xxxx");  // no frame
  struct Cas {
    std::string nom, message;
  } cas[] = {{"absent.mp4", "Erreur d'ouverture de fichier"},
             {"court.mp4", "Fichier vid\xE9o incorrect"},
             {"vide.mp4", "Fichier vid\xE9o incorrect"}};
  Ouvre("");
  TLecteurKP9_Principale::ChoixSauvegarde = [&](QWidget*, const std::string&, const std::string&) {
    // No extension here: the export adds it, which is why "export.avi" is looked for below.
    return dossier_.Path("export");
  };
  for (const Cas& c : cas) {
    // Each turn first opens a good film and moves to second 30, so that there is a title, a
    // position and a duration for the refusal to clear.
    choix_ = dossier_.Path("bon.mp4");
    fenetre_->BoutonSelectionClick();
    fenetre_->CurseurMinutes1->setValue(30);
    fenetre_->CurseurMinutes1MouseUp();
    // Without this guard, a title that was never set would pass the emptiness checks below.
    ASSERT_NE(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()).find("00:00:30"),
              std::string::npos);
    choix_ = dossier_.Path(c.nom);
    boites_.Answer(plat::dialogs::IDOK);
    fenetre_->BoutonSelectionClick();
    EXPECT_EQ(boites_.Shown().back().text, c.message) << c.nom;
    EXPECT_TRUE(fenetre_->NomDeLaSequence1->text().isEmpty()) << c.nom;
    EXPECT_EQ(fenetre_->CurseurMinutes1->value(), 0) << c.nom;
    EXPECT_FALSE(fenetre_->CurseurMinutes1->isEnabled()) << c.nom;
    EXPECT_FALSE(fenetre_->BoutonPlay1->Enabled()) << c.nom;
    EXPECT_EQ(Film().PositionFilm, 0) << c.nom;
    EXPECT_STREQ(Film().FichierFilm, "") << c.nom;
    // "Film AVI" now has no film to export.
    boites_.Answer(plat::dialogs::IDOK);
    fenetre_->BoutonAviClick();
    EXPECT_EQ(boites_.Shown().back().text,
              "Erreur de cr\xE9"
              "ation")
        << c.nom;
    EXPECT_FALSE(dossier_.Exists("export.avi")) << c.nom;
  }
}

TEST_F(Fenetre, AClickOnThePositionBarSeeks) {
  EcritFilm("film.mp4", FilmSoixanteSecondes());
  Ouvre("");
  choix_ = dossier_.Path("film.mp4");
  fenetre_->BoutonSelectionClick();
  fenetre_->BoutonPlay1Click();
  JeuVoies.Verrou(0);
  // Selecting the film had already raised this request; it is cleared so that the 1 found after
  // the click can only come from the seek.
  JeuVoies[0].DemandeImageFixe = 0;
  JeuVoies.Libere(0);
  QSlider* barre = fenetre_->CurseurMinutes1;
  // A click on the bar, right of the handle: the handle moves, and the release seeks there.
  QTest::mouseClick(barre, Qt::LeftButton, Qt::NoModifier,
                    QPoint(barre->width() * 3 / 4, barre->height() / 2));
  // The exact second depends on the width and style of the bar, so it is read back and the
  // player's state is compared with it.
  const int position = barre->value();
  ASSERT_GT(position, 0);
  EXPECT_EQ(Film().PositionFilm, position);
  EXPECT_EQ(Film().SecondeFilm.load(), static_cast<std::uint32_t>(position));
  JeuVoies.Verrou(0);
  EXPECT_EQ(JeuVoies[0].LectureActive, 0);  // stopped on the picture at the new second
  EXPECT_EQ(JeuVoies[0].DemandeImageFixe, 1);
  JeuVoies.Libere(0);
  EXPECT_NE(plat::text::FromQString(fenetre_->NomDeLaSequence1->text())
                .find(plat::text::Format("(00:00:%02d / 00:01:00)", position)),
            std::string::npos);
}

// The measure windows lie over the bottom third of the picture's box, on the screen, and
// never over the bottom panel with the title and the time.
TEST_F(Fenetre, MeasureWindowsLieOverTheBottomThirdOfThePicture) {
  EcritFilm("film.mp4", FilmSoixanteSecondes());
  EcritFilm("film.msr", "100;1;Temp 21.5;\r\n");
  Ouvre("");
  choix_ = dossier_.Path("film.mp4");
  fenetre_->BoutonSelectionClick();
  fenetre_->PlaceImage();
  // The measure windows are placed in screen coordinates, so the picture's box and the bottom
  // panel are converted to them before comparing.
  const QRect boite(fenetre_->Scroll->mapToGlobal(QPoint(0, 0)), fenetre_->Scroll->size());
  const QRect pied(fenetre_->Pied->mapToGlobal(QPoint(0, 0)), fenetre_->Pied->size());
  for (TDMesures* m : fenetre_->Mesures) {
    EXPECT_TRUE(m->isVisible());
    // In whole numbers: a box 300 high gives a window 100 high that starts 200 below its top.
    EXPECT_EQ(m->geometry(), QRect(boite.left(), boite.top() + 2 * boite.height() / 3,
                                   boite.width(), boite.height() / 3));
    EXPECT_FALSE(m->geometry().intersects(pied));
  }
}

TEST_F(Fenetre, AnAviNameTypedWithoutExtensionGetsAvi) {
  // Skips before Ouvre, so TearDown finds no window.
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "mp4", 1);
  ASSERT_FALSE(flux.empty());
  EcritFilm("film.mp4", EnteteFilm(25, 1000) + flux);
  Ouvre("");
  choix_ = dossier_.Path("film.mp4");
  fenetre_->BoutonSelectionClick();
  // The program's own save dialog, where the user types "sortie".
  QTimer::singleShot(0, [this] {
    // Queued before the click because BoutonAviClick blocks in the modal dialog: this runs from
    // the dialog's own event loop, when it is the active modal widget.
    auto* dialogue = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialogue, nullptr);
    dialogue->setDirectory(QString::fromStdString(dossier_.Dir()));
    dialogue->selectFile("sortie");
    // accept is protected in QFileDialog, so it is invoked by name as a slot.
    QMetaObject::invokeMethod(dialogue, "accept");
  });
  boites_.Answer(plat::dialogs::IDOK);
  fenetre_->BoutonAviClick();
  EXPECT_EQ(boites_.Shown().back().text, "Le film est enregistr\xE9");
  EXPECT_TRUE(dossier_.Exists("sortie.avi"));
  // The typed name gets one extension only, with no trace of an intermediate one.
  EXPECT_FALSE(dossier_.Exists("sortie.mjp.avi"));
}

TEST_F(Fenetre, FullScreenAndEscape) {
  Ouvre("");
  fenetre_->BoutonMasquerClick();
  EXPECT_FALSE(fenetre_->Pied->isVisible());
  // sendEvent does not take ownership, so one event on the stack serves for both presses.
  QKeyEvent echap(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(fenetre_, &echap);
  EXPECT_TRUE(fenetre_->Pied->isVisible());
  QCoreApplication::sendEvent(fenetre_, &echap);  // nothing outside full screen
  EXPECT_TRUE(fenetre_->isVisible());
}

TEST_F(Fenetre, GrabWithADecodedPicture) {
  if (std::string(KP_FFMPEG).empty()) GTEST_SKIP() << "no ffmpeg";
  const std::string flux = Flux(dossier_, "264", 4);
  ASSERT_FALSE(flux.empty());
  EcritFilm("camera 3.264", EnteteFilm(100, 4000) + flux);
  EcritFilm("camera 3.pcm", std::string(32000, '\x7F'));
  // With threads this time: the picture must really be decoded and shown by the playback thread.
  Ouvre("", true);
  choix_ = dossier_.Path("camera 3.264");
  fenetre_->BoutonSelectionClick();
  // The thread shows the first picture (after its start-up second).
  ASSERT_TRUE(Attend(
      [&] {
        // The black picture shown first is 160 pixels wide as well, so the size is not enough: the
        // centre pixel must have changed from black.
        const QImage& i = fenetre_->Image1->Image();
        return i.width() == 160 && i.pixel(80, 60) != qRgb(0, 0, 0);
      }));
  // Brings the controls up to date and lets the window paint before it is grabbed.
  fenetre_->TimerAffichageTimer();
  QCoreApplication::processEvents();
  const QPixmap image = fenetre_->grab();
  const std::string png = dossier_.Path("lecteur.png");
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  // Setting KP_PLAYER_GRAB to a path keeps a copy for viewing; the temporary folder's own does not
  // outlast the test.
  if (const char* copie = std::getenv("KP_PLAYER_GRAB")) image.save(copie);
  // Ouvre made the window 1085 wide, so a grab of the whole window passes 1000.
  EXPECT_GT(image.width(), 1000);
}

}  // namespace
