// The built settings program on a virtual X screen of its own, worked as an installer works
// it: the test driver preloaded into the program (tests/support/pilote) tells where the
// controls are and what they show, the X server takes the clicks and the typing, and the test
// reads the screen (pixels), the files written and the boxes shown.
//
// With KP_CAPTURE_DIR set, the windows are kept there as pictures (docs/settings).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QPainter>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "suite/records/alarm.h"
#include "suite/records/camera.h"
#include "suite/records/device.h"
#include "suite/records/monitoring.h"
#include "suite/records/recorder.h"
#include "suite/records/telecommande.h"
#include "tests/peers/http_camera.h"
#include "tests/settings/engine/programme_fixture.h"
#include "tests/settings/pages/pages_support.h"
#include "tests/support/bytes.h"
#include "tests/support/source_tree.h"
#include "tests/support/wait.h"
#include "tests/support/x11_session.h"

namespace {

using programme::Attend;
using namespace std::chrono_literals;
using Fenetre = testing_support::XSession::Window;

constexpr std::int32_t kMjpeg = 1;
constexpr std::uint32_t kFin = 0xff57, kEffacement = 0xff08, kEchap = 0xff1b;

// The luminance of a pixel, 0..255.
int Luminance(QRgb p) {
  return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

// How far apart the darkest and the lightest pixels of a picture are: a caption readable on
// its background shows a wide range.
int Contraste(const QImage& image) {
  int mini = 255, maxi = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const int l = Luminance(image.pixel(x, y));
      mini = std::min(mini, l);
      maxi = std::max(maxi, l);
    }
  return image.isNull() ? 0 : maxi - mini;
}

class FenetresX11 : public programme::Programme {
 protected:
  void SetUp() override {
#ifndef KP_HAVE_X11
    GTEST_SKIP() << "no X client library";
#else
    if (!ecran_.Ok()) GTEST_SKIP() << ecran_.Why();
    programme::Programme::SetUp();
    inst.WriteFile("langue/multilingue.xml", testing_support::ReadAll(testing_support::SourcePath(
                                                 "settings/install/langue/multilingue.xml")));
    Environnement = [this](QProcessEnvironment& env) {
      const QProcessEnvironment x = ecran_.ProgramEnvironment();
      for (const char* cle : {"DISPLAY", "QT_QPA_PLATFORM", "LSAN_OPTIONS"}) {
        if (x.contains(cle)) env.insert(cle, x.value(cle));
      }
    };
#endif
  }

  // A recorder whose channels hold the cameras, writing the shared camera list.
  void Enregistreur(const std::vector<std::uint32_t>& cameras, std::int32_t voies = 4) {
    std::memset(TableEnregistreurs.ParamEnregistreurs, 0,
                sizeof TableEnregistreurs.ParamEnregistreurs);
    TableEnregistreurs.NbEnregistreurs = 1;
    TParamEnregistreur& e = TableEnregistreurs.ParamEnregistreurs[0];
    e.IdEnregistreur = 1;
    std::snprintf(e.AdresseIp, sizeof e.AdresseIp, "127.0.0.1");
    std::snprintf(e.Libelle, sizeof e.Libelle, "Site");
    std::snprintf(e.FicGeneral, sizeof e.FicGeneral, "%s", (inst.Dir() + "general.csv").c_str());
    e.NbVoies = voies;
    for (std::size_t i = 0; i < cameras.size(); ++i) e.Voies[i] = cameras[i];
    ASSERT_TRUE(SauveParametresEnregistreurs());
  }

  // A device of the model whose counts are free, with its inputs and outputs, every input
  // used by one alarm rule.
  void Peripherique(std::int32_t entrees, std::int32_t sorties) {
    std::memset(TablePeripheriques.ParamPeripheriques, 0,
                sizeof TablePeripheriques.ParamPeripheriques);
    TablePeripheriques.NbPeripheriques = 1;
    TParamPeripherique& d = TablePeripheriques.ParamPeripheriques[0];
    d.IdPeripherique = 4;
    std::snprintf(d.Libelle, sizeof d.Libelle, "Barriere");
    d.Modele = 2;  // NetIO-SX
    std::snprintf(d.AdresseIp, sizeof d.AdresseIp, "127.0.0.1");
    d.NbEntrees = entrees;
    d.NbSorties = sorties;
    d.PortHttp = 80;
    ASSERT_TRUE(SauveParametresPeripheriques());
    std::memset(TableAlarmes.ParamAlarmes, 0, sizeof TableAlarmes.ParamAlarmes);
    TableAlarmes.NbAlarmes = 1;
    TParamAlarme& a = TableAlarmes.ParamAlarmes[0];
    a.IdAlarme = 1;
    std::snprintf(a.Libelle, sizeof a.Libelle, "Intrusion");
    a.SurAlarmeIo = 1;
    a.IoGeneral = 1;
    a.PlanningActif.Quarts[0][32] = 1;
    ASSERT_TRUE(SauveParametresAlarmes());
  }

