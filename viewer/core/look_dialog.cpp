/*
 * Moves the viewer's appearance (colours, application name, logo) between three places: the
 * running globals LookCommun and LookViewer, a twelve-line text file in the data folder, and the
 * widgets of a dialog. A TLook value carries it from one to another, with one pair of functions
 * for each place. The constructor only builds the dialog; FormCreate then fills the drive list and
 * the swatches. Edits reach the globals and the file when BoutonOKClick runs, whereas an import
 * replaces the file at once and reloads the widgets. Export and import copy the look file and its
 * logo to or from a removable drive found among the mounted devices.
 */
#include "viewer/core/look_dialog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QColorDialog>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/dialogs/messagebox.h"
#include "platform/paths/fileio.h"
#include "platform/paths/paths.h"
#include "platform/text/cp1252.h"
#include "platform/text/format.h"
#include "suite/etat_processus.h"
#include "suite/folders.h"

using plat::text::Format;
using plat::text::FromQString;
using plat::text::ToQString;

// Lines 1, 2, 4 and 5 are defined with the settings program's look values.
TLookViewer LookViewer;
static const TInscriptionEtat InscriptionLookViewer{LookViewer};

namespace {

constexpr const char* kCaptionMessages = "Enregistreur Vid\xE9o";

void Message(const std::string& texte) {
  plat::dialogs::ShowMessage(texte, kCaptionMessages, plat::dialogs::MB_OK);
}

std::int32_t LitCouleur(const std::string& ligne) {
  // The C library's decimal reading: leading blanks, one sign, digits up to the first
  // other character; no digits gives 0. Out-of-range values stop at the 32-bit limits.
  errno = 0;
  // strtoll itself stops at the 64-bit limits, so even an endless run of digits ends in one of the
  // two clamps below: 99999999999 gives 2147483647, and "12abc" gives 12.
  const long long valeur = std::strtoll(ligne.c_str(), nullptr, 10);
  if (valeur > INT32_MAX) return INT32_MAX;
  if (valeur < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(valeur);
}

std::string Texte100(const std::string& texte) {
  return texte.substr(0, kLongueurTexteLook);
}

// The look file tells its values apart by line number alone, so a line end inside a name would
// shift every value after it. Each one becomes a blank, which keeps the length.
std::string SansFinDeLigne(std::string texte) {
  for (char& c : texte) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return texte;
}

QColor VersQColor(TColor couleur) {
  return ColorToQColor(couleur);
}

TColor DepuisQColor(const QColor& q) {
  return ColorFromQColor(q);
}

// "%c:\%.100s" on a drive: its mount folder and the name.
std::string SurDisque(const TDisqueAmovible& disque, const std::string& nom) {
  return disque.Dossier + "/" + Texte100(nom);
}

std::string DansDonnees(const std::string& nom) {
  return plat::paths::Local(Format("%.200s\\%.100s", Dossiers.RepDonnees.c_str(), nom.c_str()));
}

// Mount folders in /proc/mounts escape blanks, tabs, line ends and backslashes as \ooo.
std::string DecodeChampMounts(const std::string& champ) {
  // For example "/media/USB\040KEY" becomes "/media/USB KEY": octal 040 is 32, the blank. A
  // backslash without three octal digits after it is copied as it stands.
  std::string sortie;
  for (std::size_t i = 0; i < champ.size(); ++i) {
    if (champ[i] == '\\' && i + 3 < champ.size()) {
      const std::string oct = champ.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        sortie += static_cast<char>(std::strtol(oct.c_str(), nullptr, 8));
        // Passes the three digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    sortie += champ[i];
  }
  return sortie;
}

// A file that cannot be opened gives an empty text, which the caller looking for "1" takes as not
// removable.
std::string LitPremiereLigne(const std::filesystem::path& chemin) {
  std::ifstream f(chemin);
  std::string ligne;
  std::getline(f, ligne);
  return ligne;
}

}  // namespace

void LookValeursParDefaut() {
  // The defaults are those of a freshly built TLook, the same source BoutonDefautClick uses, so a
  // default is changed in that struct and not here.
  const TLook defaut;
  LookCommun.LookCouleurTitre = defaut.CouleurTitre;
  LookCommun.LookCouleurFond = defaut.CouleurFond;
  LookViewer.LookNomApplication = defaut.Nom;
  LookCommun.LookLogo = defaut.Logo;
  LookCommun.LookCouleurBandeau = defaut.CouleurBandeau;
  LookViewer.LookCouleurAlarme = defaut.CouleurAlarme;
  LookViewer.LookBoutonFrom = defaut.BoutonFrom;
  LookViewer.LookBoutonTo = defaut.BoutonTo;
  LookViewer.LookBoutonSurvolFrom = defaut.BoutonSurvolFrom;
  LookViewer.LookBoutonSurvolTo = defaut.BoutonSurvolTo;
}

// Takes a copy of the running look. It also serves as the starting value for LitFichierLook, which
// overwrites only the fields whose lines it finds.
TLook LookCourant() {
  TLook look;
  look.CouleurTitre = LookCommun.LookCouleurTitre;
  look.CouleurFond = LookCommun.LookCouleurFond;
  look.Nom = LookViewer.LookNomApplication;
  look.Logo = LookCommun.LookLogo;
  look.CouleurBandeau = LookCommun.LookCouleurBandeau;
  look.CouleurAlarme = LookViewer.LookCouleurAlarme;
  look.BoutonFrom = LookViewer.LookBoutonFrom;
  look.BoutonTo = LookViewer.LookBoutonTo;
  look.BoutonSurvolFrom = LookViewer.LookBoutonSurvolFrom;
  look.BoutonSurvolTo = LookViewer.LookBoutonSurvolTo;
  look.Zorovidi = LookViewer.LookZorovidi;
  look.ZorovidiGroupes = LookViewer.LookZorovidiGroupes;
  return look;
}

// The inverse of LookCourant, with both texts cut to the stored length. It neither writes the file
// nor sets LookApplique; BoutonOKClick does both.
void AffecteLook(const TLook& look) {
  LookCommun.LookCouleurTitre = look.CouleurTitre;
  LookCommun.LookCouleurFond = look.CouleurFond;
  LookViewer.LookNomApplication = Texte100(look.Nom);
  LookCommun.LookLogo = Texte100(look.Logo);
  LookCommun.LookCouleurBandeau = look.CouleurBandeau;
  LookViewer.LookCouleurAlarme = look.CouleurAlarme;
  LookViewer.LookBoutonFrom = look.BoutonFrom;
  LookViewer.LookBoutonTo = look.BoutonTo;
  LookViewer.LookBoutonSurvolFrom = look.BoutonSurvolFrom;
  LookViewer.LookBoutonSurvolTo = look.BoutonSurvolTo;
  LookViewer.LookZorovidi = look.Zorovidi;
  LookViewer.LookZorovidiGroupes = look.ZorovidiGroupes;
}

std::string CheminFichierLook() {
  return plat::paths::Local(Format("%.200s\\redirorurazur.lck", Dossiers.RepDonnees.c_str()));
}

// Returns the number of lines read, or -1 with look untouched when the file cannot be opened.
// Fields whose lines are missing keep what the caller put in them: a five-line file returns 5 and
// leaves CouleurAlarme and the fields after it alone. Callers therefore pass a look that is
// already filled.
int LitFichierLook(const std::string& cheminLocal, TLook& look, int nbLignes) {
  std::FILE* fichier = std::fopen(cheminLocal.c_str(), "rb");
  if (fichier == nullptr) return -1;
  int lues = 0;
  for (int n = 1; n <= nbLignes && n <= kNbLignesLook; ++n) {
    // A whole line, however long: a long line must not spill into the next ones.
    std::string ligne;
    // An int and not a char, so that the byte 0xFF is not mistaken for EOF.
    int c;
    // Stays true only when the file ends before a single byte is read. A last line without a line
    // end still counts, and so does an empty line, which sets a colour to 0 or a text to empty.
    bool fin = true;
    while ((c = std::fgetc(fichier)) != EOF) {
      fin = false;
      if (c == '\n') break;
      ligne += static_cast<char>(c);
    }
    if (fin) break;
    // The file is opened in binary and TexteFichierLook ends its lines with \r\n, so the \r is
    // still there and would otherwise become part of the name and the logo.
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    ++lues;
    switch (n) {
      case 1:
        look.CouleurTitre = LitCouleur(ligne);
        break;
      case 2:
        look.CouleurFond = LitCouleur(ligne);
        break;
      case 3:
        look.Nom = Texte100(ligne);
        break;
      case 4:
        look.Logo = Texte100(ligne);
        break;
      case 5:
        look.CouleurBandeau = LitCouleur(ligne);
        break;
      case 6:
        look.CouleurAlarme = LitCouleur(ligne);
        break;
      case 7:
        look.BoutonFrom = LitCouleur(ligne);
        break;
      case 8:
        look.BoutonTo = LitCouleur(ligne);
        break;
      case 9:
        look.BoutonSurvolFrom = LitCouleur(ligne);
        break;
      case 10:
        look.BoutonSurvolTo = LitCouleur(ligne);
        break;
      case 11:
        look.Zorovidi = LitCouleur(ligne);
        break;
      case 12:
        look.ZorovidiGroupes = LitCouleur(ligne);
        break;
    }
  }
  std::fclose(fichier);
  return lues;
}

// The order of the calls below is the file format: it must match the case numbers in
// LitFichierLook, and a new value can only go at the end if existing files are to keep their
// meaning.
std::string TexteFichierLook(const TLook& look) {
  std::string texte;
  auto couleur = [&texte](std::int32_t valeur) { texte += Format("%d\r\n", valeur); };
  auto ligne = [&texte](const std::string& valeur) {
    texte += Format("%.100s\r\n", SansFinDeLigne(valeur).c_str());
  };
  couleur(look.CouleurTitre);
  couleur(look.CouleurFond);
  ligne(look.Nom);
  ligne(look.Logo);
  couleur(look.CouleurBandeau);
  couleur(look.CouleurAlarme);
  couleur(look.BoutonFrom);
  couleur(look.BoutonTo);
  couleur(look.BoutonSurvolFrom);
  couleur(look.BoutonSurvolTo);
  couleur(look.Zorovidi);
  couleur(look.ZorovidiGroupes);
  return texte;
}

namespace {

// Writes bytes to a work file beside the target, flushes it and renames it over the target.
bool EcritRemplace(const std::string& cible, const std::string& octets) {
  // The work file sits in the target's own folder because rename cannot cross file systems. Until
  // the rename succeeds the target keeps its old content, and each failure after the opening
  // removes the work file.
  const std::string travail = cible + ".tmp";
  plat::io::UniqueFd fd(::open(travail.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok()) return false;
  // Empty content counts as written whatever WriteAll answers for zero bytes, so an empty file can
  // be copied.
  const bool ecrit = plat::io::WriteAll(fd.get(), octets.data(), octets.size()) || octets.empty();
  // The data goes to the disk before the rename; in the other order a power cut could leave the
  // target's name on an incomplete file.
  const bool synchro = ecrit && ::fsync(fd.get()) == 0;
  // The result of the close counts too, since some file systems report a write error only then.
  const bool ferme = fd.Close();
  if (!ecrit || !synchro || !ferme || std::rename(travail.c_str(), cible.c_str()) != 0) {
    std::remove(travail.c_str());
    return false;
  }
  return true;
}

bool LitTout(const std::string& chemin, std::string& octets) {
  plat::io::UniqueFd fd(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  struct stat etat {};
  // Checked on the open descriptor, so the answer is about the very file that is read. Folders and
  // devices are refused.
  if (::fstat(fd.get(), &etat) != 0 || !S_ISREG(etat.st_mode)) return false;
  octets.clear();
  char tampon[65536];
  for (;;) {
    const ssize_t n = plat::io::ReadSome(fd.get(), tampon, sizeof tampon);
    // On a read error octets may hold the first part of the file, so callers must not use it after
    // false.
    if (n < 0) return false;
    if (n == 0) return true;
    octets.append(tampon, static_cast<std::size_t>(n));
  }
}

}  // namespace

bool EcritFichierLook(const std::string& cheminLocal, const TLook& look) {
  return EcritRemplace(cheminLocal, TexteFichierLook(look));
}

// The whole source is in memory before the target is touched, so a missing or unreadable source
// leaves the target as it was.
bool CopieFichierRemplace(const std::string& sourceLocale, const std::string& cibleLocale) {
  std::string octets;
  if (!LitTout(sourceLocale, octets)) return false;
  return EcritRemplace(cibleLocale, octets);
}

// Gives the logo name the ending it is stored with: "logo" becomes "logo.bmp", "logo.png" becomes
// "logo.png.bmp", and "Logo.BMP" stays as typed because the comparison ignores case. An empty name
// means no logo and stays empty; a name over 95 bytes gets no ending, so the result keeps within
// the stored length.
std::string NomLogoStocke(const std::string& logo) {
  const std::string nom = Texte100(logo);
  if (nom.empty() || nom.size() > 95) return nom;
  // Without this test the subtraction below would wrap round for a name of fewer than four bytes.
  if (nom.size() >= 4) {
    const std::string fin = plat::text::AsciiUpperCase(nom.substr(nom.size() - 4));
    if (fin == ".BMP") return nom;
  }
  return nom + ".bmp";
}

// Accepts a bare file name only, because the name is appended to the data folder or to a drive's
// folder. An empty name is refused too, so callers deal with "no logo" before asking.
bool NomLogoSimple(const std::string& logo) {
  if (logo.empty() || logo == "." || logo == "..") return false;
  for (const char c : logo) {
    // The cast matters where char is signed: an accented letter such as \xE9 would be negative
    // there, and so taken for a control character.
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

std::vector<TDisqueAmovible> DisquesAmoviblesLinux(const std::string& fichierMounts,
                                                   const std::string& racineSysBlock) {
  namespace fs = std::filesystem;
  // One entry for each mounted folder on a removable disk, in the order of the mounts file. Linux
  // has no drive letters, so they are handed out here from C onwards and can change from one call
  // to the next. An unreadable mounts file gives an empty list.
  std::vector<TDisqueAmovible> disques;
  std::ifstream mounts(fichierMounts);
  if (!mounts) return disques;
  const fs::path racine(racineSysBlock);
  std::set<std::string> dossiersVus;
  std::string ligne;
  char lettre = 'C';
  // The letter is tested before a line is read, so the list stops after Z, at 24 drives.
  while (lettre <= 'Z' && std::getline(mounts, ligne)) {
    std::istringstream champs(ligne);
    std::string peripherique, dossier;
    if (!(champs >> peripherique >> dossier)) continue;
    // Leaves out mounts with no device behind them, such as proc or tmpfs.
    if (peripherique.rfind("/dev/", 0) != 0) continue;
    dossier = DecodeChampMounts(dossier);
    std::error_code erreur;
    // The device may be named through a symbolic link, while the block folder uses the real name.
    // When the link cannot be resolved, the name is taken from the path as written.
    fs::path reel = fs::canonical(peripherique, erreur);
    const std::string nom = (erreur ? fs::path(peripherique) : reel).filename().string();
    if (nom.empty()) continue;
    // The disk: the device itself, or the disk holding it as a partition.
    std::string disque;
    // With /sys/block as the root, sdb has its own "removable" file and is found directly. The
    // partition sdb1 has none there, so the loop looks for the disk folder that contains it, finds
    // sdb/sdb1 and keeps "sdb".
    if (fs::exists(racine / nom / "removable", erreur)) {
      disque = nom;
    } else {
      for (const auto& entree : fs::directory_iterator(racine, erreur)) {
        if (fs::is_directory(entree.path() / nom, erreur)) {
          disque = entree.path().filename().string();
          break;
        }
      }
    }
    if (disque.empty()) continue;
    // The flag belongs to the whole disk and not to the partition, hence the search above.
    if (plat::text::Trim(LitPremiereLigne(racine / disque / "removable")) != "1") continue;
    struct statvfs volume {};
    if (::statvfs(dossier.c_str(), &volume) != 0) continue;  // volume information unreadable
    // A folder that appears twice in the mounts file is listed once. The test comes last, so only
    // a folder that passed the others is remembered.
    if (!dossiersVus.insert(dossier).second) continue;
    TDisqueAmovible d;
    // The letter moves on only for an accepted drive, so skipped lines leave no gaps: the first
    // two drives kept are C and D.
    d.Lettre = lettre++;
    d.Dossier = dossier;
    // The label is the last part of the mount folder, not one read from the volume: /media/usb/CLE
    // gives "CLE".
    d.Label = plat::text::Utf8ToCp1252(fs::path(dossier).filename().string()).substr(0, 100);
    disques.push_back(d);
  }
  return disques;
}

// ---------------------------------------------------------------------------------------
// Swatch and colour dialog

TShapeCouleur::TShapeCouleur(QWidget* parent) : QWidget(parent) {
  resize(41, 21);
}

void TShapeCouleur::SetCouleur(TColor couleur) {
  couleur_ = couleur;
  update();
}

void TShapeCouleur::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(Qt::black, 1));
  p.setBrush(VersQColor(couleur_));
  // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, so without the
  // -1 the right and bottom edges would fall outside the widget.
  p.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void TShapeCouleur::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so
  // sliding off the swatch before letting go cancels the choice.
  if (rect().contains(event->position().toPoint()) && OnMouseUp) OnMouseUp(this);
}

// Color is both the starting colour and the result, and it changes only when true is returned.
// Executeur, when set, stands in for the Qt dialog and works on a copy, so whatever it does before
// refusing is dropped.
bool TColorDialog::Execute(QWidget* parent) {
  TColor choix = Color;
  if (Executeur) {
    if (!Executeur(choix)) return false;
    Color = choix;
    return true;
  }
  const QColor q = QColorDialog::getColor(VersQColor(Color), parent);
  // getColor answers a cancelled dialog with an invalid colour.
  if (!q.isValid()) return false;
  Color = DepuisQColor(q);
  return true;
}

// ---------------------------------------------------------------------------------------
// Dialog

namespace {

QLabel* Etiquette(QWidget* parent, const char* nom, int x, int y, const std::string& texte) {
  // The parent given here owns the label and deletes it, so nothing else has to.
  auto* label = new QLabel(ToQString(texte), parent);
  label->setObjectName(nom);
  label->move(x, y);
  label->adjustSize();
  return label;
}

TShapeCouleur* Pastille(QWidget* parent, const char* nom, int x, int y) {
  auto* shape = new TShapeCouleur(parent);
  shape->setObjectName(nom);
  shape->setGeometry(x, y, 41, 21);
  return shape;
}

TQSBouton* Bouton(QWidget* parent, const char* nom, int x, int y, int largeur,
                  const std::string& libelle) {
  auto* bouton = new TQSBouton(parent);
  bouton->setObjectName(nom);
  bouton->setGeometry(x, y, largeur, 25);
  bouton->SetCaption(libelle);
  return bouton;
}

}  // namespace

TDSkins::TDSkins(QWidget* owner, TDetecteurDisques detecteur)
    : plat::Form(owner), detecteur_(std::move(detecteur)) {
  // Without a detector from the caller the drives come from the system's own mounts; giving one
  // lets the dialog run on a chosen list.
  if (!detecteur_) detecteur_ = [] { return DisquesAmoviblesLinux(); };
  setObjectName("DSkins");
  SetCaption("Modification de l'aspect du redirorurazur");
  setFixedSize(470, 400);

  Etiquette(this, "LabelTitre", 16, 18, "Couleur des barres de titre");
  CouleurTitre = Pastille(this, "CouleurTitre", 220, 16);
  Etiquette(this, "LabelAlarme", 276, 18, "en alarme");
  CouleurAlarme = Pastille(this, "CouleurAlarme", 350, 16);
  Etiquette(this, "LabelFond", 16, 48, "Couleur de fond");
  CouleurFond = Pastille(this, "CouleurFond", 220, 46);
  Etiquette(this, "LabelBandeau", 16, 78, "Couleur du bandeau");
  CouleurBandeau = Pastille(this, "CouleurBandeau", 220, 76);
  Etiquette(this, "LabelBoutons", 16, 108, "Couleur des boutons");
  CouleurBoutonFrom = Pastille(this, "CouleurBoutonFrom", 220, 106);
  CouleurBoutonTo = Pastille(this, "CouleurBoutonTo", 266, 106);
  Etiquette(this, "LabelSurvol", 316, 108, "en survol");
  CouleurBoutonSurvolFrom = Pastille(this, "CouleurBoutonSurvolFrom", 380, 106);
  CouleurBoutonSurvolTo = Pastille(this, "CouleurBoutonSurvolTo", 424, 106);
  // The literal is split after \xE9 because a hexadecimal escape takes every hexadecimal digit
  // that follows, and the "c" of "crans" is one. The "f" of "faut" needs the same split further
  // down.
  Etiquette(this, "LabelZorovidi", 16, 138,
            "Couleur des \xE9"
            "crans  de r\xE9glage");
  CouleurZorovidi = Pastille(this, "CouleurZorovidi", 220, 136);
  Etiquette(this, "LabelGroupes", 276, 138, "Groupes");
  CouleurZorovidiGroupes = Pastille(this, "CouleurZorovidiGroupes", 350, 136);

  Etiquette(this, "LabelNom", 16, 172, "Nom de l'application");
  Nom = new QLineEdit(this);
  Nom->setObjectName("Nom");
  Nom->setGeometry(220, 168, 240, 23);
  Nom->setMaxLength(static_cast<int>(kLongueurTexteLook));
  Etiquette(this, "LabelLogo", 16, 202, "Logo");
  Logo = new QLineEdit(this);
  Logo->setObjectName("Logo");
  Logo->setGeometry(220, 198, 240, 23);
  Logo->setMaxLength(static_cast<int>(kLongueurTexteLook));
  Etiquette(this, "LabelRangement", 220, 224, "rang\xE9 dans le r\xE9pertoire DONNEES");

  GroupeImportExport = new QGroupBox(ToQString("Import / Export "), this);
  GroupeImportExport->setObjectName("GroupeImportExport");
  GroupeImportExport->setGeometry(10, 248, 450, 90);
  Etiquette(GroupeImportExport, "LabelDisque", 10, 26, "Disque USB");
  ListeDrives = new QComboBox(GroupeImportExport);
  ListeDrives->setObjectName("ListeDrives");
  ListeDrives->setGeometry(90, 22, 250, 23);
  BoutonActualiser = Bouton(GroupeImportExport, "BoutonActualiser", 350, 21, 90, "Actualiser");
  BoutonExport = Bouton(GroupeImportExport, "BoutonExport", 90, 56, 100, "Exporter");
  BoutonImport = Bouton(GroupeImportExport, "BoutonImport", 200, 56, 100, "Importer");

  BoutonDefaut = Bouton(this, "BoutonDefaut", 10, 356, 140,
                        "Valeurs par d\xE9"
                        "faut");
  BoutonOK = Bouton(this, "BoutonOK", 270, 356, 90, "Appliquer");
  BoutonAnnuler = Bouton(this, "BoutonAnnuler", 370, 356, 90, "Annuler");

  // The handlers hold a bare pointer to this dialog. The swatches are its children and go away
  // with it, so the pointer lasts as long as they do.
  CouleurTitre->OnMouseUp = [this](TShapeCouleur* s) { CouleurTitreMouseUp(s); };
  CouleurFond->OnMouseUp = [this](TShapeCouleur* s) { CouleurFondMouseUp(s); };
  CouleurBandeau->OnMouseUp = [this](TShapeCouleur* s) { CouleurBandeauMouseUp(s); };
  CouleurAlarme->OnMouseUp = [this](TShapeCouleur* s) { CouleurAlarmeMouseUp(s); };
  CouleurBoutonFrom->OnMouseUp = [this](TShapeCouleur* s) { CouleurBoutonFromMouseUp(s); };
  CouleurBoutonTo->OnMouseUp = [this](TShapeCouleur* s) { CouleurBoutonToMouseUp(s); };
  CouleurBoutonSurvolFrom->OnMouseUp = [this](TShapeCouleur* s) {
    CouleurBoutonSurvolFromMouseUp(s);
  };
  CouleurBoutonSurvolTo->OnMouseUp = [this](TShapeCouleur* s) { CouleurBoutonSurvolToMouseUp(s); };
  CouleurZorovidi->OnMouseUp = [this](TShapeCouleur* s) { CouleurZorovidiMouseUp(s); };
  CouleurZorovidiGroupes->OnMouseUp = [this](TShapeCouleur* s) {
    CouleurZorovidiGroupesMouseUp(s);
  };
  BoutonDefaut->OnClick = [this](QWidget* s) { BoutonDefautClick(s); };
  BoutonOK->OnClick = [this](QWidget* s) { BoutonOKClick(s); };
  BoutonAnnuler->OnClick = [this](QWidget* s) { BoutonAnnulerClick(s); };
  BoutonExport->OnClick = [this](QWidget* s) { BoutonExportClick(s); };
  BoutonImport->OnClick = [this](QWidget* s) { BoutonImportClick(s); };
  BoutonActualiser->OnClick = [this](QWidget* s) { BoutonActualiserClick(s); };
}

void TDSkins::FormCreate() {
  // A dialog closed without a choice has applied nothing.
  LookViewer.LookApplique = 0;
  RemplitListeDisques();
  ChargeDialogue();
}

// Fills disques_ and the combo box together from one detection, which DisqueSelectionne relies on.
// The first drive is selected, or none when the list is empty.
void TDSkins::RemplitListeDisques() {
  ListeDrives->clear();
  disques_.clear();
  for (const TDisqueAmovible& disque : detecteur_()) {
    if (disque.Lettre < 'C' || disque.Lettre > 'Z') continue;
    disques_.push_back(disque);
    ListeDrives->addItem(ToQString(Format("%c: (%.100s)", disque.Lettre, disque.Label.c_str())));
  }
  ListeDrives->setCurrentIndex(disques_.empty() ? -1 : 0);
}

// Null when nothing is selected. The pointer leads into disques_, so it must not be kept across a
// call to RemplitListeDisques, which empties that vector.
const TDisqueAmovible* TDSkins::DisqueSelectionne() const {
  const int index = ListeDrives->currentIndex();
  if (index < 0 || index >= static_cast<int>(disques_.size())) return nullptr;
  // The drive of an entry is its first character.
  const std::string entree = FromQString(ListeDrives->itemText(index));
  // An entry reads like "D: (CLE)", so its first character, D, is compared with each drive's
  // letter.
  for (const TDisqueAmovible& disque : disques_) {
    if (!entree.empty() && disque.Lettre == entree[0]) return &disque;
  }
  return nullptr;
}

void TDSkins::ChargeDialogue() {
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, VersQColor(LookCommun.LookCouleurFond));
  setPalette(palette);
  setAutoFillBackground(true);

  // The running look is loaded first and the file's lines go over it, so a missing or short file
  // still gives a full set of values. That is why the result of the read is not tested.
  TLook edition = LookCourant();
  LitFichierLook(CheminFichierLook(), edition, kNbLignesLook);
  MontreEdition(edition);
  // The buttons take the colours just loaded, while the window background above keeps the running
  // look's colour; after an import the two can come from different looks.
  for (TQSBouton* bouton :
       {BoutonActualiser, BoutonExport, BoutonImport, BoutonDefaut, BoutonOK, BoutonAnnuler}) {
    bouton->SetColorFrom(edition.BoutonFrom);
    bouton->SetColorTo(edition.BoutonTo);
    bouton->SetColorOverFrom(edition.BoutonSurvolFrom);
    bouton->SetColorOverTo(edition.BoutonSurvolTo);
  }
}

// Shows a look in the widgets and nowhere else. Edition reads the same fields back, so a field
// added to one must be added to the other, or BoutonOKClick would reset it to its default.
void TDSkins::MontreEdition(const TLook& look) {
  CouleurTitre->SetCouleur(look.CouleurTitre);
  CouleurFond->SetCouleur(look.CouleurFond);
  Nom->setText(ToQString(Texte100(look.Nom)));
  Logo->setText(ToQString(Texte100(look.Logo)));
  CouleurBandeau->SetCouleur(look.CouleurBandeau);
  CouleurAlarme->SetCouleur(look.CouleurAlarme);
  CouleurBoutonFrom->SetCouleur(look.BoutonFrom);
  CouleurBoutonTo->SetCouleur(look.BoutonTo);
  CouleurBoutonSurvolFrom->SetCouleur(look.BoutonSurvolFrom);
  CouleurBoutonSurvolTo->SetCouleur(look.BoutonSurvolTo);
  CouleurZorovidi->SetCouleur(look.Zorovidi);
  CouleurZorovidiGroupes->SetCouleur(look.ZorovidiGroupes);
}

TLook TDSkins::Edition() const {
  TLook look;
  look.CouleurTitre = CouleurTitre->Couleur();
  look.CouleurFond = CouleurFond->Couleur();
  look.Nom = Texte100(FromQString(Nom->text()));
  look.Logo = Texte100(FromQString(Logo->text()));
  look.CouleurBandeau = CouleurBandeau->Couleur();
  look.CouleurAlarme = CouleurAlarme->Couleur();
  look.BoutonFrom = CouleurBoutonFrom->Couleur();
  look.BoutonTo = CouleurBoutonTo->Couleur();
  look.BoutonSurvolFrom = CouleurBoutonSurvolFrom->Couleur();
  look.BoutonSurvolTo = CouleurBoutonSurvolTo->Couleur();
  look.Zorovidi = CouleurZorovidi->Couleur();
  look.ZorovidiGroupes = CouleurZorovidiGroupes->Couleur();
  return look;
}

// Shared by all the swatch handlers: the picker opens on the swatch's present colour, and a
// cancelled choice leaves the swatch alone. The new colour stays in the swatch until Edition reads
// it.
void TDSkins::ChoisitCouleur(TShapeCouleur* swatch) {
  ColorDialog1.Color = swatch->Couleur();
  if (ColorDialog1.Execute(this)) swatch->SetCouleur(ColorDialog1.Color);
}

void TDSkins::CouleurTitreMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurFondMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurBandeauMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurAlarmeMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurBoutonFromMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurBoutonToMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurBoutonSurvolFromMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurBoutonSurvolToMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurZorovidiMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}
void TDSkins::CouleurZorovidiGroupesMouseUp(TShapeCouleur* Sender) {
  ChoisitCouleur(Sender);
}

void TDSkins::BoutonDefautClick(QWidget*) {
  // Only the widgets change; the running look and the file wait for BoutonOKClick, so cancelling
  // still drops the defaults.
  MontreEdition(TLook{});
}

void TDSkins::BoutonOKClick(QWidget*) {
  TLook look = Edition();
  // The ending is added before the look is applied, so the globals and the file hold the same logo
  // name.
  look.Logo = NomLogoStocke(look.Logo);
  // Has to come before the file is written, since the text of the file is made from the globals.
  AffecteLook(look);
  // A file that cannot be written stays as it was; the look is applied all the same.
  EcritFichierLook(CheminFichierLook(), LookCourant());
  LookViewer.LookApplique = 1;
  SetModalResult(plat::mrOk);
  // A dialog not shown modally is closed here; for a modal one the result set above is left to end
  // it.
  if (!Modal()) Close();
}

// Drops what the widgets hold. An import made earlier in the same dialog has already replaced the
// look file, and that is not undone.
void TDSkins::BoutonAnnulerClick(QWidget*) {
  LookViewer.LookApplique = 0;
  SetModalResult(plat::mrCancel);
  if (!Modal()) Close();
}

void TDSkins::BoutonActualiserClick(QWidget*) {
  RemplitListeDisques();
}

// Copies the look file as it is on the disk, so colours changed in the dialog but not applied are
// not exported. Both copies are tried even if the first fails, and a single message covers the
// two.
void TDSkins::BoutonExportClick(QWidget*) {
  const TDisqueAmovible* disque = DisqueSelectionne();
  if (disque == nullptr) {
    Message("Veuillez s\xE9lectionner un disque USB");
    return;
  }
  const bool lookCopie =
      CopieFichierRemplace(CheminFichierLook(), SurDisque(*disque, "redirorurazur.lck"));
  // The logo named in the box (not yet applied: the running look keeps its own). A look
  // without logo has nothing more to copy; a name with a folder part is not copied.
  const std::string logo = Texte100(FromQString(Logo->text()));
  bool logoCopie = true;
  if (!logo.empty()) {
    // The name is checked first, so no path is built from a name with a folder part; such a name
    // counts as a failed export.
    logoCopie =
        NomLogoSimple(logo) && CopieFichierRemplace(DansDonnees(logo), SurDisque(*disque, logo));
  }
  if (lookCopie && logoCopie) {
    Message(
        "L'apparence est export\xE9"
        "e");
  } else {
    Message("Une erreur est survenue lors de l'exportation");
  }
}

// Works in a fixed order: the drive's file is read and checked, it replaces the local one, the
// dialog is reloaded from it, and only then is the logo it names copied. The running look does not
// change until BoutonOKClick.
void TDSkins::BoutonImportClick(QWidget*) {
  const TDisqueAmovible* disque = DisqueSelectionne();
  if (disque == nullptr) {
    Message("Veuillez s\xE9lectionner un disque USB");
    return;
  }
  const std::string lookDisque = SurDisque(*disque, "redirorurazur.lck");
  // The drive's file decides the logo that comes with it; a logo name that would reach
  // outside the data folder refuses the whole import before anything is replaced.
  TLook arrivee = LookCourant();
  // Only a file that cannot be opened gives a negative result. A file too short to reach the logo
  // line leaves the running look's logo in arrivee, and that name is the one checked.
  if (LitFichierLook(lookDisque, arrivee, kNbLignesLook) < 0 ||
      (!arrivee.Logo.empty() && !NomLogoSimple(arrivee.Logo))) {
    Message("Une erreur est survenue lors de l'importation");
    return;
  }
  if (!CopieFichierRemplace(lookDisque, CheminFichierLook())) {
    Message("Une erreur est survenue lors de l'importation");
    return;
  }
  // Puts the imported logo name into the box that the next line reads, so it must come before it.
  ChargeDialogue();
  const std::string logo = Texte100(FromQString(Logo->text()));
  if (logo.empty()) return;  // nothing more to bring
  // At this point the look file has already been replaced, so a logo that cannot be copied gives
  // the error message but leaves the imported colours and name in place.
  if (!NomLogoSimple(logo) || !CopieFichierRemplace(SurDisque(*disque, logo), DansDonnees(logo))) {
    Message("Une erreur est survenue lors de l'importation");
    return;
  }
  ChargeDialogue();
}
