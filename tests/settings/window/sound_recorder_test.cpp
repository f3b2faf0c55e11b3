// The sound recorder of the messages against SDL's disk driver, which writes what is played
// into a file and captures from a file: what the window plays, the WAV file a take writes
// (its bytes written here by hand), the takes cut before their end, the boxes of a machine
// without a microphone or an output and of files that cannot be heard, and the recorder as
// the audio-message dialog opens it on the copy of the reference sound.
#include "settings/window/sound_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/g711.h"
#include "platform/audio/sound_file.h"
#include "platform/text/cp1252.h"
#include "suite/controls/qs_bouton.h"
#include "suite/folders.h"
#include "settings/window/language.h"
#include "settings/window/small_dialogs.h"
#include "tests/settings/window/window_test_support.h"
#include "tests/support/bytes.h"
#include "tests/support/installation.h"
#include "tests/support/scoped_env.h"
#include "tests/support/scripted_boxes.h"
#include "tests/support/wait.h"

using plat::dialogs::IDOK;
using plat::text::FromQString;
using testing_support::Bytes;
using testing_support::ReadAll;
using testing_support::ScopedEnv;
using testing_support::ScriptedBoxes;
using testing_support::WaitWithEvents;
using testing_support::WriteAll;

namespace {

using Etat = TFormEnregistreurSon::TEtat;

// n mu-law bytes that are never silence, and never the same twice in a row.
std::string Octets(int n, int debut = 0) {
  std::string o;
  for (int i = 0; i < n; ++i) o.push_back(static_cast<char>(0x10 + (debut + i) % 0x60));
  return o;
}

// A mu-law WAV file of those bytes, laid out by hand.
std::string WavMuLaw(const std::string& son) {
  const auto n = static_cast<std::uint32_t>(son.size());
  Bytes b(58);
  b.Text(0, "RIFF").U32(4, 50 + n + n % 2).Text(8, "WAVE");
  b.Text(12, "fmt ").U32(16, 18);
  b.U8(20, 7).U8(22, 1).U32(24, 8000).U32(28, 8000).U8(32, 1).U8(34, 8);
  b.Text(38, "fact").U32(42, 4).U32(46, n);
  b.Text(50, "data").U32(54, n);
  return b.str() + son + (n % 2 ? std::string(1, '\0') : std::string());
}

// The 16-bit samples a device plays or a microphone hears for those bytes.
std::string Echantillons(const std::string& son) {
  std::string e;
  for (char c : son) {
    const std::int16_t s = plat::audio::MuLawToLinear(static_cast<std::uint8_t>(c));
    e.append(reinterpret_cast<const char*>(&s), 2);
  }
  return e;
}

std::string Texte(QLabel* l) {
  return FromQString(l->text());
}

// "1,5 s", as the window writes a length.
std::string Secondes(double s) {
  return QString::number(s, 'f', 1).replace('.', ',').toStdString() + " s";
}

// Runs the action once a window of type T shows (polled every 10 ms, for as long as a test
// waits: the recorder's actions take their time, and no guard closes the window meanwhile);
// the flag tells whether it ran.
template <class T>
std::shared_ptr<bool> QuandVisible(std::function<void(T*)> action,
                                   std::shared_ptr<bool> fait = std::make_shared<bool>(false),
                                   int essais = testing_support::kLongWaitMs / 10) {
  QTimer::singleShot(10, [action, fait, essais] {
    if (T* f = window_tests::Visible<T>()) {
      *fait = true;
      action(f);
    } else if (essais > 0) {
      QuandVisible<T>(action, fait, essais - 1);
    }
  });
  return fait;
}

class EnregistreurSon : public ::testing::Test {
 protected:
  void SetUp() override {
    Dossiers.RepMessages = inst_.Dir() + "DONNEES/MESSAGES";
    QDir().mkpath(QString::fromStdString(Dossiers.RepMessages));
  }
  void TearDown() override {
    if (fenetre_ != nullptr) fenetre_->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    plat::audio::StopSoundFile();
  }

  std::string Message(const std::string& nom) const { return Dossiers.RepMessages + "/" + nom; }
  // The window on the message, shown without a modal loop of its own, as the test drives it.
  TFormEnregistreurSon* Ouvre(const std::string& nom) {
    fenetre_ = plat::NewForm<TFormEnregistreurSon>(nullptr, Message(nom));
    EXPECT_TRUE(fenetre_->LitFichier());
    fenetre_->Show();
    return fenetre_;
  }
  static void Clique(TQSBouton* b) {
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  }
  bool Arrete() {
    return WaitWithEvents([&] { return fenetre_->Etat() == Etat::Arrete; });
  }
  // Records until the take holds n bytes.
  void Enregistre(std::uint32_t n) {
    Clique(fenetre_->BtnEnregistrer);
    ASSERT_EQ(fenetre_->Etat(), Etat::Enregistrement);
    ASSERT_TRUE(WaitWithEvents([&] { return fenetre_->OctetsEnregistres() >= n; }));
  }
  // The names in the messages folder: a take never leaves a file of its own behind.
  std::vector<std::string> Dossier() const {
    std::vector<std::string> noms;
    for (const QString& n : QDir(QString::fromStdString(Dossiers.RepMessages))
                                .entryList(QDir::Files | QDir::Hidden | QDir::System))
      noms.push_back(n.toStdString());
    return noms;
  }