  // The program on the screen; its main window once it shows.
  void Demarre() {
    Lance(false, 60000ms);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return Visible("TreeViewRec"); }, 60000ms));
  }

  // The screen rectangle of a visible widget ("FENETRE/NOM" inside one window); empty when
  // none shows.
  QRect Place(const std::string& nom) {
    std::istringstream r(Commande("place " + nom));
    std::string ok;
    int x = 0, y = 0, w = 0, h = 0;
    if (!(r >> ok >> x >> y >> w >> h) || ok != "ok") return {};
    return QRect(x, y, w, h);
  }
  QSize Indice(const std::string& nom) {
    std::istringstream r(Commande("indice " + nom));
    std::string ok;
    int w = 0, h = 0;
    if (!(r >> ok >> w >> h) || ok != "ok") return {};
    return QSize(w, h);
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

  // The topmost window at a screen point.
  std::optional<Fenetre> FenetreEn(QPoint global) {
    const std::vector<Fenetre> fenetres = ecran_.TopLevels();
    for (auto it = fenetres.rbegin(); it != fenetres.rend(); ++it) {
      if (!it->viewable || !it->geometry.contains(global)) continue;
      return *it;
    }
    return std::nullopt;
  }
  // A click of the mouse inside a widget (its centre by default), through the X server.
  bool Clic(const std::string& nom, std::optional<QPoint> dans = std::nullopt) {
    QRect r;
    if (!testing_support::WaitUntil([&] { return !(r = Place(nom)).isEmpty(); }, 60000ms))
      return false;
    return ClicEcran(r.topLeft() + (dans ? *dans : QPoint(r.width() / 2, r.height() / 2)));
  }
  bool ClicEcran(QPoint global) {
    const auto f = FenetreEn(global);
    if (!f) return false;
    ecran_.Click(*f, global - f->geometry.topLeft());
    return true;
  }
  // An edit's text replaced by typing, as at the keyboard.
  void Saisit(const std::string& nom, const std::string& ascii) {
    ASSERT_TRUE(Clic(nom));
    const auto f = FenetreEn(Place(nom).center());
    ASSERT_TRUE(f.has_value());
    ecran_.Key(*f, kFin);
    for (int i = 0; i < 40; ++i) ecran_.Key(*f, kEffacement);
    ecran_.Type(*f, ascii);
    ASSERT_TRUE(testing_support::WaitUntil([&] { return Texte(nom) == ascii; }, 60000ms))
        << Texte(nom);
  }
  void Touche(const std::string& nom, std::uint32_t keysym) {
    const auto f = FenetreEn(Place(nom).center());
    ASSERT_TRUE(f.has_value()) << nom;
    ecran_.Key(*f, keysym);
  }
  // A picture of a visible widget, from the program itself.
  QImage Image(const std::string& nom) {
    const std::string png = inst.Path("pilote/image-" + nom + ".png");
    if (Commande("image " + nom + " " + png).rfind("ok", 0) != 0) return {};
    return QImage(QString::fromStdString(png));
  }
  // The screen, cut to a widget's rectangle.
  QImage Ecran(const QRect& r) {
    return ecran_.Grab().copy(r);
  }
  // Kept for the documentation when KP_CAPTURE_DIR names a folder.
  void Garde(const QRect& r, const char* nom) {
    if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
      ecran_.Grab().copy(r).save(QString::fromLocal8Bit(dossier) + "/" + nom);
    }
  }
  int Boites(const std::string& texte) {
    const std::string j = Journal("boites");
    int n = 0;
    for (std::size_t p = j.find(texte); p != std::string::npos; p = j.find(texte, p + 1)) ++n;
    return n;
  }

  testing_support::XSession ecran_{1280, 1024};
};

// A gradient button shows its whole caption: no caption pixel (darker than the gradient's
// darkest) touches the columns just inside its sides.
bool LegendeEntiere(const QImage& bouton) {
  if (bouton.isNull()) return false;
  const int h = bouton.height();
  int fond = 255;
  for (int y = 3; y < h - 3; ++y)
    fond = std::min(fond, Luminance(bouton.pixel(bouton.width() / 2, 2)));
  bool texte = false;
  for (int x = 0; x < bouton.width(); ++x)
    for (int y = h / 2 - 4; y <= h / 2 + 4; ++y)
      texte = texte || Luminance(bouton.pixel(x, y)) < 60;
  if (!texte) return false;
  for (int x : {3, 4, 5, bouton.width() - 6, bouton.width() - 5, bouton.width() - 4})
    for (int y = h / 2 - 4; y <= h / 2 + 4; ++y)
      if (Luminance(bouton.pixel(x, y)) < 60) return false;
  return true;
}

// Qt's own translations of that language are installed here (the program installs them for
// its dialogs).
bool TraductionsQt(const char* code) {
  return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_" +
                       QString::fromLatin1(code) + ".qm");
}

// A yellow picture, the factory texture of the title band.
std::string JpegJaune() {
  QImage image(64, 16, QImage::Format_RGB32);
  image.fill(QColor(250, 220, 0));
  QBuffer tampon;
  tampon.open(QIODevice::WriteOnly);
  image.save(&tampon, "JPG", 95);
  return tampon.data().toStdString();
}

