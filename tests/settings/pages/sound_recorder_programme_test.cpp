// The built settings program on a virtual X screen of its own, with SDL's disk driver for its
// sound (what it plays goes into a file, what it records comes from one): the sound recorder
// reached as its user reaches it, from the device page's message picker. The right button on
// a message plays it; the picker's add button, through the audio-message dialog, records a
// new message. The test reads what the windows show, the screen, the sound played and the
// file written.
//
// With KP_CAPTURE_DIR set, the recorder is kept there as a picture (docs/settings).
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>

#include "platform/audio/g711.h"
#include "suite/records/device.h"
#include "tests/settings/engine/programme_fixture.h"
#include "tests/support/bytes.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"

namespace enregistreur_programme {

using namespace std::chrono_literals;
using Fenetre = testing_support::XSession::Window;

std::string Octets(int n, int debut) {
  std::string o;
  for (int i = 0; i < n; ++i) o.push_back(static_cast<char>(0x10 + (debut + i) % 0x60));
  return o;
}

// A mu-law WAV file of those bytes, laid out by hand.
std::string WavMuLaw(const std::string& son) {
  const auto n = static_cast<std::uint32_t>(son.size());
  testing_support::Bytes b(58);
  b.Text(0, "RIFF").U32(4, 50 + n + n % 2).Text(8, "WAVE");
  b.Text(12, "fmt ").U32(16, 18);
  b.U8(20, 7).U8(22, 1).U32(24, 8000).U32(28, 8000).U8(32, 1).U8(34, 8);
  b.Text(38, "fact").U32(42, 4).U32(46, n);
  b.Text(50, "data").U32(54, n);
  return b.str() + son + (n % 2 ? std::string(1, '\0') : std::string());
}

std::string Echantillons(const std::string& son) {
  std::string e;
  for (char c : son) {
    const std::int16_t s = plat::audio::MuLawToLinear(static_cast<std::uint8_t>(c));
    e.append(reinterpret_cast<const char*>(&s), 2);
  }
  return e;
}

// The length a label shows ("Enregistr\u00e9 : 1,5 s" gives 1.5; -1 without one).
double Secondes(std::string texte) {
  const std::size_t deux = texte.rfind(": ");
  if (deux == std::string::npos) return -1;
  texte = texte.substr(deux + 2);
  for (char& c : texte)
    if (c == ',') c = '.';
  return std::atof(texte.c_str());
}

int Luminance(QRgb p) {
  return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// The darkest pixel of a button's caption row band (its caption, drawn dark when the button
// can be used, grey when it cannot); 255 for no picture.
int PlusSombre(const QImage& bouton) {
  int mini = 255;
  for (int y = bouton.height() / 2 - 4; y <= bouton.height() / 2 + 4; ++y)
    for (int x = 4; x < bouton.width() - 4; ++x)
      mini = std::min(mini, Luminance(bouton.pixel(x, y)));
  return bouton.isNull() ? 255 : mini;
}

// How a caption starts on the screen: the tallest run of dark pixels in its first three
// columns that hold any (an underline may start a column before its letter), against the
// height its dark pixels cover. The stem of an "F" runs nearly the caption's height; the first
// columns of an "&" hold short runs only.
double DebutDeLegende(const QImage& legende) {
  int haut = legende.height(), bas = -1, premiere = -1;
  for (int x = 0; x < legende.width(); ++x)
    for (int y = 0; y < legende.height(); ++y)
      if (Luminance(legende.pixel(x, y)) < 100) {
        if (premiere < 0) premiere = x;
        haut = std::min(haut, y);
        bas = std::max(bas, y);
      }
  if (premiere < 0) return 0;
  int plusLongue = 0;
  for (int x = premiere; x < std::min(premiere + 3, legende.width()); ++x) {
    int courante = 0;
    for (int y = 0; y < legende.height(); ++y) {
      courante = Luminance(legende.pixel(x, y)) < 100 ? courante + 1 : 0;
      plusLongue = std::max(plusLongue, courante);
    }
  }
  return static_cast<double>(plusLongue) / (bas - haut + 1);
}

class EnregistreurProgramme : public programme::Programme {
 protected:
  void SetUp() override {
#ifndef KP_HAVE_X11
    GTEST_SKIP() << "no X client library";
#else
    if (!ecran_.Ok()) GTEST_SKIP() << ecran_.Why();
    programme::Programme::SetUp();
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
    // The installation's own reference sound, which a new message starts from.
    inst.WriteFile("system.wav", testing_support::ReadAll(
                                     testing_support::SourcePath("settings/install/system.wav")));
    Environnement = [this](QProcessEnvironment& env) {
      const QProcessEnvironment x = ecran_.ProgramEnvironment();
      for (const char* cle : {"DISPLAY", "QT_QPA_PLATFORM", "LSAN_OPTIONS"}) {
        if (x.contains(cle)) env.insert(cle, x.value(cle));
      }
      env.insert("SDL_AUDIODRIVER", "disk");
      env.insert("SDL_DISKAUDIOFILE", QString::fromStdString(inst.Path("hp.raw")));
      env.insert("SDL_DISKAUDIOFILEIN", QString::fromStdString(inst.Path("micro.raw")));
    };
#endif
  }

  // A device with two inputs, whose audio-message buttons open the message picker.
  void Peripherique() {
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TablePeripheriques.NbPeripheriques = 1;
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[0];
    d.IdPeripherique = 4;
    std::snprintf(d.Libelle, sizeof d.Libelle, "Barriere");
    d.Modele = 2;
    std::snprintf(d.AdresseIp, sizeof d.AdresseIp, "127.0.0.1");
    d.NbEntrees = 2;
    d.PortHttp = 80;
    ASSERT_TRUE(SauveParametresPeripheriques());
  }

  QRect Place(const std::string& nom) {
    std::istringstream r(Commande("place " + nom));
    std::string ok;
    int x = 0, y = 0, w = 0, h = 0;
    if (!(r >> ok >> x >> y >> w >> h) || ok != "ok") return {};
    return QRect(x, y, w, h);
  }
  std::string Texte(const std::string& nom) {
    const std::string r = Commande("texte " + nom);
    return r.rfind("ok ", 0) == 0 ? r.substr(3) : "<" + r + ">";
  }
  bool Visible(const std::string& nom) {
    return !Place(nom).isEmpty();
  }
  bool AttendVisible(const std::string& nom) {
    return testing_support::WaitUntil([&] { return Visible(nom); }, 60000ms);
  }
  std::optional<Fenetre> FenetreEn(QPoint global) {
    const std::vector<Fenetre> fenetres = ecran_.TopLevels();
    for (auto it = fenetres.rbegin(); it != fenetres.rend(); ++it) {
      if (it->viewable && it->geometry.contains(global)) return *it;
    }
    return std::nullopt;
  }
  // A click of that mouse button at a screen point, through the X server.
  bool ClicEcran(QPoint global, int bouton = 1) {
    const auto f = FenetreEn(global);
    if (!f) return false;
    ecran_.Click(*f, global - f->geometry.topLeft(), bouton);
    return true;
  }
  bool Clic(const std::string& nom) {
    QRect r;
    if (!testing_support::WaitUntil([&] { return !(r = Place(nom)).isEmpty(); }, 60000ms))
      return false;
    return ClicEcran(r.center());
  }

  testing_support::XSession ecran_{1280, 1024};
};

TEST_F(EnregistreurProgramme, MessagesAreHeardAndRecordedFromTheDevicePage) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, 1, 80);  // a camera: the camera search does not open by itself
  Peripherique();
  const std::string porte = Octets(2400, 0);
  inst.WriteFile("DONNEES/MESSAGES/porte.wav", WavMuLaw(porte));
  const std::string entendu = Octets(4000, 9);
  inst.WriteFile("micro.raw", Echantillons(entendu));
  Lance(false, 60000ms);
  ASSERT_TRUE(AttendVisible("TreeViewRec"));
  ASSERT_EQ(Commande("noeud PERIPHERIQUE 4 SETUP"), "ok");
  // The row's button lies past the page's right edge at the design size: scrolled to, as
  // the user would.
  ASSERT_TRUE(AttendVisible("DynBtnMsgEntree001"));
  ASSERT_EQ(Commande("defile DynBtnMsgEntree001"), "ok");
  ASSERT_TRUE(Clic("DynBtnMsgEntree001"));
  ASSERT_TRUE(AttendVisible("FormListeFic/ListeFichiers"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("FormListeFic/ListeFichiers").find("porte.wav") != std::string::npos; },
      60000ms))
      << Texte("FormListeFic/ListeFichiers");

  // The right button on the message: the recorder opens on it.
  const QRect liste = Place("FormListeFic/ListeFichiers");
  ASSERT_TRUE(ClicEcran(liste.topLeft() + QPoint(30, 8), 3));
  ASSERT_TRUE(AttendVisible("FormEnregistreurSon/BtnEcouter")) << Journal("boites");
  EXPECT_NE(Commande("fenetres").find("TFormEnregistreurSon|Enregistreur de sons\n"),
            std::string::npos)
      << Commande("fenetres");
  EXPECT_EQ(Texte("FormEnregistreurSon/LabelFichier"), "Fichier : porte.wav");
  EXPECT_EQ(Texte("FormEnregistreurSon/LabelDuree"), "Dur\u00e9e : 0,3 s");
  EXPECT_EQ(Texte("FormEnregistreurSon/BtnEcouter"), "\u00c9couter");
  EXPECT_EQ(Texte("FormEnregistreurSon/BtnArreter"), "Arr\u00eater");
  EXPECT_EQ(Texte("FormEnregistreurSon/BtnEnregistrer"), "Enregistrer");
  EXPECT_EQ(Texte("FormEnregistreurSon/BtnFermer"), "Fermer");
  const QRect fenetre = Place("FormEnregistreurSon");
  // On the screen, in front of the picker, its captions drawn.
  EXPECT_EQ(FenetreEn(fenetre.center())->title, "Enregistreur de sons");
  const auto sombre = [&](const char* b) {
    return PlusSombre(ecran_.Grab().copy(Place(std::string("FormEnregistreurSon/") + b)));
  };
  for (const char* b : {"BtnEcouter", "BtnEnregistrer", "BtnFermer"}) EXPECT_LT(sombre(b), 60) << b;
  // Nothing plays yet: Arrêter shows it cannot be used.
  EXPECT_GT(sombre("BtnArreter"), 120);
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    ecran_.Grab().copy(fenetre).save(QString::fromLocal8Bit(dossier) + "/sound_recorder_fr.png");
  }
  ASSERT_TRUE(Clic("FormEnregistreurSon/BtnEcouter"));
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] { return inst.ReadFile("hp.raw").find(Echantillons(porte)) != std::string::npos; },
      60000ms))
      << "the message was not played";
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("FormEnregistreurSon/LabelEtat") == "Arr\u00eat\u00e9"; }, 60000ms));
  ASSERT_TRUE(Clic("FormEnregistreurSon/BtnFermer"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormEnregistreurSon"); }, 60000ms));
  // Hearing a message left the picker open.
  EXPECT_TRUE(Visible("FormListeFic/ListeFichiers"));

  // A new message: the add button, its name, then the recorder on the copy of the reference.
  ASSERT_TRUE(Clic("FormListeFic/BtnAjout"));
  ASSERT_TRUE(AttendVisible("FormMsgAudio/EditNomFichier"));
  // Its caption (label 14, "&Fichier") shows its accelerator as the underlined F, not the "&".
  EXPECT_EQ(Texte("FormMsgAudio/LabelFichier"), "&Fichier");
  double debut = 0;
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] {
        debut = DebutDeLegende(ecran_.Grab().copy(Place("FormMsgAudio/LabelFichier")));
        return debut >= 0.6;
      },
      10000ms))
      << "the caption starts with a mark, not a letter's stem (" << debut << ")";
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    ecran_.Grab()
        .copy(Place("FormMsgAudio"))
        .save(QString::fromLocal8Bit(dossier) + "/audio_message_dialog_fr.png");
  }
  ASSERT_TRUE(Clic("FormMsgAudio/EditNomFichier"));
  ecran_.Type(*FenetreEn(Place("FormMsgAudio/EditNomFichier").center()), "Accueil");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("FormMsgAudio/EditNomFichier") == "Accueil"; }, 60000ms));
  ASSERT_TRUE(Clic("FormMsgAudio/ButtonOk"));
  ASSERT_TRUE(AttendVisible("FormEnregistreurSon/BtnEnregistrer")) << Journal("boites");
  EXPECT_EQ(Texte("FormEnregistreurSon/LabelFichier"), "Fichier : accueil.wav");
  EXPECT_EQ(Texte("FormEnregistreurSon/LabelDuree"), "Dur\u00e9e : 1,0 s");
  ASSERT_TRUE(Clic("FormEnregistreurSon/BtnEnregistrer"));
  // Recorded until the microphone's sound is in, then kept.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Secondes(Texte("FormEnregistreurSon/LabelDuree")) >= 0.6; }, 60000ms))
      << Texte("FormEnregistreurSon/LabelDuree");
  EXPECT_EQ(Texte("FormEnregistreurSon/LabelEtat"),
            "Enregistrement en cours : Arr\u00eater garde le nouveau son");
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    ecran_.Grab()
        .copy(Place("FormEnregistreurSon"))
        .save(QString::fromLocal8Bit(dossier) + "/sound_recorder_recording_fr.png");
  }
  ASSERT_TRUE(Clic("FormEnregistreurSon/BtnArreter"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("FormEnregistreurSon/LabelEtat") == "Arr\u00eat\u00e9"; }, 60000ms));
  const std::string message = inst.ReadFile("DONNEES/MESSAGES/accueil.wav");
  ASSERT_GT(message.size(), 58u + entendu.size());
  const std::uint32_t n = testing_support::GetI32(message, 54);
  EXPECT_EQ(message, WavMuLaw(entendu + std::string(n - entendu.size(), '\xFF')));
  ASSERT_TRUE(Clic("FormEnregistreurSon/BtnFermer"));
  // The dialog closes with the recorder and the picker lists the new message.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        return !Visible("FormEnregistreurSon") && !Visible("FormMsgAudio") &&
               Texte("FormListeFic/ListeFichiers").find("accueil.wav") != std::string::npos;
      },
      60000ms))
      << Texte("FormListeFic/ListeFichiers");
  EXPECT_TRUE(Journal("boites").empty()) << Journal("boites");
}

}  // namespace enregistreur_programme