  testing_support::TempInstallation inst_;
  ScopedEnv pilote_{"SDL_AUDIODRIVER", "disk"};
  ScopedEnv sortie_{"SDL_DISKAUDIOFILE", inst_.Path("hp.raw")};
  ScopedEnv micro_{"SDL_DISKAUDIOFILEIN", inst_.Path("micro.raw")};
  ScriptedBoxes boxes_;  // any box a test does not expect fails it
  TFormEnregistreurSon* fenetre_ = nullptr;
};

TEST_F(EnregistreurSon, PlaysTheFileAndStopsWhenAsked) {
  const std::string son = Octets(2400);  // 0.3 s
  WriteAll(Message("porte.wav"), WavMuLaw(son));
  WriteAll(Message("long.wav"), WavMuLaw(Octets(80000)));  // 10 s
  TFormEnregistreurSon* f = Ouvre("porte.wav");
  EXPECT_EQ(f->Caption(), "Enregistreur de sons");
  EXPECT_EQ(Texte(f->LabelForm), "Enregistreur de sons");
  EXPECT_EQ(Texte(f->LabelFichier), "Fichier : porte.wav");
  EXPECT_EQ(Texte(f->LabelDuree),
            "Dur\xE9"
            "e : 0,3 s");
  EXPECT_EQ(f->BtnEcouter->Caption(),
            "\xC9"
            "couter");
  EXPECT_EQ(f->BtnArreter->Caption(), "Arr\xEAter");
  EXPECT_EQ(f->BtnEnregistrer->Caption(), "Enregistrer");
  EXPECT_EQ(f->BtnFermer->Caption(), "Fermer");
  EXPECT_FALSE(f->BtnArreter->isEnabled());

  Clique(f->BtnEcouter);
  EXPECT_EQ(f->Etat(), Etat::Lecture);
  EXPECT_FALSE(f->BtnEcouter->isEnabled());
  EXPECT_FALSE(f->BtnEnregistrer->isEnabled());
  EXPECT_TRUE(f->BtnArreter->isEnabled());
  ASSERT_TRUE(Arrete());
  EXPECT_TRUE(f->BtnEcouter->isEnabled());
  // The output heard every sample of the file, in order.
  EXPECT_NE(inst_.ReadFile("hp.raw").find(Echantillons(son)), std::string::npos);

  fenetre_->Close();
  f = Ouvre("long.wav");
  Clique(f->BtnEcouter);
  ASSERT_EQ(f->Etat(), Etat::Lecture);
  Clique(f->BtnArreter);
  EXPECT_EQ(f->Etat(), Etat::Arrete);
  EXPECT_FALSE(plat::audio::SoundFilePlaying());
  EXPECT_TRUE(boxes_.Shown().empty());
}

TEST_F(EnregistreurSon, ATakeReplacesTheMessageWithAMuLawWavOfWhatWasHeard) {
  const std::string entendu = Octets(4000, 7);  // 0.5 s, then the microphone is silent
  WriteAll(inst_.Path("micro.raw"), Echantillons(entendu));
  WriteAll(Message("porte.wav"), WavMuLaw(Octets(800)));
  TFormEnregistreurSon* f = Ouvre("porte.wav");
  ASSERT_NO_FATAL_FAILURE(Enregistre(4801));
  EXPECT_FALSE(f->BtnEcouter->isEnabled());
  EXPECT_TRUE(f->BtnArreter->isEnabled());
  EXPECT_EQ(Texte(f->LabelEtat).rfind("Enregistrement en cours", 0), 0u) << Texte(f->LabelEtat);
  // Nothing is written over the message while the take goes on.
  EXPECT_EQ(ReadAll(Message("porte.wav")), WavMuLaw(Octets(800)));
  Clique(f->BtnArreter);
  EXPECT_EQ(f->Etat(), Etat::Arrete);

  const std::string fichier = ReadAll(Message("porte.wav"));
  ASSERT_GT(fichier.size(), 58u + 4800u);
  const auto n = static_cast<std::uint32_t>(f->OctetsEnregistres());
  EXPECT_EQ(fichier.size(), 58u + n + n % 2);
  const std::string silence(n - entendu.size(), '\xFF');  // mu-law zero
  EXPECT_EQ(fichier, WavMuLaw(entendu + silence));
  EXPECT_EQ(Dossier(), std::vector<std::string>{"porte.wav"});
  EXPECT_EQ(Texte(f->LabelDuree),
            "Dur\xE9"
            "e : " +
                Secondes(n / 8000.0));

  // The new message plays.
  Clique(f->BtnEcouter);
  ASSERT_TRUE(Arrete());
  EXPECT_NE(inst_.ReadFile("hp.raw").find(Echantillons(entendu)), std::string::npos);
  EXPECT_TRUE(boxes_.Shown().empty());
}

// A take that does not end with Arrêter, or that cannot be written to its end, leaves the
// message byte for byte as it was, and nothing beside it. The window is modal, as the
// program shows it.
TEST_F(EnregistreurSon, ACutTakeLeavesTheOldMessage) {
  WriteAll(inst_.Path("micro.raw"), Echantillons(Octets(16000, 3)));
  const std::string ancien = WavMuLaw(Octets(1001));
  const char* const kEchec =
      "a \xE9"
      "chou\xE9 : l'enregistrement est abandonn\xE9 et le fichier n'a pas \xE9t\xE9 modifi\xE9.";
  struct Cas {
    const char* nom;
    bool ecritureLimitee;
    std::function<void(TFormEnregistreurSon*)> coupe;
  };
  const Cas cas[] = {
      {"closed", false, [](TFormEnregistreurSon* f) { f->Close(); }},
      {"escape", false, [](TFormEnregistreurSon* f) { QTest::keyClick(f, Qt::Key_Escape); }},
      {"close button", false, [](TFormEnregistreurSon* f) { Clique(f->BtnFermer); }},
      // The disk refuses the take's bytes past the first 4 KB: the take ends by itself.
      {"write fails", true, [](TFormEnregistreurSon*) {}},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    WriteAll(Message("porte.wav"), ancien);
    auto* f = plat::NewForm<TFormEnregistreurSon>(nullptr, Message("porte.wav"));
    ASSERT_TRUE(f->LitFichier());
    ScriptedBoxes boxes;
    if (c.ecritureLimitee) boxes.Answer(IDOK);
    Etat apres = Etat::Enregistrement;
    auto fait = QuandVisible<TFormEnregistreurSon>([&](TFormEnregistreurSon* vu) {
      Clique(vu->BtnEnregistrer);
      WaitWithEvents([&] { return vu->OctetsEnregistres() >= 1200; });
      rlimit avant{};
      getrlimit(RLIMIT_FSIZE, &avant);
      if (c.ecritureLimitee) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit limite = avant;
        limite.rlim_cur = 4096;
        setrlimit(RLIMIT_FSIZE, &limite);
        WaitWithEvents([&] { return vu->Etat() == Etat::Arrete; });
      }
      c.coupe(vu);
      setrlimit(RLIMIT_FSIZE, &avant);
      if (vu->isVisible()) {
        apres = vu->Etat();
        Clique(vu->BtnFermer);
      }
    });
    f->ShowModal();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(*fait);
    EXPECT_EQ(window_tests::Visible<TFormEnregistreurSon>(), nullptr);
    if (c.ecritureLimitee) {
      EXPECT_EQ(apres, Etat::Arrete);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].caption, "Enregistreur de sons");
      EXPECT_NE(boxes.Shown()[0].text.find(Message("porte.wav")), std::string::npos);
      EXPECT_NE(boxes.Shown()[0].text.find(kEchec), std::string::npos) << boxes.Shown()[0].text;
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
    }
    EXPECT_EQ(ReadAll(Message("porte.wav")), ancien);
    EXPECT_EQ(Dossier(), std::vector<std::string>{"porte.wav"});
  }
}

