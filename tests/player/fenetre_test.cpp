// The player's main window offscreen: opening films, the control states, the side files, the
// measure windows, and a grab of the window showing a decoded picture.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QPixmap>

#include "platform/datetime/datetime.h"
#include "platform/dialogs/messagebox.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "player/lecteur.h"
#include "player/lecteur_demarrage.h"
#include "player/lecteurkp9_principale.h"
#include "player/th_lecteur_magneto.h"
#include "settings/common/controls/qs_bouton.h"
#include "tests/player/player_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/scripted_boxes.h"
#include "viewer/core/locks.h"
#include "viewer/playback/mesures.h"

namespace {

using namespace player_tests;
using testing_support::TempInstallation;

class Fenetre : public ::testing::Test {
 protected:
  void SetUp() override {
    TLecteurKP9_Principale::AttenteArret = 0;
    TLecteurKP9_Principale::ChoixOuverture = [this](QWidget*, const std::string&,
                                                    const std::string&,
                                                    const std::string&) { return choix_; };
  }
  void TearDown() override {
    if (fenetre_ != nullptr) plat::DestroyForm(fenetre_);
    if (threads_)
      TermineLecteur();
    else {
      LibereTamponsVoieLecteur();
      FermeVerrousLecteur();
    }
  }
  void Ouvre(const std::string& ligne, bool threads = false) {
    PrepareLecteur(ligne);
    threads_ = threads;
    if (threads) CreeThreadsLecteur();
    fenetre_ = plat::NewForm<TLecteurKP9_Principale>(nullptr);
    fenetre_->resize(1085, 560);
    fenetre_->show();
    QCoreApplication::processEvents();
  }
  void EcritFilm(const std::string& nom, const std::string& contenu) {
    dossier_.WriteFile(nom, contenu);
  }

  TempInstallation dossier_{TempInstallation::Options{true, true, "LecteurKP9"}};
  testing_support::ScriptedBoxes boites_;
  TLecteurKP9_Principale* fenetre_ = nullptr;
  std::string choix_;
  bool threads_ = false;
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
  EcritFilm("film.mp4", EnteteFilm(90'000, 3'600'000) + std::string(100, 'x'));
  testing_support::Bytes hrd(16);
  const double debut = plat::dt::EncodeDate(2026, 5, 4) + plat::dt::EncodeTime(8, 0, 0, 0);
  hrd.F64(0, debut).F64(8, debut + 1.0 / 24);
  EcritFilm("film.hrd", hrd.str());
  EcritFilm("film.pcm", std::string(8000, '\x7F'));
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
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].NbMesures, 1);
  EXPECT_EQ(Voies[0].DemandeImageFixe, 1);
  EXPECT_EQ(plat::text::FieldText(Voies[0].CheminPlan), dossier_.Path("film.pcm"));
  LibereVoie(0);
  // The slider in the middle shows the middle of the recording.
  fenetre_->CurseurMinutes1->setValue(1800);
  fenetre_->CurseurMinutes1MouseUp();
  EXPECT_EQ(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()), "04/05/2026 08:30:00");
  EXPECT_EQ(PositionFilm, 1800);
  EXPECT_EQ(SecondeFilm.load(), 1800u);
  // Sound on and off.
  fenetre_->BoutonSonOn1Click();
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].SonActif, 1);
  LibereVoie(0);
  EXPECT_TRUE(fenetre_->BoutonSonOff1->isVisible());
  fenetre_->BoutonSonOff1Click();
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].SonActif, 0);
  LibereVoie(0);
}

TEST_F(Fenetre, IncorrectFilmsAreRefused) {
  EcritFilm("court.264", EnteteFilm(20, 999));
  EcritFilm("vide.264", EnteteFilm(0, 9999));
  EcritFilm("autre.avi", EnteteFilm(20, 9999));
  Ouvre("");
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
  EXPECT_EQ(boites_.Shown().back().text, "Erreur d'ouverture de fichier");
}