// The grid shows no horizontal scroll bar along its bottom: every column is in view.
bool SansBarreHorizontale(const QImage& grille) {
  if (grille.isNull()) return false;
  for (int y = grille.height() - 14; y < grille.height() - 4; ++y)
    for (int x = 4; x < grille.width() - 4; ++x)
      if (Luminance(grille.pixel(x, y)) < 230) return false;
  return true;
}

int Champs(const std::string& ligne) {
  int n = 0;
  for (char c : ligne) n += c == ';';
  return n;
}

// The camera's line of the shared camera list (each field followed by ";").
std::string LigneCamera(const std::string& liste, const std::string& libelle) {
  std::istringstream lignes(liste);
  for (std::string l; std::getline(lignes, l);)
    if (l.find(";" + libelle + ";") != std::string::npos) return l;
  return {};
}

// In French, as the installer works the screen: the separator of the shared camera list is
// refused in the recorder's and the camera's fields with a box that says why; the device
// page's captions show whole and readable, its input-action dialog keeps its label's edit
// beside its caption with readable day captions; a scheduled output gets its week and an
// output chosen in the output-command dialog (titled, its list opening at the list); a
// monitoring screen gets its name, layout and camera; the users grid shows every right; the
// skin editor's file dialog speaks French and its factory texture is stored relative to the
// program folder; everything is sent and the files read back.
TEST_F(FenetresX11, WindowsInFrenchAreWorkedAtTheScreenAndSent) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, kMjpeg, 80);
  Enregistreur({1});
  Peripherique(16, 4);
  inst.WriteFile("skins/jaune2.jpg", JpegJaune());
  inst.WriteFile("skins/anciens/vert.jpg", JpegJaune());  // a folder in the file dialog's list
  inst.WriteFile("skins/fond.bmp", std::string("BM") + std::string(60, '\0'));
  Demarre();
  const QRect fenetre = Place("FormReglage");
  EXPECT_TRUE(LegendeEntiere(Image("BoutonArchiver"))) << "\"Archiver les donn\u00e9es\" is cut";

  // The device page: the remote device's LAN address caption is readable while disabled, the
  // inputs' captions show whole from row 10 on.
  ASSERT_EQ(Commande("noeud PERIPHERIQUE 4 SETUP"), "ok");
  ASSERT_TRUE(AttendVisible("cbDistant"));
  EXPECT_GE(Contraste(Ecran(Place("LabelAdresseIpBis"))), 90);
  for (const char* l : {"DynLabelEntree010", "DynLabelEntree016", "DynLabelEtatIn010"}) {
    EXPECT_LE(Indice(l).width(), Place(l).width()) << l << " " << Texte(l);
  }
  Garde(fenetre, "device_page_fr.png");
  // Its input-action dialog for an input of one rule.
  ASSERT_TRUE(Clic("DynBtnActEntree001"));
  ASSERT_TRUE(AttendVisible("LabelJour1"));
  EXPECT_EQ(Texte("FormDlgInputAction/EditLibelle"), "Intrusion");
  // From the caption's text, left-aligned in its label, to the edit.
  const int finLegende = Place("FormDlgInputAction/LabelLibelle").left() +
                         Indice("FormDlgInputAction/LabelLibelle").width();
  const QRect edit = Place("FormDlgInputAction/EditLibelle");
  EXPECT_LE(edit.left() - finLegende, 20) << "the edit is far from its caption";
  for (const char* jour : {"LabelJour1", "LabelJour7"}) {
    EXPECT_GE(Contraste(Ecran(Place(jour))), 120) << jour;
  }
  Garde(Place("FormDlgInputAction"), "input_action_dialog_fr.png");
  Touche("FormDlgInputAction/EditLibelle", kEchap);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("LabelJour1"); }, 60000ms));

  // A scheduled output: Tuesday's first quarter-hour, then the device's second output chosen
  // in the output-command dialog's list, which opens at the list.
  ASSERT_EQ(Commande("clic MenuTCdeAjout"), "ok");
  ASSERT_TRUE(AttendVisible("BtnPeriphAjt"));
  const QRect mardi = Place("Grille2");
  ASSERT_TRUE(ClicEcran(mardi.topLeft() + QPoint(2, mardi.height() / 2)));
  ASSERT_EQ(Commande("clic BtnPaint"), "ok");
  ASSERT_TRUE(Clic("BtnPeriphAjt"));
  ASSERT_TRUE(AttendVisible("FormDlgCommande/LstPeriphs"));
  EXPECT_NE(Commande("fenetres").find("TFormDlgCommande|Commande\n"), std::string::npos)
      << Commande("fenetres");
  EXPECT_EQ(Texte("FormDlgCommande/LabelForm"), "Commande");
  const QRect liste = Place("FormDlgCommande/LstPeriphs");
  ASSERT_TRUE(ClicEcran(liste.center()));
  std::optional<Fenetre> deroulee;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        for (const Fenetre& w : ecran_.TopLevels())
          if (w.popup && w.viewable && w.geometry.height() > 30) deroulee = w;
        return deroulee.has_value();
      },
      60000ms));
  EXPECT_LE(std::abs(deroulee->geometry.left() - liste.left()), 10);
  EXPECT_TRUE(deroulee->geometry.top() <= liste.bottom() + 4 &&
              deroulee->geometry.bottom() >= liste.top())
      << "the list opens away from its box";
  Garde(Place("FormReglage").united(deroulee->geometry), "output_command_dialog_fr.png");
  ecran_.Click(*deroulee, QPoint(30, deroulee->geometry.height() * 3 / 8));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("FormDlgCommande/LstPeriphs").find("Sortie   2") != std::string::npos; },
      60000ms))
      << Texte("FormDlgCommande/LstPeriphs");
  ASSERT_TRUE(Clic("FormDlgCommande/ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormDlgCommande"); }, 60000ms));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Visible("ButtonOk"); }, 60000ms));
  Garde(fenetre, "telecommande_page_fr.png");
  ASSERT_TRUE(Clic("ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("ButtonOk"); }, 60000ms))
      << Journal("boites");

  // A monitoring screen: its name, four cells, the recorder's channel 1 in its first cell.
  ASSERT_EQ(Commande("noeud MONITORING 1 ROOT"), "ok");
  ASSERT_EQ(Commande("clic MenuMonitorAjout"), "ok");
  ASSERT_TRUE(AttendVisible("rbDispo03")) << Journal("boites") << Commande("arbre");
  ASSERT_TRUE(Clic("rbDispo03", QPoint(6, Place("rbDispo03").height() / 2)));
  Saisit("EditLibelle", "Hall");
  ASSERT_TRUE(AttendVisible("Panel1"));
  const QRect cellule = Place("Panel1");
  ecran_.DoubleClick(*FenetreEn(cellule.center()),
                     cellule.center() - FenetreEn(cellule.center())->geometry.topLeft());
  ASSERT_TRUE(AttendVisible("FormListeCams/ListeVoies"));
  ASSERT_TRUE(Clic("FormListeCams/ListeVoies", QPoint(30, 8)));
  ASSERT_TRUE(Clic("FormListeCams/ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return Texte("Panel1") == "Entree"; }, 60000ms))
      << Texte("Panel1");
  Garde(fenetre, "monitoring_page_fr.png");
  ASSERT_TRUE(Clic("ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("ButtonOk"); }, 60000ms))
      << Journal("boites");

  // The users grid of a new user shows every right.
  ASSERT_EQ(Commande("clic MenuUtilAjout"), "ok");
  ASSERT_TRUE(AttendVisible("GridDroits"));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return SansBarreHorizontale(Image("GridDroits")); },
                                         60000ms));
  Garde(fenetre, "users_grid_fr.png");

  ASSERT_EQ(Commande("clic MenuAideVersion"), "ok");
  ASSERT_TRUE(AttendVisible("FormAProposDe"));
  EXPECT_EQ(Texte("LabelVersionEnregistreur"), "Version enregistreur :");
  Garde(Place("FormAProposDe"), "about_fr.png");
  ASSERT_EQ(Commande("ferme TFormAProposDe"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormAProposDe"); }, 60000ms));

  // The skin editor: Qt's file dialog in French; the factory colours stored.
  ASSERT_EQ(Commande("clic MenuSkinDef"), "ok");
  ASSERT_TRUE(AttendVisible("FormSkinGen/BtnReset"));
  Garde(Place("FormSkinGen"), "skin_editor_fr.png");
  ASSERT_TRUE(Clic("BtnSelRep"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Commande("fenetres").find("QFileDialog|") != std::string::npos; }, 60000ms));
  const std::string dialogue = Commande("textes");
  if (TraductionsQt("fr")) {
    EXPECT_NE(dialogue.find("QFileDialog|fileNameLabel|label|&Nom de fichier :"), std::string::npos)
        << dialogue;
    EXPECT_NE(dialogue.find("QFileDialog|QFileDialog|titre|Ouvrir"), std::string::npos);
  }
  // Its list in French too: folders, file types, sizes and dates as French writes them.
  std::string fichiers;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        fichiers = Commande("lignes treeView");
        return fichiers.find("|Dossier|") != std::string::npos &&
               fichiers.find("fond.bmp|") != std::string::npos;
      },
      60000ms))
      << fichiers;
  EXPECT_EQ(fichiers.find("Folder"), std::string::npos) << fichiers;
  EXPECT_EQ(fichiers.find(" image"), std::string::npos) << fichiers;  // "Windows BMP image"
  for (const char* mois : {" Jan ", " Feb ", " Mar ", " Apr ", " May ", " Jun ", " Jul ", " Aug ",
                           " Sep ", " Oct ", " Nov ", " Dec "}) {
    EXPECT_EQ(fichiers.find(mois), std::string::npos) << fichiers;
  }
  EXPECT_NE(fichiers.find("|image "), std::string::npos) << fichiers;  // "image Windows BMP"
  EXPECT_NE(fichiers.find("62 octets"), std::string::npos) << fichiers;
  Garde(Place("QFileDialog"), "skin_file_dialog_fr.png");
  ASSERT_EQ(Commande("ferme QFileDialog"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Commande("fenetres").find("QFileDialog|") == std::string::npos; }, 60000ms));
  ASSERT_TRUE(Clic("BtnReset"));
  ASSERT_TRUE(Clic("FormSkinGen/ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormSkinGen"); }, 60000ms));
  EXPECT_NE(inst.ReadFile("Zorovidi.INI").find("TitleBackgroundPicture=skins\\jaune2.jpg\r\n"),
            std::string::npos)
      << inst.ReadFile("Zorovidi.INI");

  // The separator of the shared camera list, refused in the recorder's label...
  ASSERT_EQ(Commande("noeud RECORDER 1 SETUP"), "ok");
  Saisit("EditLibelle", "Si;te");
  ASSERT_TRUE(Clic("ButtonOk"));
  const char* const kRefus = "Le caract\u00e8re \";\" n'est pas accept\u00e9 dans ces champs";
  EXPECT_TRUE(testing_support::WaitUntil([&] { return Boites(kRefus) == 1; }, 60000ms))
      << Journal("boites");
  EXPECT_NE(
      Journal("boites").find("champs : il s\u00e9pare les colonnes de la liste des cam\u00e9ras "
                             "des enregistreurs\r\n\r\nLibell\u00e9"),
      std::string::npos)
      << Journal("boites");
  // Its label as it was: the page is as loaded again.
  Saisit("EditLibelle", "Site");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("ButtonOk"); }, 60000ms));
  // ... and in the camera's.
  ASSERT_EQ(Commande("noeud CAMERA 1 SETUP"), "ok");
  ASSERT_TRUE(AttendVisible("cbDoubleFlux"));
  Saisit("EditLibelle", "Bur;eau");
  ASSERT_TRUE(Clic("ButtonOk"));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return Boites(kRefus) == 2; }, 60000ms))
      << Journal("boites");
  Saisit("EditLibelle", "Bureau");
  ASSERT_TRUE(Clic("ButtonOk"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("ButtonOk"); }, 60000ms))
      << Journal("boites");

  // Everything sent: the files as the installer made them.
  ASSERT_EQ(Commande("noeud CAMERA 0 ROOT"), "ok");
  const std::string ancien = Donnee("cameras_v1.dat");
  ASSERT_EQ(Commande("clic MenuFichierEnvoi"), "ok");
  ASSERT_TRUE(
      testing_support::WaitUntil([&] { return Donnee("cameras_v1.dat") != ancien; }, 60000ms))
      << Journal("boites");
  // The record files and the shared camera list are written one after the other.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        return !LigneCamera(inst.ReadFile("general.csv"), "Bureau").empty() &&
               Donnee("telecommandes_v1.dat").size() == sizeof(TParamTelecommande) &&
               Donnee("monitorings_v1.dat").size() == sizeof(TParamMonitoring);
      },
      60000ms));
  const std::string ligne = LigneCamera(inst.ReadFile("general.csv"), "Bureau");
  EXPECT_EQ(Champs(ligne), 17) << ligne;
  EXPECT_EQ(ligne.rfind("Site;127.0.0.1;", 0), 0u) << ligne;

  const std::string sorties = Donnee("telecommandes_v1.dat");
  ASSERT_EQ(sorties.size(), sizeof(TParamTelecommande));
  testing_support::Bytes attendu(sorties.size());
  attendu.I32(4, 1).Text(8, "SORTIES PROG. 1");
  attendu.U8(29 + 96, 1);                    // Tuesday 00:00
  attendu.I32(701, 1);                       // one output
  attendu.I32(705 + 8, 4).I32(705 + 12, 2);  // device 4, output 2
  attendu.U8(705 + 16, 1).I32(705 + 17, 0);  // held, no pulse
  EXPECT_TRUE(pages_test::MemesOctets(sorties, attendu.str()));

  const std::string monitoring = Donnee("monitorings_v1.dat");
  ASSERT_EQ(monitoring.size(), sizeof(TParamMonitoring));
  EXPECT_EQ(static_cast<unsigned char>(monitoring[8]), 1u);  // one screen
  EXPECT_EQ(monitoring.substr(31, 5), std::string("Hall\0", 5));
  EXPECT_EQ(monitoring.substr(31 + 31, 4), std::string("\x02\0\0\0", 4));            // four cells
  EXPECT_EQ(monitoring.substr(31 + 35, 8), std::string("\x01\0\0\0\x01\0\0\0", 8));  // channel
}