TEST_F(EnregistreurSon, WithoutAMicrophoneOrAnOutputTheUserIsTold) {
  const std::string ancien = WavMuLaw(Octets(800));
  WriteAll(Message("porte.wav"), ancien);
  ScopedEnv sansMicro("SDL_DISKAUDIOFILEIN", inst_.Path("absent.raw"));
  ScopedEnv sansSortie("SDL_DISKAUDIOFILE", inst_.Path("absent/hp.raw"));
  TFormEnregistreurSon* f = Ouvre("porte.wav");
  boxes_.Answer(IDOK);
  boxes_.Answer(IDOK);
  Clique(f->BtnEnregistrer);
  EXPECT_EQ(f->Etat(), Etat::Arrete);
  Clique(f->BtnEcouter);
  EXPECT_EQ(f->Etat(), Etat::Arrete);
  ASSERT_EQ(boxes_.Shown().size(), 2u);
  EXPECT_EQ(boxes_.Shown()[0].text,
            "Aucun p\xE9riph\xE9rique d'enregistrement du son (micro) n'est disponible sur ce "
            "poste : l'enregistrement est impossible.");
  EXPECT_EQ(boxes_.Shown()[1].text,
            "Aucune sortie son n'est disponible sur ce poste : le fichier ne peut pas \xEAtre "
            "\xE9"
            "cout\xE9.");
  for (const auto& b : boxes_.Shown()) EXPECT_EQ(b.caption, "Enregistreur de sons");
  EXPECT_EQ(ReadAll(Message("porte.wav")), ancien);
  EXPECT_EQ(Dossier(), std::vector<std::string>{"porte.wav"});
}