TEST_F(Fenetre, PlayPauseStopAndEndOfFilm) {
  EcritFilm("film.mjp", EnteteFilm(25, 2000) + "x");
  Ouvre("");
  choix_ = dossier_.Path("film.mjp");
  fenetre_->BoutonSelectionClick();
  fenetre_->BoutonPlay1Click();
  EXPECT_TRUE(fenetre_->BoutonStop1->isVisible());
  EXPECT_FALSE(fenetre_->BoutonDebut1->Enabled());
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LectureActive, 1);
  EXPECT_EQ(Voies[0].Comparaison, 1);
  LibereVoie(0);
  fenetre_->BoutonStop1Click();  // pauses
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LecturePause, 1);
  EXPECT_EQ(Voies[0].RelanceSon, 1);
  LibereVoie(0);
  EXPECT_TRUE(fenetre_->BoutonPlay1->isVisible());
  EXPECT_TRUE(fenetre_->BoutonDebut1->Enabled());
  fenetre_->BoutonPlay1Click();  // resumes
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LecturePause, 0);
  Voies[0].PositionMinute = 50;
  LibereVoie(0);
  fenetre_->TimerAffichageTimer();
  EXPECT_EQ(fenetre_->CurseurMinutes1->value(), 1);
  // End of the film with the loop: playback starts again from 0.
  fenetre_->FlagBoucle->setChecked(true);
  VerrouVoie(0);
  Voies[0].MinuteTerminee = 1;
  LibereVoie(0);
  fenetre_->TimerAffichageTimer();
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LectureActive, 1);
  EXPECT_EQ(Voies[0].MinuteTerminee, 0);
  Voies[0].MinuteTerminee = 1;
  LibereVoie(0);
  EXPECT_EQ(fenetre_->CurseurMinutes1->value(), 0);
  // Without it the player stops with Play shown.
  fenetre_->FlagBoucle->setChecked(false);
  fenetre_->TimerAffichageTimer();
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LectureActive, 0);
  LibereVoie(0);
  EXPECT_TRUE(fenetre_->BoutonPlay1->isVisible());
  // Speed gauge.
  fenetre_->JaugeVitesse->setValue(20);
  EXPECT_DOUBLE_EQ(VitesseMagneto, 16.0);
  EXPECT_EQ(plat::text::FromQString(fenetre_->LabelVitesse->text()), "x 16");
}

TEST_F(Fenetre, CommandLineFilmHasNoTimesNorMeasureWindows) {
  EcritFilm("film.mp4", EnteteFilm(50, 2000) + "x");
  testing_support::Bytes hrd(16);
  EcritFilm("film.hrd", hrd.str());
  EcritFilm("film.msr", "1;1;a;\r\n");
  EcritFilm("film.pcm", "abcd");
  Ouvre(dossier_.Path("film.mp4"));
  EXPECT_FALSE(fenetre_->BoutonPlay1->isVisible());  // the opening sequence hides it
  fenetre_->TimerPlayTimer();
  EXPECT_EQ(plat::text::FromQString(fenetre_->NomDeLaSequence1->text()),
            dossier_.Path("film.mp4") + " (00:00:00 / 00:00:02)");
  EXPECT_TRUE(fenetre_->BoutonSonOn1->isVisible());
  EXPECT_FALSE(fenetre_->Mesures[0]->isVisible());
  fenetre_->TimerPlay2Timer();
  VerrouVoie(0);
  EXPECT_EQ(Voies[0].LectureActive, 1);
  LibereVoie(0);
}

TEST_F(Fenetre, FullScreenAndEscape) {
  Ouvre("");
  fenetre_->BoutonMasquerClick();
  EXPECT_FALSE(fenetre_->Pied->isVisible());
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
  Ouvre("", true);
  choix_ = dossier_.Path("camera 3.264");
  fenetre_->BoutonSelectionClick();
  // The thread shows the first picture (after its start-up second).
  ASSERT_TRUE(Attend(
      [&] {
        const QImage& i = fenetre_->Image1->Image();
        return i.width() == 160 && i.pixel(80, 60) != qRgb(0, 0, 0);
      }));
  fenetre_->TimerAffichageTimer();
  QCoreApplication::processEvents();
  const QPixmap image = fenetre_->grab();
  const std::string png = dossier_.Path("lecteur.png");
  ASSERT_TRUE(image.save(QString::fromStdString(png)));
  if (const char* copie = std::getenv("KP_PLAYER_GRAB")) image.save(copie);
  EXPECT_GT(image.width(), 1000);
}

}  // namespace