// The X window of that title, as the window manager placed it on the screen.
std::optional<Fenetre> FenetreTitree(testing_support::XSession& ecran, const std::string& titre) {
  for (const Fenetre& w : ecran.TopLevels())
    if (w.viewable && w.title == titre) return w;
  return std::nullopt;
}

// The pages with a week (a scheduled output, an alarm rule) open while the installer switches
// the language: the week's captions ("Auf die Auswahl anwenden:", "Alle Tage") show whole in
// the new language, as they do when the page opens in it.
TEST_F(FenetresX11, PagesWithAWeekShowTheirCaptionsWholeAfterALanguageSwitch) {
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, kMjpeg, 80);
  Enregistreur({1});
  Peripherique(16, 4);
  Demarre();
  const QRect fenetre = Place("FormReglage");
  const struct {
    const char* menu;
    const char* appliquer;
  } langues[] = {{"MenuLang2", "Apply to the selection:"},
                 {"MenuLang3", "Auf die Auswahl anwenden:"},
                 {"MenuLang1", "Appliquer \u00e0 la s\u00e9lection:"}};
  const struct {
    const char* ouvre;
    const char* page;
    const char* image;
  } pages[] = {{"clic MenuTCdeAjout", "FormTelecommande", "telecommande_page_switched_de.png"},
               {"noeud ENVOIALARME 1 ACTION", "FormEnvoiAlarme", nullptr}};
  for (const auto& p : pages) {
    SCOPED_TRACE(p.page);
    ASSERT_EQ(Commande(p.ouvre), "ok");
    ASSERT_TRUE(testing_support::WaitUntil(
        [&] { return Visible(std::string(p.page)) && Visible("LabelAppliquer"); }, 60000ms));
    EXPECT_EQ(Commande(std::string("coupe ") + p.page), "ok");
    for (const auto& l : langues) {
      SCOPED_TRACE(l.menu);
      ASSERT_EQ(Commande(std::string("clic ") + l.menu), "ok");
      ASSERT_TRUE(testing_support::WaitUntil(
          [&] { return Texte("LabelAppliquer") == l.appliquer; }, 60000ms))
          << Texte("LabelAppliquer");
      EXPECT_EQ(Commande(std::string("coupe ") + p.page), "ok");
      if (p.image != nullptr && std::string(l.menu) == "MenuLang3") Garde(fenetre, p.image);
    }
  }
}