// A file that cannot be heard is refused before any window opens, and is left as it was
// (the instruction-file picker opens the recorder on texts too).
TEST_F(EnregistreurSon, FilesThatCannotBeHeardAreRefusedWithABox) {
  Bytes mp3(12 + 26 + 8 + 10);
  mp3.Text(0, "RIFF").U32(4, 4 + 26 + 18).Text(8, "WAVE").Text(12, "fmt ").U32(16, 18);
  mp3.U8(20, 0x55).U8(22, 1).U32(24, 8000).U32(28, 1000).U8(32, 1);
  mp3.Text(38, "data").U32(42, 10);
  WriteAll(Message("mp3.wav"), mp3.str());
  WriteAll(Message("consigne.txt"), "Appeler le gardien");
  const struct {
    const char* nom;
    const char* texte;
  } cas[] = {
      {"consigne.txt",
       " n'est pas un fichier son WAV : il ne peut \xEAtre ni \xE9"
       "cout\xE9 ni enregistr\xE9."},
      {"mp3.wav", " est dans un format que ce poste ne sait pas lire (format 85)"},
      {"absent.wav", "Impossible de lire le fichier "},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string avant = ReadAll(Message(c.nom));
    ScriptedBoxes boxes;
    boxes.Answer(IDOK);
    OuvreEnregistreurSon(c.nom, Dossiers.RepMessages);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Enregistreur de sons");
    EXPECT_NE(boxes.Shown()[0].text.find(Message(c.nom)), std::string::npos)
        << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[0].text.find(c.texte), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(window_tests::Visible<TFormEnregistreurSon>(), nullptr);
    EXPECT_EQ(ReadAll(Message(c.nom)), avant);
  }
}

// The audio-message dialog opens the recorder on its copy of the reference sound; a take
// made there is the new message.
TEST_F(EnregistreurSon, TheAudioMessageDialogOpensItOnTheNewMessage) {
  const std::string entendu = Octets(2000, 11);
  WriteAll(inst_.Path("micro.raw"), Echantillons(entendu));
  Dossiers.RepExe = inst_.Dir();
  WriteAll(Dossiers.RepExe + "system.wav", WavMuLaw(std::string(8000, '\xFF')));
  for (auto& t : Libelles) t.clear();
  for (auto& t : Messages) t.clear();
  auto* d = plat::NewForm<TFormMsgAudio>(nullptr, OuvreEnregistreurSon);
  std::string vu;
  std::uint32_t octets = 0;
  auto dialogue = QuandVisible<TFormMsgAudio>([&](TFormMsgAudio* m) {
    QTest::keyClicks(m->EditNomFichier, "Accueil");
    QuandVisible<TFormEnregistreurSon>([&](TFormEnregistreurSon* f) {
      vu = Texte(f->LabelFichier) + "|" + Texte(f->LabelDuree);
      Clique(f->BtnEnregistrer);
      WaitWithEvents([&] { return f->OctetsEnregistres() >= 2000; });
      Clique(f->BtnArreter);
      octets = f->OctetsEnregistres();
      Clique(f->BtnFermer);
    });
    QTest::mouseClick(window_tests::Enfant<TQSBouton>(m, "ButtonOk"), Qt::LeftButton,
                      Qt::NoModifier, QPoint(5, 5));
  });
  EXPECT_EQ(d->ShowModal(), plat::mrOk);
  EXPECT_TRUE(*dialogue);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(vu,
            "Fichier : accueil.wav|Dur\xE9"
            "e : 1,0 s");
  ASSERT_GE(octets, 2000u);
  EXPECT_EQ(ReadAll(Message("accueil.wav")),
            WavMuLaw(entendu + std::string(octets - entendu.size(), '\xFF')));
  EXPECT_TRUE(boxes_.Shown().empty());
}

}  // namespace