// Under a window manager the main window opens wholly on the screen, its title bar and close
// box included: its frame stands at the place the settings file gives (0, 0 by default),
// where the program believes it stands.
TEST_F(FenetresX11, UnderAWindowManagerTheMainWindowOpensWhollyOnTheScreen) {
  if (!ecran_.StartWindowManager()) GTEST_SKIP() << "no window manager (openbox) installed";
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, kMjpeg, 80);
  Enregistreur({1});
  Demarre();
  std::optional<Fenetre> principale;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        principale.reset();
        for (const Fenetre& w : ecran_.TopLevels())
          if (w.viewable && !w.popup && w.geometry.width() >= 1024) principale = w;
        return principale && Place("FormReglage").size() == principale->geometry.size();
      },
      60000ms))
      << Commande("fenetres");
  const QRect ecran(0, 0, 1280, 1024);
  EXPECT_TRUE(ecran.contains(principale->frame))
      << "frame at " << principale->frame.x() << "," << principale->frame.y() << " "
      << principale->frame.width() << "x" << principale->frame.height();
  EXPECT_EQ(principale->frame.x(), 0);
  EXPECT_EQ(principale->frame.y(), 0);
  // The title bar above the window's own area.
  EXPECT_GT(principale->geometry.top(), principale->frame.top());
  // Where the program believes it stands is where it stands.
  const QRect place = Place("FormReglage");
  EXPECT_TRUE(place.topLeft() == principale->geometry.topLeft())
      << "program " << place.x() << "," << place.y() << ", screen " << principale->geometry.x()
      << "," << principale->geometry.y();
  Garde(principale->frame, "main_window_wm.png");
}

// Under a window manager, as on an installer's desktop: a dialog opens where the program
// places it and its drop-down list opens at its box (not where the box would be if the dialog
// stood at the screen's corner); the quit question opens inside the main window, the picture
// of its "Ne pas enregistrer" beside its caption, not over it.
TEST_F(FenetresX11, UnderAWindowManagerDialogsAndTheirListsOpenWherePlaced) {
  if (!ecran_.StartWindowManager()) GTEST_SKIP() << "no window manager (openbox) installed";
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, kMjpeg, 80);
  Enregistreur({1});
  Peripherique(16, 4);
  Demarre();

  ASSERT_EQ(Commande("clic MenuTCdeAjout"), "ok");
  ASSERT_TRUE(Clic("BtnPeriphAjt"));
  ASSERT_TRUE(AttendVisible("FormDlgCommande/LstPeriphs"));
  std::optional<Fenetre> dialogue;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return (dialogue = FenetreTitree(ecran_, "Commande")).has_value(); }, 60000ms));
  // Where the program believes the dialog stands is where it stands.
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        dialogue = FenetreTitree(ecran_, "Commande");
        return dialogue && Place("FormDlgCommande").topLeft() == dialogue->geometry.topLeft();
      },
      60000ms))
      << "program " << Place("FormDlgCommande").x() << "," << Place("FormDlgCommande").y()
      << ", screen " << dialogue->geometry.x() << "," << dialogue->geometry.y();
  const QPoint dansDialogue =
      Place("FormDlgCommande/LstPeriphs").topLeft() - Place("FormDlgCommande").topLeft();
  const QRect liste(dialogue->geometry.topLeft() + dansDialogue,
                    Place("FormDlgCommande/LstPeriphs").size());
  ecran_.Click(*dialogue, dansDialogue + QPoint(liste.width() / 2, liste.height() / 2));
  std::optional<Fenetre> deroulee;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        for (const Fenetre& w : ecran_.TopLevels())
          if (w.popup && w.viewable && w.geometry.height() > 30) deroulee = w;
        return deroulee.has_value();
      },
      60000ms));
  EXPECT_LE(std::abs(deroulee->geometry.left() - liste.left()), 10)
      << "list at " << deroulee->geometry.x() << ", box at " << liste.x();
  EXPECT_TRUE(deroulee->geometry.top() <= liste.bottom() + 4 &&
              deroulee->geometry.bottom() >= liste.top())
      << "list at " << deroulee->geometry.y() << ", box at " << liste.y();
  Garde(dialogue->geometry.united(deroulee->geometry), "output_command_dialog_list_wm.png");
  ecran_.Key(*deroulee, kEchap);
  ASSERT_TRUE(Clic("FormDlgCommande/ButtonAnnuler"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormDlgCommande"); }, 60000ms));

  // The scheduled output added a record: the quit asks whether to save.
  ASSERT_EQ(Commande("clic MenuQuitter"), "ok");
  // On the screen where the program placed it.
  std::optional<Fenetre> question;
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        const QRect place = Place("FormMessage");
        for (const Fenetre& w : ecran_.TopLevels())
          if (w.viewable && !w.popup && !place.isEmpty() && w.geometry == place) question = w;
        return question.has_value() && Visible("FormMessage/ButtonAbort");
      },
      60000ms))
      << Commande("fenetres") << Commande("place FormMessage");
  std::optional<Fenetre> principale;
  for (const Fenetre& w : ecran_.TopLevels())
    if (w.viewable && w.geometry.width() >= 1024) principale = w;
  ASSERT_TRUE(principale.has_value());
  EXPECT_TRUE(principale->geometry.contains(question->geometry))
      << "question at " << question->geometry.x() << "," << question->geometry.y();
  EXPECT_EQ(Texte("FormMessage/ButtonAbort"), "Ne pas enregistrer");
  // The button on the screen: its red cross, and the caption's dark pixels all right of it.
  const QRect bouton(question->geometry.topLeft() + (Place("FormMessage/ButtonAbort").topLeft() -
                                                     Place("FormMessage").topLeft()),
                     Place("FormMessage/ButtonAbort").size());
  QImage image;
  int finCroix = -1, debutTexte = -1;
  // Once the question is drawn: its cross on the screen.
  EXPECT_TRUE(testing_support::WaitUntil(
      [&] {
        image = Ecran(bouton);
        finCroix = debutTexte = -1;
        for (int x = 0; x < image.width(); ++x)
          for (int y = 4; y < image.height() - 4; ++y) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 60 && qBlue(p) < 60) finCroix = x;
            if (Luminance(p) < 60 && debutTexte < 0 && finCroix >= 0 && x > finCroix) {
              debutTexte = x;
            }
          }
        return finCroix >= 0 && debutTexte > finCroix;
      },
      60000ms));
  if (const char* dossier = std::getenv("KP_CAPTURE_DIR")) {
    image.save(QString::fromLocal8Bit(dossier) + "/quit_question_button_wm.png");
  }
  ASSERT_GE(finCroix, 0) << "no cross on the button";
  int texteSousCroix = 0;
  for (int x = 0; x <= finCroix; ++x)
    for (int y = 4; y < image.height() - 4; ++y)
      texteSousCroix += Luminance(image.pixel(x, y)) < 40;
  EXPECT_EQ(texteSousCroix, 0) << "the caption runs under the cross";
  EXPECT_GT(debutTexte, finCroix) << "no caption beside the cross";
  Garde(principale->geometry, "quit_question_wm.png");
  ASSERT_TRUE(Clic("FormMessage/ButtonCancel"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormMessage"); }, 60000ms));
}

// In German: the device page's captions show whole, the motion page's detection mark, the
// about box and the skin editor speak German, and so does Qt's colour dialog.
TEST_F(FenetresX11, WindowsInGermanShowTheirTextsWhole) {
  peers::HttpCameraOptions o;
  o.jpegs = programme::TraverseeCarre(320, 240, 40, 10);
  o.frameIntervalMs = 40;
  peers::HttpCamera camera(o);
  ASSERT_TRUE(camera.Start());
  Modeles({"#MJPEG:CGI\n#CGI_MJPEG:/video.mjpg\n"});
  Camera(1, "Entree", 0, kMjpeg, camera.Port()).MvtActif = 1;
  Enregistreur({1}, 100);
  Peripherique(16, 4);
  Demarre();
  const QRect fenetre = Place("FormReglage");
  ASSERT_EQ(Commande("clic MenuLang3"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Texte("LabelGrandTitre").find("Einstellungen") != std::string::npos; },
      60000ms));

  ASSERT_EQ(Commande("noeud PERIPHERIQUE 4 SETUP"), "ok");
  ASSERT_TRUE(AttendVisible("cbDistant"));
  EXPECT_EQ(Texte("DynLabelEtatIn001"), "Normalzustand");
  EXPECT_EQ(Texte("DynLabelEntree010"), "Eingang 10");
  for (const char* l : {"DynLabelEtatIn001", "DynLabelEntree010", "DynLabelTxtEntree001",
                        "DynLabelMsgEntree001", "LabelAdresseIpBis", "DynEtatIn001"}) {
    EXPECT_LE(Indice(l).width(), Place(l).width()) << l << " " << Texte(l);
  }
  Garde(fenetre, "device_page_de.png");
  ASSERT_TRUE(Clic("DynBtnActEntree001"));
  ASSERT_TRUE(AttendVisible("LabelJour1"));
  Garde(Place("FormDlgInputAction"), "input_action_dialog_de.png");
  Touche("FormDlgInputAction/EditLibelle", kEchap);
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("LabelJour1"); }, 60000ms));

  // The output-command dialog of a new scheduled output, titled in German; the users grid.
  ASSERT_EQ(Commande("clic MenuTCdeAjout"), "ok");
  ASSERT_TRUE(Clic("BtnPeriphAjt"));
  ASSERT_TRUE(AttendVisible("FormDlgCommande/LstPeriphs"));
  EXPECT_NE(Commande("fenetres").find("TFormDlgCommande|Befehl\n"), std::string::npos)
      << Commande("fenetres");
  Garde(fenetre, "output_command_dialog_de.png");
  ASSERT_TRUE(Clic("FormDlgCommande/ButtonAnnuler"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormDlgCommande"); }, 60000ms));
  ASSERT_EQ(Commande("clic MenuUtilAjout"), "ok");
  ASSERT_TRUE(AttendVisible("GridDroits"));
  EXPECT_TRUE(testing_support::WaitUntil([&] { return SansBarreHorizontale(Image("GridDroits")); },
                                         60000ms));
  Garde(fenetre, "users_grid_de.png");

  // The channels page: the numbers of rows 10 to 100 whole; the tree's long node, once open,
  // whole (it scrolls across).
  ASSERT_EQ(Commande("noeud RECORDER 1 VOIES"), "ok");
  ASSERT_TRUE(AttendVisible("GridVoies"));
  Garde(fenetre, "recorder_channels_de.png");
  ASSERT_EQ(Commande("noeud CAMERA 1 OBJET"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] {
        return Commande("element TreeViewRec Erkennung verd\u00e4chtiger Objekte").rfind("ok", 0) ==
               0;
      },
      60000ms));
  Garde(fenetre, "tree_object_node_de.png");

  // The motion page marks the square's motion.
  ASSERT_EQ(Commande("noeud CAMERA 1 SENSOR"), "ok");
  ASSERT_TRUE(AttendVisible("LabelDetection"));
  EXPECT_EQ(Texte("LabelDetection"), "Erkennung");
  Garde(fenetre, "sensor_page_de.png");
  ASSERT_EQ(Commande("noeud CAMERA 0 ROOT"), "ok");

  ASSERT_EQ(Commande("clic MenuAideVersion"), "ok");
  ASSERT_TRUE(AttendVisible("FormAProposDe"));
  EXPECT_EQ(Texte("LabelVersionEnregistreur"), "Rekorderversion:");
  Garde(Place("FormAProposDe"), "about_de.png");
  ASSERT_EQ(Commande("ferme TFormAProposDe"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormAProposDe"); }, 60000ms));

  ASSERT_EQ(Commande("clic MenuSkinDef"), "ok");
  ASSERT_TRUE(AttendVisible("FormSkinGen/BtnReset"));
  const struct {
    const char* controle;
    const char* texte;
  } editeur[] = {
      {"BtnReset", "Werksfarben"},
      {"FormSkinGen/ButtonCancel", "Abbrechen"},
      {"BtnSelRep", "Bild..."},
      {"BtnTest", "Klicktest!"},
      {"QSBoutonOver", "\u00dcberfahren"},
      {"QSBoutonDisabled", "Deaktiviert"},
      {"LabelShapeColorBordure", "Rahmen"},
      {"LabelShapeColorFond", "Hintergrund des Blatts"},
      {"LabelShapeColorFrom", "Normal: Anfang"},
      {"LabelShapeOverColorTo", "\u00dcberfahren: Ende"},
      {"LabelShapeShadowColor", "Schaltfl\u00e4chenschatten"},
      {"LabelField1", "Feld 1"},
      {"LabelFieldGroup", "Gruppe"},
  };
  for (const auto& e : editeur) EXPECT_EQ(Texte(e.controle), e.texte) << e.controle;
  Garde(Place("FormSkinGen"), "skin_editor_de.png");
  ASSERT_TRUE(Clic("ShapeColorBordure"));
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Commande("fenetres").find("QColorDialog|") != std::string::npos; }, 60000ms));
  const std::string couleurs = Commande("textes");
  if (TraductionsQt("de")) {
    EXPECT_NE(couleurs.find("QColorDialog||label|Grundfar&ben\n"), std::string::npos) << couleurs;
    EXPECT_NE(couleurs.find("Benutzerdefinierte Farben"), std::string::npos) << couleurs;
  }
  Garde(Place("QColorDialog"), "skin_colour_dialog_de.png");
  ASSERT_EQ(Commande("ferme QColorDialog"), "ok");
  ASSERT_TRUE(testing_support::WaitUntil(
      [&] { return Commande("fenetres").find("QColorDialog|") == std::string::npos; }, 60000ms));
  ASSERT_TRUE(Clic("FormSkinGen/ButtonCancel"));
  ASSERT_TRUE(testing_support::WaitUntil([&] { return !Visible("FormSkinGen"); }, 60000ms));
}

}  // namespace
